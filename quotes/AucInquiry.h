#pragma once

// CAucInquiry: the auction inquiry (window kind 47, Shift+F11) on the common criteria strip with
// three fields: symbol, series and auction number. Enter asks the host (1090) for the auctions
// and the replies (1091) fill a grid of at most five auctions; Page Up, Page Down, Home and End
// page through them, the auction status broadcast (6581) updates the Status column, and an order
// started from the grid is preset for the selected auction.

#include "inquiry/ComInquiryWnd.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <vector>

class CGGrid;
struct OrderPreset;

namespace AucInquiry {

inline constexpr int kPageRows = 5;
inline constexpr int kColumns = 12;
inline constexpr int kRecordSize = 36;

// One auction of a 1091, in local order.
struct Record {
    int32_t token = 0;
    int16_t auctionNumber = 0;
    int16_t status = 0;
    int16_t initiator = 0; // 1 buy, else sell
    int32_t buyQuantity = 0, buyPrice = 0, sellQuantity = 0, sellPrice = 0;
    int32_t auctionPrice = 0, auctionQuantity = 0;
    int16_t settlementPeriod = 0;
};
struct Reply {
    enum Kind { Taken, Refused, Overlong, Short } kind = Short;
    QString error;
    std::vector<Record> records;
};

// Request 1090: the first of an inquiry (`paging` 0: bytes 8 and 9 blanks) or a paging request
// with its direction ('D', 'U', 'H', 'E') and key.
QByteArray Request(const QByteArray& symbol, const QByteArray& series, int16_t auctionNumber,
                   char direction, int32_t token, bool paging);
// A 1091 of `market` read within its length.
Reply Read(QByteArrayView message, int market);

// The order windows' pending paging requests, shared by every auction window: a reply is taken by
// the window whose index stands first.
std::deque<int16_t>& PendingPages();

} // namespace AucInquiry

// Turns reply records into the grid's rows.
class CAucReplyFormatter {
public:
    virtual ~CAucReplyFormatter() = default;
    // The twelve cell texts of a record.
    static QStringList Cells(const AucInquiry::Record& r);
    // Empties the grid and writes records 0 to 4 into rows 0 to 4.
    void Fill(CGGrid& grid, const std::vector<AucInquiry::Record>& records) const;
};

class CAucInquiry : public CComInquiryWnd {
    Q_OBJECT
public:
    static const ViewClass kClass;
    static constexpr int kGridId = 1;
    static constexpr int kResultsCaption = 23;
    static constexpr const char* kEndOfList = "End of list";
    static constexpr const char* kFirstPage = "First page is being viewed";

    CAucInquiry();
    ~CAucInquiry() override;

    int ShowView(int kind, const void* parameter) override;
    int GetOrderDefaults(OrderPreset* preset) override;
    void SetDefaultPlacement() override;
    int RestoreLayout() override { return 1; }
    int SaveLayout(int) override { return 1; }
    int GetWindowId() override;
    int Submit() override;
    void CloseView() override;

    // Message 1225 with the message's bytes (header in local order).
    void TakeMessage(QByteArrayView message, int market);
    // Page Up, Page Down, End, Home (virtual keys) while the results are shown.
    void OnPageKey(int key);
    // The preset of an order for the selected row (row 0 without one); false on an empty row.
    bool RowPreset(int row, int16_t side, OrderPreset* preset) const;
    // Message 1283.
    int OnOrderCommand(int operation);
    void OnGridDoubleClick();
    // The popup menu's commands, and the report of the grid in each form.
    enum Command : int {
        kCmdCaption = 52,
        kCmdHeader = 53,
        kCmdGridLines = 54,
        kCmdPrintPreview = 55,
        kCmdPrint = 56,
        kCmdExport = 57,
        kCmdCopy = 58,
    };
    void OnListCommand(int command);
    QStringList PrintLines() const;
    QStringList ExportLines(const QString& path) const;
    QStringList CopyLines() const;

    CGGrid* Grid() const { return m_pGrid; }
    bool ResultsShown() const { return m_bResults != 0; }
    QString Status() const;
    int RecordsShown() const { return int(m_Records.size()); }
    char Direction() const { return m_cDirection; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void ShowContextMenu();
    void ShowCriteria();
    void ShowResults();
    void ShowStatus(const QString& text);
    bool SendRequest(const QByteArray& request);
    void TakeReply(QByteArrayView message, int market);
    void TakeStatusBroadcast(QByteArrayView message);
    int SelectedRecordRow() const;
    win::LRESULT OnNotifyMessage(win::WPARAM wParam, win::LPARAM lParam);

    CGGrid* m_pGrid = nullptr;
    std::unique_ptr<CAucReplyFormatter> m_pFormatter;
    std::vector<AucInquiry::Record> m_Records;
    int m_bResults = 0;
    int m_bFirstAwaited = 0;
    int m_bAtFirst = 0;
    int m_bAtEnd = 0;
    char m_cDirection = ' ';
    int16_t m_nFirstAuction = 0;
    int16_t m_nLastAuction = 0;
    int16_t m_nWindowIndex = -1;
    int m_nInquiryType = 1;
    int m_bGridLines = 0;
};

// Enters the window class of kind 47 with the window creator.
void InstallAuctionInquiry();
