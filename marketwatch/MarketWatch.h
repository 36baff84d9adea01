#pragma once

#include "controls/GDropTarget.h"
#include "controls/GGrid.h"
#include "marketwatch/MarketWatchDefs.h"
#include "marketwatch/MarketWatchRecords.h"
#include "services/MarketWatchRegistry.h"
#include "shell/ColourBlock.h"
#include "shell/CommandTargets.h"
#include "shell/MDIChildView.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

class CJoinedPictures;
struct ContractKey;
struct ContractRecord;
struct DerivedQuote;
struct SpreadMbpView;
struct SubscriptionEntry;
struct CrossCurrContractRecord;
struct AssetRecord;
struct InstrumentRecord;
struct OrderPreset;
struct SpdContractRecord;

// The market watch: the dealer's grid of chosen contracts, one to a row, with their live prices.
// Up to five exist per user and market, each with an id 1 to 5 and a name; each is open as a
// pane of the market-watch frame or closed and reopenable by name (the registry of the global
// handler). A row holds a contract, a spread or combination, a cross-currency pair or an asset;
// five data words per row say which. The rows live on from one logon to the next through the
// market-watch store window, which the market watch asks to save, clear or reload them.
//
// Enters the market watch and its store window as the views their window creators make.
void InstallMarketWatchWindows();

// A market watch lives on the GUI thread.
class QMenu;

class CMarketWatch : public CMDIChildView, public CSelectedRowSource {
    Q_OBJECT
public:
    static const ViewClass kClass;

    // What all market watches of the process share (GUI thread).
    struct Shared {
        int liveViews = 0;
        QString nameToOpen;      // the market watch the next new view reopens; empty: a new one
        int closeRequested = 0;  // "C&lose Market Watch", until the view goes
        int deleteRequested = 0; // "&Delete Market Watch", until the view goes
        int rowsLoaded = 0;      // once the stored rows were loaded; rows take contracts only then
        int settingsSaved = 0;   // set before message 1278 goes out
        int32_t spreadTokens[2] = {0, 0}; // of the selected row when it is a spread
        QPointer<QWidget> contractSource; // the page of messages 1247 and 1252
    };
    static Shared& Process();

    CMarketWatch();
    ~CMarketWatch() override;

    int GetMarketWatchId() const { return m_nId; }
    const QString& GetName() const { return m_strName; }
    CGGrid* GetGrid() const { return m_pGrid; }
    // The market-watch id of a view, -1 for none or another window.
    static int GetMWNumber(const CMDIChildView* view);
    // The id of the market watch a handle names, 0 for none: from any thread. It is read from
    // a table that each market watch enters as its handle is made and leaves as it begins to
    // close, never from the window, which another thread may be destroying.
    static int IdOfWindow(win::HWND hwnd);

    // --- virtual operations of the view ---
    int SetCaption(const QString& text) override;
    void SetDefaultPlacement() override;
    QByteArray GetThemeState() override;
    int RestoreLayout() override;
    int SaveLayout(int n) override;
    int GetWindowId() override { return MW::kWindowId; }
    void OnFrameLayoutChanged() override { SyncFrameScrollBar(); }

    // --- row data words; a row outside the grid gives -1 (or 0 where said) ---
    int GetRowKind(int row) const;
    int SetRowKind(int row, int kind); // the old kind
    int GetRowStatus(int row) const;
    int GetRowExpelled(int row) const;
    int SetRowStatusBits(int row, int status, int expelled);
    int GetRowToken(int row) const;
    int SetRowToken(int row, int32_t token);
    int SetRowTokens(int row, int32_t first, int32_t second);
    int GetAssetToken(int row) const;
    int GetSecondToken(int row) const; // of a spread or cross-currency row, else 0
    // Words 0 and 2 of a spread row: 1; 0 for another row, outputs untouched.
    int GetSpreadTokens(int row, int32_t& first, int32_t& second) const;
    int GetCrossCurrencyTokens(int row, int32_t& first, int32_t& second) const;
    int SetCrossCurrencyTokens(int row, int32_t first, int32_t second);
    int SetRowDecimals(int row, int decimals); // 0, or -1 for a bad row or value
    int GetLegType(int row) const;
    int SetLegType(int row, int type); // 1 when 1 to 3 was stored, else 0 is stored
    int GetSelRowKind() const;

    // The 16-bit status of market kind k in the contract record of a token; all ones in the low
    // 16 bits when there is none.
    static int GetRecordShort(int32_t token, int kind);
    // 1 while the contract is excluded from trading: from its record's first date until its
    // second (open when 0).
    static int ExpelledFlag(const ContractRecord& record);
    static bool LoggedOn(int market);
    // A market-type letter back to its kind ("N" 1 ... "C" 7); -1 for anything else.
    static int MarketTypeFromLetter(const QString& letter);

    // --- the store window ---
    // Sends the request to the store window; its answer (0 when there is none).
    int RequestStore(int first, int last, int id, int close, int del, int purge, int reload,
                     int market);
    // The marker that a market's settings were saved since logon ("MWTemp.dat").
    static void MarkSettingsSaved(int market);
    static bool TempFileExists(int market);
    static void RemoveTempFile(int market);

    // --- rows ---
    // Sizes the grid to the recorded rows and, with load, loads the stored rows; then rows take
    // contracts.
    void LoadRowsOnce(int load);
    int LoadStoredRows(); // 1 when rows were read
    // Puts a contract into a row: 0 done (or rows not loaded yet), -1 no such contract, -2 the
    // row limit. flags and typed go on to the row's fill.
    int AddContractRow(ContractKey key, int row, int quiet, int flag1, int flag2,
                       const void* typed);
    // Completes the key and reads the contract; true when found.
    static bool LookupContractKey(ContractKey& key, ContractRecord& record);
    void FillContractRow(int row, const ContractRecord& record);
    // A spread or combination of two legs: 0 done, -1 no such combination, -3 bad row, -4 rows
    // not loaded.
    int AddSpreadRow(int row, int32_t token1, int32_t token2, int type);
    void FillSpreadRow(int row, const SpdContractRecord& spread, int type);
    void FillCrossCurrencyRow(int row, const CrossCurrContractRecord& pair, int matchType);
    void FillAssetRow(int row, const AssetRecord& asset);
    // The asset into a row, announced and stored; 0 when there is no such asset.
    int AddAssetRow(int row, int32_t token);
    // A cross-currency pair: 0 done, -1 no such pair, -3 bad row, -4 rows not loaded.
    int AddCrossCurrencyRow(int row, int32_t token1, int32_t token2, int matchType);
    // True when a row of that kind holds the two tokens with that word 4.
    bool SpreadRowExists(int32_t token1, int32_t token2, int legType) const;
    bool CrossCurrencyRowExists(int32_t token1, int32_t token2, int matchType) const;
    bool AddByShortDescriptor(const QString& text, int row);
    // Row entry: F4 (command 7007) or Insert starts typing a contract into the current row.
    void OnMarketWatchCommand();
    void EditCurrentRow();
    // The instrument a new row starts with, by the markets logged on.
    static QString DefaultInstrument();
    // Whether the fields the row's instrument needs are typed; else the first missing one
    // takes the focus.
    bool EditorsComplete();
    // A row being edited whose editors show what they showed when its entry began.
    bool RowEntryUntouched() const;
    // The contract key of the typed fields.
    ContractKey BuildKeyFromEditors() const;
    // The contract key of the texts of columns 0 to 5 (instrument, symbol, expiry, strike,
    // option type, CA level) by what the instrument's class needs.
    static constexpr int kKeyTexts = 6;
    static ContractKey KeyFromTexts(const std::array<QString, kKeyTexts>& texts);
    // The texts of the row editors of columns 0 to 5.
    std::array<QString, kKeyTexts> EditorTexts() const;
    // Create Portfolio: one entry per row of the range selection, in display order, that
    // resolves to a contract.
    std::vector<PortfolioEntry> CollectPortfolio() const;
    // Hands the entries to the security list, opening it first when it is not open; tells the
    // user when no row resolves.
    void CreatePortfolio();
    bool IsShortDescriptorEntry() const { return m_bShortDescEntry != 0; }
    bool OnCmdMsg(int id) override;

    // --- context menu and its commands ---
    // The menu for a row (-1: none) as the right button, the Apps key or a pane tab opens it;
    // each action's data is its command id.
    std::unique_ptr<QMenu> BuildContextMenu(int contextRow);
    void ShowContextMenu();
    void OnContextCommand(int id);
    // Open (500 + k), close (505 + k) or delete (510 + k) the market watch of registry entry k.
    void OnMarketWatchListCommand(int id);
    // Import: rows from a file of the kind Export writes, from the current row down. The
    // lines kept of a file are put into rows; the number of lines handled.
    void ImportCsv();
    int ReadImportFile(const QString& path);
    int ApplyImportLines(const QStringList& titles, const std::vector<QStringList>& lines);
    // The titles among "Mkt", "Instrument", "Symbol" and "Expiry"; 0 when fewer than four.
    static int CheckImportTitles(const QStringList& titles);
    // One line of the import error log for a contract the local database lacks.
    static void LogImportError(const ContractKey& key);
    // The range selection as comma-separated lines, replacing a file (a path of the machine)
    // whole; false when nothing is written: no range, or a write that failed, which keeps the
    // file as it was and is told in a box.
    bool WriteCsv(const QString& path) const;
    // The range selection's lines in the print view, then its preview.
    void PrintRange(int rangeCode);
    void ToggleGridLines();
    // A pane just added (new or reopened) takes the colour scheme's colours of its market
    // watch and the current theme's state.
    void ApplyLooksToNewPane();
    // Empties a row and ends its subscriptions; the row, or -1 beyond the grid.
    int ClearRow(int row);
    void SetRowStatus(int row, int status, int expelled);
    void ShowRowNote(int row, const QString& text);
    void ClearRowNote(int row);
    // Refreshes the selected-contract record from a row.
    void UpdateSelectedContract(int row);

    // --- the contract-descriptor popup ---
    // What a popup is made for: mode 1 for a derivatives token (above 1000), else 0; layout
    // kind 5 for a spread row, else 1; the token (both legs of a spread); its place in the
    // grid's viewport.
    struct DescriptorRequest {
        int mode = 0;
        int layoutKind = 0;
        int32_t first = 0;
        int32_t second = 0;
        QRect place;
    };
    // Makes, places and fills a popup as a child of parent; the quote windows install it at
    // start-up.
    using DescriptorMaker =
        std::function<QWidget*(CMarketWatch& owner, QWidget* parent, const DescriptorRequest&)>;
    static void SetDescriptorMaker(DescriptorMaker maker);
    // The popup for a row: under it, or over it when the grid has no room below.
    void ShowSecurityDescriptor(int row);
    void HideSecurityDescriptor();
    QWidget* GetSecurityDescriptor() const { return m_pDescriptor; }
    bool IsDescriptorAbove() const { return m_bDescriptorAbove != 0; }
    // Whether the open popup covers the row where the grid shows it now (the rows below the
    // popup's own row, or above it when it stands over its row).
    bool IsRowUnderDescriptor(int row) const;

    // --- quote requests ---
    void RequestRowFill(int row, int flag1, int flag2, const void* typed);
    int RequestRowQuote(int row);
    int RequestRowQuoteCM(int row);
    int RequestRowQuoteCD(int row);
    int IsRequestAllowed() const { return m_bRequestAllowed; }
    // Bulk adds turn the pacing of quote requests off and on again.
    void SetThrottle(int on) { m_bThrottle = on; }

    // --- messages ---
    // The list page whose contracts messages 1247 (its selected rows) and 1252 (its
    // portfolio's rows) ask a market watch to add. An add ends when the page is closed or
    // hidden.
    class CContractSource {
    public:
        virtual ~CContractSource();
        virtual std::vector<int32_t> SelectedTokens() const = 0;
        virtual std::vector<int32_t> PortfolioTokens() const = 0;
    };
    // The page of 1247 and 1252: a widget that is a CContractSource, or none.
    static void SetContractSource(QWidget* page);
    // 1225 from the broadcast subscription window: the heap delivery and the pooled message,
    // both given up here.
    win::LRESULT OnBroadcast(win::WPARAM delivery, win::LPARAM block);
    win::LRESULT OnLogonDone();
    win::LRESULT OnLoadRows();
    win::LRESULT OnSelectContract(win::LPARAM block);
    win::LRESULT OnSaveSettings(int market, int reason);
    // Selects the row after the current one, growing the grid when it is the last; the row, or
    // -1 at the row limit.
    int SelectNextRow();
    // The bulk adds queued or running; they run one item per turn of the event loop.
    size_t PendingBulkAdds() const { return m_BulkAdds.size(); }

    // --- broadcast row updates ---
    void UpdateFromMbpCD(std::span<const uint8_t> m, const std::vector<SubscriptionEntry>* entries);
    void UpdateFromMbpCM(std::span<const uint8_t> m, const std::vector<SubscriptionEntry>* entries);
    // 7208: the derived quotes are applied at once; the records wait for the next turn of the
    // event loop, where the latest record of each contract and market kind is applied (a
    // newer one that arrives before an older one was applied takes its place).
    void UpdateFromOnlyMbp(std::span<const uint8_t> m,
                           const std::shared_ptr<const std::vector<SubscriptionEntry>>& entries,
                           const std::vector<DerivedQuote>* quotes);
    // The pictures, quotes and ticker records of later 7208s and 7202s that joined the one
    // handled, as UpdateFromOnlyMbp and UpdateOpenInterest take a broadcast's.
    void UpdateFromJoinedPictures(CJoinedPictures& joined);
    // Applies the records waiting; every other message that changes rows applies them first.
    void ApplyPendingPictures();
    size_t PendingPictures() const { return m_PendingPictures.size(); }
    void UpdateFromRoundRobinCD(std::span<const uint8_t> m,
                                const std::vector<SubscriptionEntry>* entries);
    void UpdateFromRoundRobinCM(std::span<const uint8_t> m,
                                const std::vector<SubscriptionEntry>* entries);
    void UpdateOpenInterest(std::span<const uint8_t> m);
    // One converted 7202 record for the rows given.
    void UpdateOpenInterestOf(const uint8_t* record, const std::vector<int>& rows);
    void OnUnderlyingOI(std::span<const uint8_t> m);
    // The quote reply 1131 (numbers as they travel); local: the record was built here.
    void FillRowFromSnapshot(std::span<const uint8_t> m, int local);
    // The local snapshot of a row: the result value when a stored picture exists, else 0.
    int SnapshotRowByToken(int row, int announce, int keep, int result, int skip);
    int RequestRowSnapshot(int row, int announce, int keep, int result);
    int RequestRowSnapshotCM(int row, int announce, int keep, int result);
    void FillRowFromStoredSnapshot(int row, const MwRowRecord& snapshot);
    void FillRowFromStoredSnapshotCM(int row, const MwRowRecord& snapshot);

    // --- derived columns ---
    void UpdateYield(int row, int column, double ltpYield);
    void UpdateBasis(int row, double assetPrice);
    // underlying in units of 1e-7.
    void UpdateMoneyness(int row, int64_t underlying);
    // The values of the entry's first contract, or of the contract key names.
    void UpdateGreeks(int row, const SubscriptionEntry& entry, const int32_t* key);
    win::LRESULT OnIndexValue(win::WPARAM delivery, win::LPARAM block);

    // --- spread, cross-currency and asset rows ---
    void UpdateSpreadRows(std::span<const uint8_t> m, const std::vector<DerivedQuote>* quotes);
    void UpdateFromDerivedQuotes(const std::vector<DerivedQuote>& quotes);
    void ApplyComboQuote2(int row, const DerivedQuote& quote, bool colours);
    void ApplyComboQuote3(int row, const DerivedQuote& quote, bool colours);
    void ApplyCrossCurrencyQuote(int row, const DerivedQuote& quote, bool colours);
    win::LRESULT OnAssetQuote(win::WPARAM wParam, win::LPARAM block);
    void ResetSpreadRowCells(int row, int flag);
    void FillSpreadRowFromPicture(int row, const SpreadMbpView& picture);

    // --- accessors for other windows ---
    // Fills bytes 2 to 63 of the descriptor from the current row; its kind, 0 when none.
    int GetSelRowContract(ContractDescriptor& out) const override;
    void GetSelRowToken(int32_t& token) const override;
    // Side 1 the Sell Price, 2 the Buy Price of a selected spread (cross-currency) row.
    QString GetSelSpreadRowPrice(int side) const override;
    QString GetSelCrossCurRowPrice(int side) const override;
    void FillPresetFromSelRow(OrderPreset& preset) const;
    // Fills an order preset from the current row for the order commands: the contract texts
    // and, by the preset's side, quantity and price; for a spread or cross-currency order both
    // legs. Non-zero when it filled the preset.
    int GetOrderDefaults(OrderPreset* preset) override;
    // A double click: the current row's contract into the order window the open windows call
    // for. 1 when a window took it, 0 when none.
    int OpenOrderFromRow(int spread);
    static bool GetUserQuantities(int32_t token, double& buy, double& sell);
    void SetPriceColumnsType(int type);
    void SyncFrameScrollBar();

    // --- look ---
    bool GridLinesShown() const;
    void OnColoursChanged();
    CColourBlock& Colours() { return m_Colours; }
    // The colours of the colour block, in its order.
    enum ColourIndex {
        NormalBack,
        NormalText,
        Pair0Back,
        Pair1Back,
        Pair0Text,
        Pair1Text,
        SelectedBack,
        RangeBack,
        RangeText,
        Pair3Back,
        GridLine,
        ColourCount
    };

protected:
    void resizeEvent(QResizeEvent* e) override;
    void OnSetFocus() override;

private:
    // Creation and destruction (WM_CREATE, WM_DESTROY).
    void AssignMarketWatchId();
    void OnCreate();
    void SetupGrid();
    void SetColumnAlignments();
    void SetDefaultColumnWidths();
    void ApplyEditors();
    void OnDestroy();
    void SetDefaultColours();
    void OnTimer(unsigned id);
    // The grid's notifications, and the pane tabs' (control id 102).
    win::LRESULT OnNotifyMessage(win::WPARAM id, win::LPARAM lParam);
    win::LRESULT OnGridNotify(win::LPARAM lParam);
    static const char* HeaderTip(int column);
    // The grid's key notifications: 1 lets the grid act on the key, 0 stops it.
    win::LRESULT OnGridKeyDown(int key);
    win::LRESULT OnGridKeyUp(int key);
    void OnGridSelChange(const NMGRID& nm);
    // The contract cells of the current row keep the change mark and colour pair 2.
    void MarkCurrentRow();
    void UnmarkRow(int row, int lastColumn);
    // Escape: the focus goes back to the window at the head of the focus-return list (a frame
    // that hands the focus to the market watch gets it back, and one that gives it straight
    // back closes as another window does: it is told of the Escape), or that entry is dropped
    // when its window is hidden.
    void HandFocusBack();
    void ReturnFocus(CMDIChild& frame);
    // Selects the first or last row in display order that holds a contract.
    void SelectEdgeRow(bool last);
    void InsertRowAtCurrent();
    void EraseCurrentRow();
    // The row Insert opened, left without a contract and no longer typed in, goes back below
    // the rows: the rows under it move up again.
    void TakeBackInsertedRow(int row);

    // Row entry: a contract typed into the row's editors, or a short descriptor.
    win::LRESULT OnEditorKey(int column, int key);
    void PrepareRowEntry(int row);
    void SetupEditorsForInstrument(bool reset);
    void BeginShortDescriptorEntry();
    void FinishRowEntry(int row);
    // The editors' texts as the row's entry began.
    void NoteRowEntryStart();
    int m_bShortDescEntry = 0; // the row's symbol editor takes a short descriptor
    std::array<QString, kKeyTexts> m_RowEntryTexts;
    int m_nContextRow = -1; // the row the context menu was opened for
    int m_nMenuId = 0;      // the market watch the context menu is for: this one or a tab's
    QPointer<QWidget> m_pDescriptor; // the descriptor popup, deleted when the next one shows
    int m_bDescriptorAbove = 0;      // the popup stands over its row
    void ExportCsv(int rangeCode);
    QString RowText(int row) const;
    win::LRESULT OnUserQuantities(win::WPARAM wParam, win::LPARAM block);
    win::LRESULT OnHScroll(win::WPARAM wParam, win::LPARAM lParam);

    // Rows.
    int GrowForRow(int row, int limit); // 0 go on, -2 refused
    void ResetRowColumns(int row, const InstrumentRecord& instrument);
    void SubscribeRow(int row, const ContractRecord& record);
    void SubscribeAsset(int flag, int32_t token);
    void UnsubscribeAsset(int32_t token);
    void PostRowNotice(int row);
    int StartQuoteThrottle(int market);
    int SendQuote(int row, int market, const void* request, int length);
    void FillDescriptor(int row, ContractDescriptor& out) const;
    int CurrentRow() const;
    int RecordedRows() const;
    win::HWND StoreWindow() const;
    static win::HWND SubscriptionWindow();
    void PostPair(unsigned message, int32_t first, int32_t second);
    QString SelRowPrice(int kind, int side) const;
    int Tell(const char* text) const;

    // Messages and bulk adds.
    void InstallMessages();
    void FreeQueuedMessages();
    void WriteLayoutValues(int market);
    struct BulkAdd {
        unsigned message = 0; // 1247, 1252, 1293, 1302 or 1308
        MarketWatchAddList list;
        bool watched = false; // the add ends with its page
        size_t next = 0;
        int row = -1; // contracts: the row the next one goes to
    };
    win::LRESULT QueueBulkAdd(unsigned message, win::LPARAM list);
    void StartBulkAdd();
    void ScheduleBulkStep();
    void RunBulkStep();
    bool BulkStep(BulkAdd& add); // false ends the add

    // Broadcast updates: the rows in display order up to the recorded row count; the rules of
    // one record applied to one row (a Picture under a Variant, of MarketWatchBroadcast.cpp).
    std::vector<int> RowsInOrder() const;
    // The rows in display order and, sorted by token, the tokens they hold (a contract's own and
    // its underlying) with their places in that order; worked out again only when the rows
    // changed.
    struct TokenIndex {
        const CGGrid* grid = nullptr;
        uint64_t version = 0;
        int recorded = -1;
        std::vector<int> rows;
        std::vector<std::pair<int32_t, int>> byToken;
    };
    const TokenIndex& RowsByToken();
    // Called as a market picture broadcast comes. Its cells are painted at once when the one
    // before it came a frame ago or more; otherwise the cells that broadcasts change wait in
    // the grid's queue until the frame ends (a burst paints once a frame, not once for each
    // message).
    void HoldPaintsForFrame();
    // Before a broadcast or a status changes a row: its note goes, and so does the descriptor
    // popup when it covers the row.
    void TouchRow(int row);
    void HideDescriptorOverRow(int row);
    void ApplyPicture(int row, const void* picture, const void* variant,
                      const SubscriptionEntry* entry);
    void UpdateFromMbp(std::span<const uint8_t> m, const std::vector<SubscriptionEntry>* entries,
                       int market);
    void UpdateFromRoundRobin(std::span<const uint8_t> m,
                              const std::vector<SubscriptionEntry>* entries, int market);
    int BuildRowSnapshot(int row, int keep, int& result, bool cm,
                         std::array<uint8_t, QuoteReply::kLength>& out) const;
    void FillFromStored(int row, const MwRowRecord& snapshot, double unit);

    // The number of a price (units of 1e-7) or quantity cell, as the grid keeps it beside the
    // text (the one last written, or read from the text once); empty: the cell shows nothing.
    int64_t CellNumber(int row, int column, bool price, bool* empty = nullptr);
    // The cell read as the grid reads a double, kept beside the text once read.
    double CellDouble(int row, int column);
    // The number just written to a cell, kept beside its text.
    void KeepCellNumber(int row, int column, int64_t value);
    // Cell rules. A price or quantity compared and set: -1 unchanged, else the colour pair.
    int SetPriceCell(int row, int column, int32_t value, bool sell, bool zeroRule);
    int SetQuantityCell(int row, int column, int32_t value, int mark);
    void SetQuantityWithPair(int row, int column, int32_t value, int pair);
    void SetTrend(int row, int indicator);
    void SetQuotePair(int row, int quantityColumn, int priceColumn, int32_t quantity, double price,
                      bool sell, bool colours);
    void SetLongIfChanged(int row, int column, int32_t value, int mark);
    // Written with a change mark when it differs: pair 0 for a rise, 1 for a fall (reversed).
    void SetPriceIfChanged(int row, int column, double value, bool reversed);
    void BlankCells(int row, std::initializer_list<int> columns);
    void UpdatePercentChange(int row, double percent, bool rounded);
    void UpdatePriceChange(int row, int64_t change);
    double AssetPrice(int row);
    void ApplyIndexValue(const uint8_t* m, int32_t token,
                         const std::vector<SubscriptionEntry>* entries);
    void ApplySpreadValue(int row, int32_t value);
    // The prices a new spread row shows: from the legs' stored pictures.
    void FillSpreadPrices(int row, int32_t token1, int32_t token2, int type);
    bool RowExists(int kind, int32_t token1, int32_t token2, int word4) const;
    // Whether a row of the kind holds the token.
    bool ShowsToken(int kind, int32_t token) const;

    int m_nId = 0;
    QString m_strName;
    CColourBlock m_Colours{ColourCount};
    int m_bGridLines = 1;  // the theme state: grid lines shown
    QString m_strLayout;   // the theme state: the column layout
    QString m_strThemeKey; // "MW" and the number of open market watches
    QPointer<CGGrid> m_pGrid;
    int m_bDuplicateShown = 0; // "Security Already Set Up" was shown in this add
    int m_nDragRow = -1;       // display position of a row being dragged
    int m_bEscapeDown = 0;     // the Escape that goes up went down here
    int m_bEditCommit = 1;     // 0: the edit just ended keeps the row's note
    int m_nInsertedRow = -1;   // the row Insert opened for typing, while it is typed
    // The Update Indicator text that a refused contract's note covers in its row.
    struct CoveredIndicator {
        int row = -1;
        QString text;
    } m_CoveredIndicator;
    int m_bRequestAllowed = 1; // a quote request may go out now
    int m_bThrottle = 1;       // quote requests are paced by timer 1800
    int m_bReloadOnClose = 0;  // the final store request reloads the stored rows
    std::deque<BulkAdd> m_BulkAdds;
    // The 7208 records waiting, one for each contract and market kind, in order of arrival.
    struct PendingPicture {
        std::array<uint8_t, MW::kPictureRecord> record{};
        std::shared_ptr<const std::vector<SubscriptionEntry>> entries; // the record's list
        size_t entry = 0;                                              // its entry in the list
    };
    // Keeps the record to apply at the next turn, or in place of the one of its contract and
    // kind waiting.
    void PendPicture(const uint8_t* record, int32_t token, int kind,
                     const std::shared_ptr<const std::vector<SubscriptionEntry>>& entries,
                     size_t entry);
    std::vector<PendingPicture> m_PendingPictures;
    std::unordered_map<int64_t, size_t> m_PendingIndex; // by token and kind
    TokenIndex m_TokenIndex;
    QTimer m_PaintFrame;           // single shot: the end of the frame that holds broadcast paints
    QElapsedTimer m_LastBroadcast; // since the last market picture broadcast came
    bool m_bApplyQueued = false;
    bool m_bInBroadcast = false;                       // a 1225 is being handled
    std::unordered_map<int32_t, double> m_AssetPrices; // read during that broadcast's handling
    CGDropTarget m_DropTarget;
};
