#pragma once

// The order log (COutstandingVListWnd, kind 65) and the trade log (CPrevTradesVListWnd, kind
// 64): the day's open orders and the day's trades of the member, each in an owner-data list under
// one row of filter fields, loaded from the local database once the logon's message download is
// in and kept current from the host's confirmations. CVListWnd is their common base: it takes
// the view base's virtual operations but none of its key, mouse and focus handling.

#include "orderbook/LogLists.h"
#include "shell/MDIChildView.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QPoint>

#include <functional>
#include <memory>
#include <vector>

class CGEdit;
class CVirtualList;
class QPushButton;

class CVListWnd : public CMDIChildView {
public:
    // Control and command ids.
    enum : int {
        kFilterCommand = 1000,
        kClearCommand = 1001,
        kMenuFirst = 2000, // 2000 to 2002: the rows' commands
        kExportCommand = 2003,
    };
    // Filter fields by index (= control id).
    enum Field : int {
        kInstrument = 0,
        kSymbol = 1,
        kExpiry = 2,
        kStrike = 3,
        kOptionType = 4,
        kProCli = 5,
        kAccount = 6,
        kSideOrType = 7,
        kFieldCount = 8,
    };

    // The row chosen from a context menu (its command id; 0 for none). Tests answer for the user.
    static std::function<int(QWidget* owner, const std::vector<std::pair<int, QString>>& items,
                             QPoint at)>
        s_fnTrackMenu;
    // Where to export the list ("" when cancelled), suggesting the default file name.
    static std::function<QString(QWidget* owner, const QString& fileName)> s_fnChooseExportFile;

    struct ColumnSpec {
        const char* header;
        int width;
    };

    CVirtualList* List() const { return m_pList; }
    CGEdit* FieldEdit(int field) const;
    QString FieldText(int field) const;
    // Command 1000 (Filter), 1001 (Clear) or a menu command.
    void RunCommand(int id);
    // The text the list shows at an item and column; a hidden row met there leaves the display.
    virtual QString CellText(int item, int column) = 0;
    virtual int DisplaySize() const = 0;
    // One answer of the reply relay (header in local order, body as it travels); the relay's
    // runs (Msg::LogAnswers) come here one by one.
    virtual void TakeHostMessage(QByteArrayView message) = 0;

protected:
    CVListWnd();
    ~CVListWnd() override;

    // The view base's key, mouse and focus handlers are not the lists'.
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void OnSetFocus() override;

    // Builds the filter row (field 7 with its own list), the buttons and the list. The trade
    // log's Expiry field takes a date, and it tells when there are no instruments.
    void CreateControls(const char* title, const QStringList& sideOrTypeItems, int listId,
                        const ColumnSpec* columns, int columnCount, bool tradeLog);
    void SetFieldText(int field, const QString& text);
    // Clear: empties Symbol, Expiry, Pro/Cli and Account, shuts Account and selects "ALL".
    void ClearPlaceFields();
    void SetItemCount(int count);
    // Within a run, the list repaints once at its end.
    void Repaint();
    // Applies answers in their order, then sets the count and repaints once, if anything shown
    // changed.
    void TakeRun(const std::vector<QByteArray>& run);
    bool TakingRun() const { return m_bTakingRun; }
    // At the end of a run, before its count is set: what the log put off until then.
    virtual void EndRun() {}
    // The selected item; with none, the first is selected. -1 for an empty list.
    int SelectedOrFirst();
    void ShowContextMenu(int item, QPoint at, const std::vector<std::pair<int, QString>>& items);
    void Export(const QString& fileName, const QStringList& lines, bool empty);
    // The first sort after Filter or Clear.
    virtual void OnFilter() = 0;
    virtual void OnClear() = 0;
    virtual void OnMenuCommand(int id) = 0;
    virtual void OnListKey(int virtualKey) = 0;
    virtual void OnSelectionChanged() = 0;
    virtual void OnRightClick(int item, QPoint at) = 0;
    virtual void OnHeaderClick(int column) = 0;
    // After the item count went down while the list painted.
    void ShrinkLater();
    // An answer that comes before the log's load (the download's held answers are replayed while
    // the load is on its way, and the local database may not hold them yet) is kept, and applied
    // in its order once the log is loaded: whether the load already had it or not, it counts once.
    void KeepUntilLoaded(QByteArrayView message);
    void ApplyKeptAnswers();

    CVirtualList* m_pList = nullptr;
    QPushButton* m_pFilterButton = nullptr;
    QPushButton* m_pClearButton = nullptr;

private:
    win::LRESULT OnFieldNotify(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnClientChosen(win::WPARAM wParam, win::LPARAM lParam);
    void OpenClientPicker();
    bool m_bShrinkQueued = false;
    bool m_bTakingRun = false;
    bool m_bRepaintDue = false;            // within a run: an answer changed what the list shows
    std::vector<QByteArray> m_KeptAnswers; // taken before the load, in their order
};

class COutstandingVListWnd : public CVListWnd {
public:
    static const ViewClass kClass;
    static constexpr int kListId = 5001;

    COutstandingVListWnd();
    ~COutstandingVListWnd() override;

    // "N" regular order, "S" spread order, "E" not in the log (or no log loaded).
    QString GetOrderKind(double orderNumber) const;

    // 1293: a new book from the local database, then the answers kept until it.
    void Load();
    // Without a book the answer is kept until the load.
    void TakeHostMessage(QByteArrayView message) override;
    // 1296: an order command of the application (3, 4, 13 or 14).
    void OnOrderCommand(int operation);
    void RefilterRows();

    const COrderLogBook* Book() const { return m_pBook.get(); }
    const std::vector<OrderLogRow*>& Display() const { return m_Display; }
    const LogLists::OrderFilter& Filter() const { return m_Filter; }
    QString CellText(int item, int column) override;
    int DisplaySize() const override { return int(m_Display.size()); }

    void SetDefaultPlacement() override;
    int GetWindowId() override;

private:
    void OnFilter() override;
    void OnClear() override;
    void OnMenuCommand(int id) override;
    void OnListKey(int virtualKey) override;
    void OnSelectionChanged() override;
    void OnRightClick(int item, QPoint at) override;
    void OnHeaderClick(int column) override;
    void TakeRow(std::unique_ptr<OrderLogRow> row, double number, bool add);
    void Hide(double orderNumber);
    // Repaints the list if it shows the row.
    void RepaintIfInView(const OrderLogRow* row);
    double OrderNumberAt(int item) const;
    void Launch(int16_t operation, double orderNumber, int16_t source);

    std::unique_ptr<COrderLogBook> m_pBook; // none until the first load
    std::vector<OrderLogRow*> m_Display;    // rows of the book, in display order
    LogLists::OrderFilter m_Filter;
};

class CPrevTradesVListWnd : public CVListWnd {
public:
    static const ViewClass kClass;
    static constexpr int kListId = 1001;

    CPrevTradesVListWnd();
    ~CPrevTradesVListWnd() override;

    // 1293 once the download is complete: the stored trades, then the answers kept until it.
    void Load();
    // Before the load the answer is kept until it.
    void TakeHostMessage(QByteArrayView message) override;
    // 1294: a trade command of the application (1 modification, 2 cancellation).
    void OnTradeCommand(int operation);
    void RefilterRows();

    const CTradeLogBook& Book() const { return m_Book; }
    const std::vector<TradeLogRow*>& Display() const { return m_Display; }
    QString CellText(int item, int column) override;
    int DisplaySize() const override { return int(m_Display.size()); }

    void SetDefaultPlacement() override;
    int GetWindowId() override;

private:
    void OnFilter() override;
    void OnClear() override;
    void OnMenuCommand(int id) override;
    void OnListKey(int virtualKey) override;
    void OnSelectionChanged() override;
    void OnRightClick(int item, QPoint at) override;
    void OnHeaderClick(int column) override;
    int32_t TradeNumberAt(int item) const;
    // Shows the new rows of a run (or of a single answer) on top.
    void EndRun() override;
    // Whether an order is a spread order: the order log's word, else the stored spread orders.
    static bool IsSpreadOrder(double orderNumber);

    CTradeLogBook m_Book;
    bool m_bLoaded = false;
    std::vector<TradeLogRow*> m_Display;
    std::vector<TradeLogRow*> m_RunRows; // new rows of the run being taken, oldest first
    LogLists::TradeFilter m_Filter;
};

void InstallLogWindows();
