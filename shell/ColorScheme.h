#pragma once

// CColorScheme: a named set of colours for the program's windows, one colour block per window
// of the kinds that take part (shell/ColourKinds.h). It reads a scheme file straight into the
// open windows, captures the open windows' colours and writes them back to a scheme file, and
// tells each window whose block it wrote by message 1280. Built where it is needed, on the GUI
// thread, and destroyed after use; the Appearance page keeps one while it exists.
//
// The scheme file "<colour folder>\<name>.ncf" is a plain run of tagged records, numbers
// little-endian: the window kind (int32), the instance (int32; for market watches the
// market-watch id, compared without sign), then the kind's colour block. It has no header or
// checksum; a file is checked whole before anything in it is applied.

#include "platform/win/Color.h"
#include "platform/win/Win.h"
#include "shell/ColourBlock.h"
#include "shell/WindowKinds.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

class CColorScheme {
public:
    // The longest scheme file read: well above what a scheme of every window writes.
    static constexpr qint64 kMaxFileBytes = 64 * 1024;
    static constexpr int kMaxChangedWindows = 5;

    // The instances of a kind whose colours the Appearance page changed, to be told of it.
    struct ChangedWindowList {
        int count = 0;
        std::array<int, kMaxChangedWindows> instances{};
    };
    // The listed instances of a kind, the caption of each, and the id of the kind's caption.
    struct KindWindowList {
        std::vector<int> instances;
        QStringList captions;
        std::uint16_t captionId = 0;
    };

    CColorScheme();
    ~CColorScheme() = default;
    CColorScheme(const CColorScheme&) = delete;
    CColorScheme& operator=(const CColorScheme&) = delete;

    // Rebuilds the window lists and their captions from the window-kind table.
    void RefreshWindowList();
    void SetCaptionIds();
    // The title of an instance's window (the view's own title when its frame shows pane tabs);
    // 1 when the window is open and the title is neither empty nor one blank; 0 for kind 0.
    int GetInstanceTitle(int kind, int instance, QString& title) const;
    // Copies the colour block of every open window into the scheme; 1.
    int CaptureFromWindows();
    // Copies the scheme's blocks into every open window and tells the windows of the changed
    // lists; empties the lists and clears the modified flag; 1.
    int WriteToWindows();
    // Reads the scheme file into the open windows (all kinds, or only `kindFilter`, for market
    // watches only the one of `marketWatchId`) and the initial colour records; falls back to the
    // default scheme and then to the user's own scheme built from the defaults when the file is
    // missing. 0 when the file is damaged or too long: nothing is applied then and the user is
    // told; else 1.
    int Apply(int kindFilter, int marketWatchId);
    // Writes the scheme file from the scheme's blocks and the initial colour records; 1, or 0
    // when it could not be written (the user is told).
    int Save();
    void ResetWindowsToDefaults();
    void SetInitialRecordDefaults();
    void SetDefaultMarketWatchRecords();
    // The instance of the listed open market watch with this id; -1 when none.
    int FindMarketWatchIndex(int marketWatchId) const;
    // Apply(kind, id of the last listed market watch); 1.
    int ApplyToLastMarketWatch(int kind);
    // Drops the market-watch blocks beyond those of the listed market watches (those a read
    // kept for closed ones).
    void KeepOpenMarketWatchBlocks();

    // The file of the scheme name in the colour folder.
    QString FilePath() const;

    // --- state the Appearance page reads and sets ---
    QString m_strName;
    QString m_strFolder;
    // Per kind, the blocks by instance number (market watches: one per market watch).
    std::array<std::vector<CColourBlock::Colours>, kNumWindowKinds> m_Blocks;
    // The market-watch ids of the blocks a read kept for closed market watches, by block.
    std::map<std::size_t, int> m_ClosedMarketWatchIds;
    std::array<int, kNumWindowKinds> m_nApplied{};
    std::array<ChangedWindowList, kNumWindowKinds> m_ChangedWindows{};
    std::vector<KindWindowList> m_KindWindows; // kinds 0 to the highest listed kind
    int m_nHighestKind = -1;
    int m_nListedKinds = 0;
    bool m_bModified = false;
    bool m_bNameFixed = false;
    bool m_bFileMissing = false;

    // Set when a failed write has made the colour folder: it is made once in a run of the
    // program, and a later failure is told at once. GUI thread.
    static inline bool s_bFolderMade = false;

private:
    struct Record {
        int kind;
        int instance;
        qsizetype offset; // of the block
    };
    // The records of a file in order; false when the file ends inside a tag or a block.
    static bool ParseFile(const QByteArray& bytes, std::vector<Record>& records);
    // Applies the parsed records; true when one of them stopped the reading.
    bool ApplyRecords(const QByteArray& bytes, const std::vector<Record>& records, int kindFilter,
                      int marketWatchId);
    void ApplyToMarketWatch(const CColourBlock::Colours& block, int tagId, int kindFilter,
                            int marketWatchId, bool& stop);
    // Gives the later windows of the filter's kinds the block of the first window no record
    // reached.
    void Propagate(int kindFilter);
    // The fallbacks for a scheme file that is not there; Apply's answer.
    int OnMissingFile(int kindFilter, int marketWatchId);
    void BuildCaptions();
    QByteArray BuildFile();
    // The block of an instance, made (zero) when the scheme holds none yet.
    CColourBlock::Colours& Block(int kind, int instance);
};
