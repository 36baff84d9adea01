#pragma once

// The report request lists: per market, the report kinds with their titles, the copies to
// print and the time each report was last generated, kept in a small binary file in the
// market's report folder ("TRPT" + user id in five digits + ".RRQ"). The broadcast reports'
// entries are shared by every user of the machine through the common file (number 0).

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <span>

// The report folder of a market with a trailing "\": the ReportDrive of the market's network
// profile (the LogDrive when it has none), then "\ZovaPlusData-PLW\CMReports" for market 0 or
// "\ZovaCDData-PLW\CDReports" for market 1. Empty when neither drive is known, or for another
// market.
QString ReportFolder(int market);

// Creates the folder of a file's path and its missing parents; false when one of them could not
// be made.
bool CreateReportFolders(const QString& filePath);

// One report kind of a list: its transaction code, its 1-based number in the list and the
// string-table id of its title.
struct ReportKind {
    std::int16_t code;
    std::int16_t number;
    std::uint32_t titleId;
};

// One list row as the reprint dialog shows it.
struct ReportEntryInfo {
    QString title;
    QString copies; // the copies digit alone
    QString date;   // "%02d %03s %04d" of the last generation, empty when never
    QString time;   // "%02d:%02d:%02d", likewise
    std::int16_t copiesNumber = 0;
};

class CReportRequest {
public:
    // Where the fields of one entry lie in the file image.
    struct Layout {
        int entrySize;
        int titleOffset;
        int timeOffset;
        int constantOffset;
    };
    static constexpr int kEntries = 30;
    static constexpr int kNumberOffset = 1;
    static constexpr int kCopiesOffset = 5;
    static constexpr int kTitleLength = 12;

    virtual ~CReportRequest() = default;
    CReportRequest(const CReportRequest&) = delete;
    CReportRequest& operator=(const CReportRequest&) = delete;

    void SetMarket(std::int16_t market) { m_nMarket = market; }
    std::int16_t Market() const { return m_nMarket; }

    // Reads the user's file (creating it with default entries on a first start) and takes the
    // broadcast entries from the common file. 1, or 0 when the user's file can be neither read
    // nor created, or is damaged (LastError() then tells why; the image holds the defaults and
    // the damaged file is left as it is).
    int Load();
    // The image with default entries: titles, numbers, copies "1", never generated.
    void ResetEntries();
    // A string-table text, at most `length` characters of it.
    static QByteArray LoadTitle(std::uint32_t stringId, int length);
    // The row of a list position (0-based); an empty row for a position outside the list.
    void GetEntryInfo(ReportEntryInfo& info, int position) const;
    int GetCount() const { return int(m_Kinds.size()); }
    // The user's file, or with `common` the common file (number 0); empty for a market other
    // than 0 and 1.
    QString GetRequestFilePathEx(int market, bool common) const;
    QString GetRequestFilePath(int market) const { return GetRequestFilePathEx(market, false); }
    // Writes the image back to the user's existing file, replacing it whole; 1, or 0 when it
    // cannot be written or the last Load did not read it whole (a damaged file is left as it
    // is). The copies of the broadcast entries go to the common file too, where Load reads
    // them.
    int Save();
    // Stores the copies digit ('0' to '9') of a list position; other characters are ignored.
    void SetCopies(int position, char digit);

    const QByteArray& Image() const { return m_Image; }
    // Takes a file image read elsewhere; false, the image unchanged, when it is not whole.
    bool TakeImage(const QByteArray& image);
    // Notes the host time a report was generated in the entry of its number (1-based, as
    // the list numbers its kinds); an unknown number changes nothing.
    void SetGenerated(int number, std::int32_t hostTime);
    const QString& LastError() const { return m_strLastError; }

protected:
    CReportRequest(std::int16_t market, std::span<const ReportKind> kinds, Layout layout,
                   std::span<const int> broadcastPositions);

private:
    char* Entry(QByteArray& image, int position) const;
    const char* Entry(const QByteArray& image, int position) const;
    // Empty when the image is whole: its size, its count and the reserved half-word.
    QString CheckImage(const QByteArray& image) const;
    void WriteKinds(QByteArray& image) const;
    QByteArray DefaultImage() const;
    void SaveBroadcastCopies() const;

    std::int16_t m_nMarket;
    std::span<const ReportKind> m_Kinds;
    Layout m_Layout;
    std::span<const int> m_BroadcastPositions;
    QByteArray m_Image;
    bool m_bFileRead = false; // the last Load read the user's file whole, or created it
    QString m_strLastError;
};

// The currency-derivatives list: eight kinds in 72-byte entries, a 2,164-byte file.
class CDerivReportRequest : public CReportRequest {
public:
    static constexpr int kFileSize = 4 + kEntries * 72;
    CDerivReportRequest();
};

// The capital-market list: five kinds in 52-byte entries, a 1,564-byte file.
class CCmReportRequest : public CReportRequest {
public:
    static constexpr int kFileSize = 4 + kEntries * 52;
    CCmReportRequest();
};
