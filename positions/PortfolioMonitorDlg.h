#pragma once

// The Portfolio Monitor: a modal dialog showing the user's positions in the currency-derivatives
// market contract by contract (the day's, the cumulative ones or a participant's from the host),
// valued with mark to market, transaction costs, profit and loss, implied volatility and greeks;
// with the net-position file commands, the square-off file, and the scenario builder below: a
// second list of what-if rows taken from ticked positions or named contracts, each revalued when
// it is edited (F4). The engine does every computation and file; the dialog gathers its inputs
// and shows its rows. The scenario builder's members are in PortfolioScenario.cpp.

#include "platform/win/Color.h"
#include "platform/win/MsgTarget.h"
#include "positions/PortfolioEngine.h"

#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class CGEdit;
class CGListCtrl;
class QAbstractButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The item data of a position row: the row's back colour first, as the list reads it; then the
// row's contract and its sort keys, read with the row's contract record when the row was made
// (a contract's descriptor never changes), so that a sort reads nothing.
struct PositionRowTag {
    std::int32_t colour;
    std::int32_t token;
    bool keyed = false; // the record was read: the keys below hold
    QString instrument, symbol, optionType;
    std::int64_t expiry = 0, strike = 0;
};

class CPortfolioMonitorDlg : public QDialog, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 226;
    // Control ids.
    static constexpr int kIdSaveButton = 3;
    static constexpr int kIdSquareOff = 4;
    static constexpr int kIdToggleBuilder = 5;
    static constexpr int kIdAddContracts = 6;
    static constexpr int kIdExit = 2;
    static constexpr int kIdSelectAll = 1087;
    static constexpr int kIdDay = 1166;
    static constexpr int kIdTmCode = 1213;
    static constexpr int kIdAccountLabel = 1235;
    static constexpr int kIdBuilderGroup = 1236;
    static constexpr int kIdSpotFuture = 1242;
    static constexpr int kIdModel = 1243;
    static constexpr int kIdDomesticRate = 1244;
    static constexpr int kIdForeignRate = 1245;
    static constexpr int kIdCumulative = 1246;
    static constexpr int kIdToday = 1247;
    static constexpr int kIdFutureExpiry = 1248;
    static constexpr int kIdUpload = 1249;
    static constexpr int kIdIoc = 1250;
    static constexpr int kIdClearAll = 1251;
    static constexpr int kIdRefresh = 1252;
    static constexpr int kIdGet = 1253;
    static constexpr int kIdBranchId = 1254;
    static constexpr int kIdUserId = 1255;
    static constexpr int kIdProCli = 1256;
    static constexpr int kIdAccount = 1257;
    static constexpr int kIdParticipant = 1258;
    static constexpr int kIdSetCharges = 1259;
    static constexpr int kIdPositionList = 1260;
    static constexpr int kIdScenarioList = 1261;
    static constexpr int kIdStatus = 1282;
    // Totals: Buy Qty, Buy Val, Sell Qty, Sell Val, Net Qty, Net Val, Mark To Market, Txn Cost,
    // Profit/Loss.
    static constexpr std::array<int, 9> kIdPositionTotals = {1263, 1265, 1264, 1262, 1267,
                                                             1266, 1268, 1270, 1269};
    static constexpr std::array<int, 9> kIdScenarioTotals = {1271, 1274, 1273, 1272, 1276,
                                                             1275, 1277, 1279, 1278};
    // The height the scenario builder takes.
    static constexpr int kBuilderHeight = 220;
    static constexpr int kPositionColumns = 25;
    static constexpr int kScenarioColumns = 24;
    // While the host owes a page: the window timer that gives it up when none came in the limit.
    static constexpr int kReplyTimer = 1;
    static constexpr int kReplyLimitMs = 30000;

    // What a file dialog is for.
    enum class FileChoice { Upload, Save, SquareOff };

    explicit CPortfolioMonitorDlg(QWidget* parent = nullptr);
    ~CPortfolioMonitorDlg() override;

    void OnInitDialog();
    int exec() override;

    // --- criteria and the query ---
    void OnKindChange();
    void OnSpotFutureChange();
    void OnModelChange();
    void Get();
    // The inputs every valuation of the dialog takes.
    int Model() const;
    int DomesticRate() const;
    int ForeignRate() const;
    QByteArray Underlying() const;
    // A rate field's percent as hundredths of a percent, exactly (7.25 is 725); 0 when empty or
    // no number.
    static int RateOf(const QLineEdit* field);
    void UpdateForeignRate();
    int GetSymbolForeignRate(const QByteArray& symbol) const;
    void SetSquareOff(bool on);

    // --- the lists ---
    void ShowPositionRow(const PositionRow& row);
    void ShowScenarioRow(const PositionRow& row, int index);
    void UpdatePositionTotals();
    void UpdateScenarioTotals();
    void OnColumnClick(CGListCtrl* list, int column);
    // Applies a saved widths text: each width followed by a comma; a damaged field is skipped.
    static void ApplyColumnWidths(CGListCtrl* list, const QString& widths);
    void ToggleBuilder();
    void ApplyBuilderLayout(bool show);

    // --- commands ---
    void OnSelectAll();
    void OnClearAll();
    void OnUpload();
    void OnSave();
    void OnSquareOff();
    void OnExit();
    void OnHostReply(const QByteArray& reply);
    // No page within the limit: the owed pages are given up; the current query's says so.
    void OnReplyOverdue();

    // --- the scenario builder ---
    void AddPositionToScenario(int positionRow);
    void RemovePositionFromScenario(int positionRow);
    void OnAddContracts();
    void EditScenarioRow();
    PositionRow ReadScenarioRow(int index) const;
    PositionRow ReadPositionRow(int index) const;

    CPortfolioEngine& Engine() { return m_Engine; }
    CGListCtrl* PositionList() const { return m_PositionList; }
    CGListCtrl* ScenarioList() const { return m_ScenarioList; }
    QString Status() const;
    static bool ShowScenario() { return s_bShowScenario != 0; }

    // The file the user chooses (an empty text for Cancel); a test puts its own in.
    std::function<QString(FileChoice choice, const QString& folder)> m_fnChooseFile;
    // Runs the contract entry bar: its token (0 for Cancel) and texts. A test puts its own in.
    struct ContractChoice {
        std::int32_t token = 0;
        QByteArray instrument, symbol, expiry, strike, optionType;
    };
    std::function<ContractChoice()> m_fnChooseContract;
    // Runs the row dialog on a row: true with the accepted values. A test puts its own in.
    std::function<bool(const PositionRow& in, PositionRow& out)> m_fnEditRow;

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void ClearPositionList();
    void ClearScenarioList();
    void SetStatus(const QString& text);
    // Runs the reply timer afresh while a page is owed, stops it when none is.
    void WatchOwedPages();
    void SetTotals(const std::array<int, 9>& ids, const CGListCtrl* list,
                   const std::array<int, 9>& columns, bool emptyWhenNone);
    int FindScenarioRow(std::int32_t token) const;
    // The scenario account type of the Pro/Cli choice.
    int ScenarioProClient() const;
    static QString PriceText(double value, const QByteArray& symbol);
    static QString StrikeText(const QByteArray& strike, const QByteArray& symbol);
    static QString OptionTypeText(const QByteArray& optionType);
    // Asks whether the scenario row of the contract (its texts and a line feed) is overwritten.
    bool AskOverwrite(const QString& contract);
    // Writes a row's figures into a list's row from the column of "Buy Qty" on.
    void ShowFigures(CGListCtrl* list, int index, int firstColumn, const PositionRow& row);
    void OnPositionItemChanged(int row, int column);
    QString ChooseFile(FileChoice choice, const QString& folder);

    CPortfolioEngine m_Engine;
    CGListCtrl* m_PositionList = nullptr;
    CGListCtrl* m_ScenarioList = nullptr;
    QLineEdit* m_TmCodeEdit = nullptr;
    QLineEdit* m_BranchIdEdit = nullptr;
    QLineEdit* m_UserIdEdit = nullptr;
    CGEdit* m_DomesticRateEdit = nullptr;
    CGEdit* m_ForeignRateEdit = nullptr;
    CGEdit* m_ParticipantIdEdit = nullptr;
    QComboBox* m_ProCliCombo = nullptr;
    QComboBox* m_AccountCombo = nullptr;
    QComboBox* m_SpotFutureCombo = nullptr;
    QComboBox* m_ModelCombo = nullptr;
    QComboBox* m_FutureExpiryCombo = nullptr;
    QString m_strUserFolder;
    QLabel* m_pAccountLabel = nullptr;
    QRadioButton* m_pCumulative = nullptr;
    QRadioButton* m_pToday = nullptr;
    QRadioButton* m_pDay = nullptr;
    QRadioButton* m_pIoc = nullptr;
    QPushButton* m_pSquareOff = nullptr;
    QPushButton* m_pToggle = nullptr;
    QPushButton* m_pAddContracts = nullptr;
    QPushButton* m_pExit = nullptr;
    QGroupBox* m_pBuilderGroup = nullptr;
    QLabel* m_pStatus = nullptr;
    std::vector<std::unique_ptr<PositionRowTag>> m_Tags;
    bool m_bFilling = false;

    // Shared by every opening during a run.
    static int s_bShowScenario;
    static std::array<int, 10> s_nSortAscending;
};

// Installs the dialog as the maker of its command's window.
void InstallPortfolioMonitor();
