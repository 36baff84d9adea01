/*
 * Asks the host for one contract's trading, interval by interval, and shows it in ten summary
 * boxes and a list that prints or saves as text. OnSearch turns the fields into a local database
 * record, picks the market by its token, posts request 1100 and sets m_bPending. Replies 1101
 * reach TakeReply page by page; MarketMovement::Read parses the bytes, TakePage shows them, and a
 * page that is not full ends the request. While m_bPending is set the contract fields are off and
 * no second search starts; the last page, an error or the timer clears it. Both reports are built
 * from the text on screen.
 */
#include "quotes/MarketMovementDlg.h"

#include "controls/GEdit.h"
#include "depth/DepthKit.h"
#include "inquiry/ComInquiryWnd.h"
#include "inquiry/InquiryListKit.h"
#include "localdb/LocalDB.h"
#include "localdb/SecurityRecords.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "platform/win/WinMessages.h"
#include "printing/ListReport.h"
#include "printing/PrintView.h"
#include "printing/ReportFile.h"
#include "protocol/FieldText.h"
#include "protocol/MessageHeader.h"
#include "protocol/Wire.h"
#include "services/ContractDescriptorLayout.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/CommandDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstddef>
#include <cstring>

namespace {

constexpr int16_t kMarketMovementRequestCode = 1100;
constexpr int16_t kMarketMovementReplyCode = 1101;
// Both request lengths end exactly after the market type: in the derivatives request it fills
// bytes 44 and 45 of 46, in the cash request bytes 52 and 53 of 54. A field added to either needs
// its length raised too.
constexpr int kMarketMovementCdLength = 46;
constexpr int kMarketMovementCmLength = 54;
// Records start here in both layouts, after the page fields that end at byte 75. Read refuses to
// touch those fields in a message shorter than this.
constexpr int kMarketMovementRecordsAt = 76;
// Record sizes set the step from one record to the next, so they must match the host's layout even
// where Read skips bytes: in a cash record it reads nothing after byte 37 of 50.
constexpr int kMarketMovementCdRecord = 54;
constexpr int kMarketMovementCmRecord = 50;
// Two limits on two different numbers: this one is compared with the instrument type, the next
// with the contract's token. Up to and including the limit means cash, above it derivatives.
constexpr int kMarketMovementLastCash = 200;
constexpr int kMarketMovementLastAsset = 1000;
constexpr int16_t kMarketMovementSuspended = 3;
constexpr const char* kMarketMovementCmMissing =
    "Capital Market Data not available in the current logged on Futures & Options market.";
constexpr const char* kMarketMovementFoMissing =
    "Futures & Options Data not available in the currently logged in Capital Market.";
constexpr const char* kMarketMovementNotValid = "Not a valid contract";
constexpr const char* kMarketMovementSuspendedText =
    "Security/Contract is suspended in the normal market.";

// The heading count is also the column count of the list, and the order must match the cells that
// TakePage builds: nine for derivatives, six for cash.
const char* const kMarketMovementCdColumns[] = {"Interval",       "Buy Qty",       "Sell Qty",
                                                "Trd Qty",        "High Price",    "Low Price",
                                                "Last Trd Price", "Open Interest", "Change in OI"};
const char* const kMarketMovementCmColumns[] = {"Time Interval", "Buy Order Qty", "Sell Order Qty",
                                                "Trade Qty",     "High Price",    "Low Price"};

// Ties a summary box's control id to the label shown beside it.
struct MarketMovementValue {
    int id;
    const char* label;
};
// The position in this table is the index into m_Values and also decides the place in the grid, so
// ValueText and SetValue find the box of an id by its index here. A new entry needs a matching
// element in m_Values.
const MarketMovementValue kMarketMovementValues[] = {
    {CMarketMovementDlg::kIdHigh, "High Price"},
    {CMarketMovementDlg::kIdLow, "Low Price"},
    {CMarketMovementDlg::kIdOpen, "Open Price"},
    {CMarketMovementDlg::kIdLast, "Last Traded Price"},
    {CMarketMovementDlg::kIdTotalBuy, "Total Buy Order"},
    {CMarketMovementDlg::kIdTotalSell, "Total Sell Order"},
    {CMarketMovementDlg::kIdTotalTraded, "Total Traded Qty"},
    {CMarketMovementDlg::kIdHighOI, "Today's High OI"},
    {CMarketMovementDlg::kIdLowOI, "Today's Low OI"},
    {CMarketMovementDlg::kIdOpeningOI, "Today's Opening OI"}};

// Rebuilds a double from two 32-bit wire reads, the first four bytes being the high half. The bits
// are copied with memcpy because a pointer cast would break the aliasing and alignment rules.
// Halves 0x40590000 and 0 give 100.0.
double MarketMovementDouble(const uint8_t* p) {
    const uint64_t bits = (uint64_t(Wire::GetU32(p)) << 32) | Wire::GetU32(p + 4);
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Reads the 32 bits unsigned and then converts, so a negative value such as a fall in open
// interest keeps its sign: 0xFFFFFFFF becomes -1.
int32_t MarketMovementI32(const uint8_t* p) {
    return int32_t(Wire::GetU32(p));
}

// Makes the part both requests share; the caller fills in the bytes after the header. The length
// must be the full message length, since it goes into the header as well as sizing the buffer.
QByteArray MarketMovementBlankRequest(int length) {
    // Blanks wherever the request names nothing, the header's unused fields too.
    QByteArray bytes(length, ' ');
    // These three are copied in the machine's own byte order, unlike the body fields, which go
    // through Wire. The error code is written because the blanks would otherwise leave it nonzero.
    const int16_t code = kMarketMovementRequestCode, error = 0, size = int16_t(length);
    std::memcpy(bytes.data() + offsetof(MessageHeader, transCode), &code, sizeof code);
    std::memcpy(bytes.data() + offsetof(MessageHeader, errorCode), &error, sizeof error);
    std::memcpy(bytes.data() + offsetof(MessageHeader, length), &size, sizeof size);
    return bytes;
}

// Only the value 1 counts as logged on; any other state of the session is treated as not
// connected.
bool MarketMovementLoggedOn(int market) {
    return gApp.m_Sessions[market].m_bLoggedOn == 1;
}

} // namespace

namespace MarketMovement {

// Names a derivatives contract by its token alone, at bytes 40 to 43, followed by the market type.
QByteArray CdRequest(int32_t token, int16_t marketTypeCode) {
    QByteArray bytes = MarketMovementBlankRequest(kMarketMovementCdLength);
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    Wire::PutU32(p + 40, uint32_t(token));
    Wire::PutU16(p + 44, uint16_t(marketTypeCode));
    return bytes;
}

// Names a cash security by text instead of a token: 10 characters of symbol from byte 40 and 2 of
// series from byte 50. OnSearch has already cut both to these widths.
QByteArray CmRequest(const QByteArray& symbol, const QByteArray& series, int16_t marketTypeCode) {
    QByteArray bytes = MarketMovementBlankRequest(kMarketMovementCmLength);
    SetPaddedText(bytes.data() + 40, 10, symbol);
    SetPaddedText(bytes.data() + 50, 2, series);
    Wire::PutU16(reinterpret_cast<uint8_t*>(bytes.data()) + 52, uint16_t(marketTypeCode));
    return bytes;
}

// Parses one reply page without touching the dialog. The checks run from the outside in: header
// present, no host error, page fields present, records within the message. Only a page that passes
// them all is marked Taken, so a caller must look at kind before using the other fields.
Page Read(QByteArrayView message, int market) {
    Page page;
    if (message.size() < qsizetype(sizeof(MessageHeader))) return page;
    MessageHeader h{};
    std::memcpy(&h, message.data(), sizeof h);
    // Comes before the length check below because a refusal need not carry the page fields; its
    // text is taken from the message itself.
    if (h.errorCode != 0) {
        page.kind = Page::Refused;
        gHandler.GetReplyErrorText(message.data(), int(message.size()), page.error, market, true);
        return page;
    }
    if (message.size() < kMarketMovementRecordsAt) return page;
    const auto* p = reinterpret_cast<const uint8_t*>(message.data());
    const bool cd = market == 1;
    const int size = cd ? kMarketMovementCdRecord : kMarketMovementCmRecord;
    // The count comes from the message, so it is held against the bytes that really follow. A
    // derivatives page of 184 bytes has 108 after byte 76, room for two records of 54; a count of
    // 3 makes it Overlong. Dividing the size avoids multiplying the unchecked count. A count of 0
    // passes and gives a page without records.
    const int count = Wire::GetI16(p + 48);
    if (count < 0 || qsizetype(count) > (message.size() - kMarketMovementRecordsAt) / size) {
        page.kind = Page::Overlong;
        return page;
    }
    page.kind = Page::Taken;
    page.start = MarketMovementI32(p + 50);
    page.intervalSeconds = Wire::GetI16(p + 54);
    page.open = MarketMovementI32(p + 56);
    page.last = MarketMovementI32(p + 60);
    // Bytes 64 to 75 are read only for derivatives; the cash page has no open interest to show.
    if (cd) {
        page.openingOI = MarketMovementI32(p + 64);
        page.highOI = MarketMovementI32(p + 68);
        page.lowOI = MarketMovementI32(p + 72);
    }
    for (int i = 0; i < count; ++i) {
        const uint8_t* r = p + kMarketMovementRecordsAt + i * size;
        Record x;
        // From the kind to the low price the two layouts are alike and only shifted by four bytes.
        // The buy quantity is thus at byte 10 of a derivatives record and byte 6 of a cash record.
        const int at = cd ? 6 : 2; // the row kind; the fields follow it in both layouts
        x.kind = Wire::GetI16(r + at);
        x.interval = Wire::GetI16(r + at + 2);
        x.buy = MarketMovementDouble(r + at + 4);
        x.sell = MarketMovementDouble(r + at + 12);
        x.traded = MarketMovementDouble(r + at + 20);
        x.high = MarketMovementI32(r + at + 28);
        x.low = MarketMovementI32(r + at + 32);
        // These three follow directly after the low price, which ends at byte 41, and fill the
        // derivatives record to its last byte, 53.
        if (cd) {
            x.last = MarketMovementI32(r + 42);
            x.openInterest = MarketMovementI32(r + 46);
            x.change = MarketMovementI32(r + 50);
        }
        page.records.push_back(x);
    }
    return page;
}

} // namespace MarketMovement

// OnSave asks for its path through this variable, so another chooser can be put in its place
// without changing the dialog.
std::function<QString(QWidget*, const QString&)> CMarketMovementDlg::s_fnChooseSaveFile =
    [](QWidget* owner, const QString& defaultPath) {
        return ReportFile::AskExportFile(owner, defaultPath, QStringLiteral("Text File (*.txt)"));
    };

CMarketMovementDlg::CMarketMovementDlg(QWidget* parent) : CContractSelDlg(kTemplateId, parent) {
    setWindowTitle(QStringLiteral("Market Movement"));
    BuildTemplate();
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM w, win::LPARAM l) { return OnHostMessage(w, l); });
    // Ends a wait that has run out. m_bPending is tested too, so a timer left over from a finished
    // request changes nothing. Rows of earlier pages stay visible, but Print and Save stay off
    // because the answer is incomplete.
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        if (m_HostWait.OnTimer(id) && m_bPending) {
            m_bPending = false;
            EnableFields(true);
            EnableReport(false);
            SetStatus(QString::fromLatin1(CAwaitedReply::kNoReplyText));
        }
        return win::LRESULT(0);
    });
}

// Creates the controls under the ids by which the other methods look them up, so an id changed
// here must change there as well.
void CMarketMovementDlg::BuildTemplate() {
    using win::NamedItem;
    auto* contract = new QGroupBox(this);
    auto* fields = new QGridLayout(contract);
    // Puts one label and its control in a column of their own, label in row 0 and control in row
    // 1.
    const auto add = [&](int column, const char* label, QWidget* w) {
        fields->addWidget(new QLabel(QString::fromLatin1(label), contract), 0, column);
        fields->addWidget(w, 1, column);
    };
    add(0, "Market Type", NamedItem(new QComboBox(contract), ContractCtl::MarketType));
    add(1, "Instrument", NamedItem(new QComboBox(contract), ContractCtl::Instrument));
    add(2, "Symbol", &SymbolEdit());
    add(3, "Series", NamedItem(new QLineEdit(contract), ContractCtl::Series));
    add(4, "Expiry Date", &ExpiryEdit());
    add(5, "Strike Price", NamedItem(new QLineEdit(contract), ContractCtl::Strike));
    add(6, "Option", NamedItem(new QComboBox(contract), ContractCtl::OptionType));

    auto* values = new QGridLayout;
    // Four label and box pairs go in each grid row, a pair taking two columns. Entry 5 lands in
    // row 1 with its label in column 2 and its box in column 3.
    for (int i = 0; i < int(std::size(kMarketMovementValues)); ++i) {
        auto* edit = NamedItem(new QLineEdit(this), kMarketMovementValues[i].id);
        // Display only, in the text colour a dealer reads at a glance.
        edit->setReadOnly(true);
        // Keeps the Tab key on the controls that take input.
        edit->setFocusPolicy(Qt::NoFocus);
        m_Values[size_t(i)] = edit;
        values->addWidget(new QLabel(QString::fromLatin1(kMarketMovementValues[i].label), this),
                          i / 4, (i % 4) * 2);
        values->addWidget(edit, i / 4, (i % 4) * 2 + 1);
    }

    m_pList = NamedItem(new QTreeWidget(this), kIdList);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setMinimumSize(600, 180);
    m_pStatus = NamedItem(new QLabel(this), kIdStatus);

    auto* search = NamedItem(new QPushButton(QStringLiteral("&Search"), this), kIdSearch);
    auto* print = NamedItem(new QPushButton(QStringLiteral("&Print"), this), kIdPrint);
    auto* save = NamedItem(new QPushButton(QStringLiteral("Sa&ve"), this), kIdSave);
    auto* exit = NamedItem(new QPushButton(QStringLiteral("E&xit"), this), kIdExit);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pStatus, 1);
    // With auto-default on, a dialog button can become the one that Enter presses; Enter belongs
    // to the search in keyPressEvent.
    for (QPushButton* b : {search, print, save, exit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(contract);
    layout->addLayout(values);
    layout->addWidget(m_pList, 1);
    layout->addLayout(buttons);

    connect(search, &QPushButton::clicked, this, [this] { OnSearch(); });
    connect(print, &QPushButton::clicked, this, [this] { OnPrint(); });
    connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(exit, &QPushButton::clicked, this, [this] { accept(); });
}

// Enter starts a search from anywhere in the dialog that passes the key up. It is not handed to
// the base class, and OnSearch itself ignores it while a reply is awaited.
void CMarketMovementDlg::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        OnSearch();
        return;
    }
    CContractSelDlg::keyPressEvent(e);
}

// Offers the instruments of the markets that are logged on. Cash is also offered when neither is,
// so the combo is asked to fill in every case; a search then ends in OnSearch's own refusal.
void CMarketMovementDlg::FillInstruments() {
    const bool cd = MarketMovementLoggedOn(kMarketCD), cm = MarketMovementLoggedOn(kMarketCM);
    uint32_t flags = 0;
    if (cd) flags |= ContractFill::Futures | ContractFill::Options;
    if (cm || !cd) flags |= ContractFill::Cash;
    FillInstrumentCombo(flags);
}

// Fills the combos first, because choosing the current contract needs entries to choose from.
// Columns and buttons are set last, when the starting market is known.
void CMarketMovementDlg::OnInitDialog() {
    CContractSelDlg::OnInitDialog();
    FillMarketTypeCombo(0, ContractFill::NormalMarket);
    FillInstruments();
    FillOptionTypeCombo(0);
    SetContractFieldLimits();
    const bool cd = MarketMovementLoggedOn(kMarketCD), cm = MarketMovementLoggedOn(kMarketCM);
    // A contract of the other market is not shown: the dealer is told and starts empty.
    ContractDescriptor selected{};
    gHandler.GetSelectedContract(selected);
    const QString instrument = ContractSel::ReadDescriptor(selected).instrument;
    // Type 0 stands for no selected contract and brings up neither message. The messages appear
    // only when exactly one market is logged on and the contract belongs to the other; with both
    // logged on there is nothing to warn about.
    const int type = instrument.isEmpty() ? 0 : gHandler.LookupInstrumentId(instrument.toLatin1());
    if (cd && !cm && type > 0 && type <= kMarketMovementLastCash)
        win::MessageBox(GetSafeHwnd(), QString::fromLatin1(kMarketMovementCmMissing),
                        QStringLiteral("Market Movement"), 0);
    else if (cm && !cd && type > kMarketMovementLastCash)
        win::MessageBox(GetSafeHwnd(), QString::fromLatin1(kMarketMovementFoMissing),
                        QStringLiteral("Market Movement"), 0);
    // The current contract is tried only with the derivatives market logged on. Otherwise, or when
    // it cannot be selected, the fields are set up from the instrument shown in the combo.
    if (!cd || !SelectCurrentContract()) OnSelChangeInstrument();
    if (QLineEdit* series = Edit(ContractCtl::Series)) series->setEnabled(!cd);
    LayOutColumns(cd);
    EnableReport(false);
}

// Sets headings and widths for one market and empties the list, since rows of the other market
// would not fit the columns.
void CMarketMovementDlg::LayOutColumns(bool derivatives) {
    const int columns = derivatives ? int(std::size(kMarketMovementCdColumns))
                                    : int(std::size(kMarketMovementCmColumns));
    // TakePage calls this for each page, so the early return is what keeps the rows of earlier
    // pages. A new list has one column, which matches neither layout, so the first call always
    // goes through.
    if (m_pList->columnCount() == columns && m_bDerivativeColumns == derivatives) return;
    m_bDerivativeColumns = derivatives;
    QStringList headings;
    if (derivatives)
        for (const char* h : kMarketMovementCdColumns)
            headings << QString::fromLatin1(h);
    else
        for (const char* h : kMarketMovementCmColumns)
            headings << QString::fromLatin1(h);
    m_pList->clear();
    m_pList->setColumnCount(int(headings.size()));
    m_pList->setHeaderLabels(headings);
    for (int i = 0; i < headings.size(); ++i) {
        // The fixed width is a minimum; a heading that needs more room gets it.
        m_pList->setColumnWidth(
            i, std::max(derivatives ? 65 : 100, m_pList->header()->sectionSizeHint(i)));
        m_pList->headerItem()->setTextAlignment(i, Qt::AlignCenter);
    }
}

QString CMarketMovementDlg::StatusText() const {
    return m_pStatus->text();
}

void CMarketMovementDlg::SetStatus(const QString& text) {
    m_pStatus->setText(text);
}

// Gives an empty text for an id that is not one of the summary boxes. Field relies on this for ids
// it does not handle itself.
QString CMarketMovementDlg::ValueText(int id) const {
    for (size_t i = 0; i < m_Values.size(); ++i)
        if (kMarketMovementValues[i].id == id) return m_Values[i]->text();
    return {};
}

// An id outside the table changes nothing.
void CMarketMovementDlg::SetValue(int id, const QString& text) {
    for (size_t i = 0; i < m_Values.size(); ++i)
        if (kMarketMovementValues[i].id == id) m_Values[i]->setText(text);
}

void CMarketMovementDlg::ClearValues() {
    for (QLineEdit* e : m_Values)
        e->clear();
}

bool CMarketMovementDlg::FieldsEnabled() const {
    return SymbolEdit().isEnabled() || Combo(ContractCtl::Instrument)->isEnabled();
}

// Locks the contract fields while a request runs and opens them again afterwards. Locking is
// plain; opening has to go through the instrument's own rules, so that a field it does not use
// stays closed.
void CMarketMovementDlg::EnableFields(bool enable) {
    for (const int id : {int(ContractCtl::Instrument), int(kIdSearch), int(kIdList)})
        win::EnableWindow(win::GetDlgItem(this, id), enable);
    if (enable) {
        // The instrument decides which contract fields take input.
        const QString symbol = SymbolEdit().text(), expiry = ExpiryEdit().text();
        // The entries are taken before OnSelChangeInstrument and put back after it, so the dealer
        // finds the contract just searched for still filled in, whatever that call does to the
        // fields.
        const QString strike = Edit(ContractCtl::Strike)->text();
        const QString series = Edit(ContractCtl::Series)->text();
        const int option = Combo(ContractCtl::OptionType)->currentIndex();
        OnSelChangeInstrument();
        SymbolEdit().setText(symbol);
        ExpiryEdit().setText(expiry);
        Edit(ContractCtl::Strike)->setText(strike);
        Edit(ContractCtl::Series)->setText(series);
        Combo(ContractCtl::OptionType)->setCurrentIndex(option);
        // Comes after OnSelChangeInstrument so that this rule has the last word: series takes
        // input only for cash instruments.
        Edit(ContractCtl::Series)->setEnabled(GetInstrumentType() <= kMarketMovementLastCash);
    } else {
        for (const int id : {ContractCtl::Symbol, ContractCtl::Series, ContractCtl::Expiry,
                             ContractCtl::Strike, ContractCtl::OptionType})
            win::EnableWindow(win::GetDlgItem(this, id), false);
    }
}

void CMarketMovementDlg::EnableReport(bool enable) {
    win::EnableWindow(win::GetDlgItem(this, kIdPrint), enable);
    win::EnableWindow(win::GetDlgItem(this, kIdSave), enable);
}

// The common end of a search that fails before anything is sent. OnSearch has emptied the list by
// then, so there is nothing to print or save.
void CMarketMovementDlg::Refuse(const QString& text) {
    SetStatus(text);
    QApplication::beep();
    EnableReport(false);
}

// Checks run from the contract itself to the market it needs, and each failure ends in Refuse with
// nothing sent. The fields are locked only once the request is built, so a refused search leaves
// them open for correction.
void CMarketMovementDlg::OnSearch() {
    // Must stand before the clearing below: a second Enter during a wait would otherwise wipe
    // pages already received.
    if (m_bPending) return;
    m_pList->clear();
    ClearValues();
    const int type = GetInstrumentType();
    // The criteria start zeroed and each text is cut to its own limit before it is stored, for
    // instance 10 characters of symbol and 2 of series.
    ContractCriteria c{};
    SetFieldString(c.instrumentName, Combo(ContractCtl::Instrument)->currentText().left(6));
    SetFieldString(c.symbol, SymbolEdit().text().trimmed().left(10));
    SetFieldString(c.series, Edit(ContractCtl::Series)->text().trimmed().left(2));
    SetFieldString(c.expiry, ExpiryEdit().text().trimmed().left(11));
    SetFieldString(c.strike, Edit(ContractCtl::Strike)->text().trimmed().left(11));
    SetFieldString(c.optionType, Combo(ContractCtl::OptionType)->currentText().left(2));
    ContractKey key{};
    ContractRecord record{};
    // The order matters: the key is filled by LegKey before the lookup uses it, and gLocalDB is
    // tested before it is called. The record may be read only after the lookup has returned 0.
    if (type <= 0 || !CComInquiryWnd::LegKey(c, type, &key) || !gLocalDB ||
        gLocalDB->GetSecRecordByDescriptor(key, &record, kMarketCD) != 0) {
        Refuse(QString::fromLatin1(kMarketMovementNotValid));
        return;
    }
    const bool cash = record.token <= kMarketMovementLastAsset;
    // Tested before the logon checks, so a suspended derivatives contract is reported as such
    // whichever market is logged on. Cash securities pass this point unchecked.
    if (!cash && record.marketTypes[0].status == kMarketMovementSuspended) {
        Refuse(QString::fromLatin1(kMarketMovementSuspendedText));
        return;
    }
    // Token and instrument type must agree on the market, and that market must be logged on. A
    // token of 900 with type 250 is refused here, although its token alone says cash.
    if (cash && (!MarketMovementLoggedOn(kMarketCM) || type > kMarketMovementLastCash)) {
        Refuse(QString::fromLatin1(kMarketMovementCmMissing));
        return;
    }
    if (!cash && (!MarketMovementLoggedOn(kMarketCD) || type <= kMarketMovementLastCash)) {
        Refuse(QString::fromLatin1(kMarketMovementFoMissing));
        return;
    }
    const int16_t code =
        int16_t(CAppData::GetMarketTypeCode(Combo(ContractCtl::MarketType)->currentText()));
    const int market = cash ? kMarketCM : kMarketCD;
    // The symbol and series come from the criteria filled above, so the request names the same
    // text that the lookup used.
    const QByteArray request =
        cash ? MarketMovement::CmRequest(TrimmedFieldText(c.symbol).toByteArray(),
                                         TrimmedFieldText(c.series).toByteArray(), code)
             : MarketMovement::CdRequest(record.token, code);
    if (!cash) {
        // Kept for the replies: Price formats derivatives prices with m_nDecimals, so it must be
        // known before the first page arrives.
        m_nToken = record.token;
        m_nDecimals = gHandler.GetTokenDecimals(record.token);
    }
    EnableFields(false);
    EnableReport(false);
    // Sending can fail in two ways, no connection window or a post that returns 0, and both take
    // the same way back. m_bPending is still false then, so the dealer can search again at once.
    const win::CMsgTarget* link = gHandler.GetInteractiveWindow(market);
    if (!link || gHandler.PostDataMessage(link, Msg::SendRequest, 0, request.constData(),
                                          int(request.size())) == 0) {
        // Nothing went out: nothing will answer.
        EnableFields(true);
        SetStatus(QStringLiteral("The request could not be sent to the host."));
        return;
    }
    // Set only after the request has gone. TakeReply compares each answer with this market and
    // drops everything while m_bPending is false.
    m_nRequestMarket = market;
    m_bPending = true;
    m_HostWait.Sent(GetSafeHwnd(), kMarketMovementReplyCode);
    // The search button and the fields are disabled now, so the focus moves to a button that still
    // works.
    if (QWidget* exit = qobject_cast<QWidget*>(win::GetDlgItem(this, kIdExit))) exit->setFocus();
    SetStatus(QString::fromLatin1(kSending));
}

// Unpacks the message: the high word of wParam is the length, its low byte the market, and lParam
// leads to the data. A wParam of 0x00B80001 means 184 bytes from market 1.
win::LRESULT CMarketMovementDlg::OnHostMessage(win::WPARAM wParam, win::LPARAM lParam) {
    const DepthKit::PooledBlock block(lParam);
    if (!block.Data()) return 1;
    const int length = int(win::HIWORD(static_cast<std::uint32_t>(wParam)));
    // The view points into the block and copies nothing, so block has to stay in scope until
    // TakeReply returns.
    TakeReply(QByteArrayView(block.Data(), length), int(wParam & 0xFF));
    return 1;
}

// Handles one page or one failure. Every failure goes through finish, which ends the wait and
// leaves Print and Save off; a full page returns with m_bPending still set, to wait for the next.
void CMarketMovementDlg::TakeReply(QByteArrayView message, int market) {
    // Only the answer to the request this dialog waits for.
    if (!m_bPending || message.size() < qsizetype(sizeof(MessageHeader))) return;
    MessageHeader h{};
    std::memcpy(&h, message.data(), sizeof h);
    // Other message codes leave here, before the watch below exists, so they do not extend the
    // time limit.
    if (h.transCode != kMarketMovementReplyCode) return;
    // Each page that comes starts the time limit again while more are owed.
    struct Watch {
        // The destructor acts on every return below and sees m_bPending as finish left it: still
        // set restarts the wait, cleared drops it. A new return path needs no timer code of its
        // own.
        CMarketMovementDlg& dialog;
        ~Watch() {
            if (dialog.m_bPending)
                dialog.m_HostWait.Sent(dialog.GetSafeHwnd(), kMarketMovementReplyCode);
            else
                dialog.m_HostWait.Drop();
        }
    } watch{*this};
    win::EnableWindow(win::GetDlgItem(this, ContractCtl::MarketType), false);
    // The one place where a reply ends the wait. Pass true for complete only when the last page is
    // on screen, as it enables Print and Save.
    const auto finish = [this](const QString& status, bool complete) {
        m_bPending = false;
        EnableFields(true);
        EnableReport(complete);
        SetStatus(status);
    };
    if (market != m_nRequestMarket) {
        // An answer of the other market can never complete this request.
        finish(QStringLiteral("The host answered for another market; search again."), false);
        return;
    }
    const MarketMovement::Page page = MarketMovement::Read(message, market);
    switch (page.kind) {
    case MarketMovement::Page::Short:
    case MarketMovement::Page::Overlong:
        finish(QStringLiteral("The host's reply could not be read; search again."), false);
        return;
    case MarketMovement::Page::Refused:
        finish(page.error, false);
        return;
    case MarketMovement::Page::Taken:
        break;
    }
    const bool cd = market == kMarketCD;
    TakePage(page, cd);
    // The test counts all records, the summary included. A page with exactly the full number is
    // taken to have a successor, so an answer that fills its last page ends only when a further,
    // shorter page comes, which may be empty.
    const int full = cd ? MarketMovement::kCdPageRecords : MarketMovement::kCmPageRecords;
    if (int(page.records.size()) < full) {
        finish(QString(), true);
        // After finish, because the list is disabled during the wait and a disabled widget cannot
        // take the focus.
        m_pList->setFocus();
    }
}

// Turns the host's whole number into a price. Derivatives count in ten-millionths: 1234500000 with
// two decimals gives 123.45. Cash counts in hundredths: 12345 gives 123.45, always with two
// decimals.
QString CMarketMovementDlg::Price(int32_t value, bool derivatives) const {
    return derivatives ? QString::asprintf("%3.*f", m_nDecimals, double(value) * 1e-7)
                       : QString::asprintf("%.2f", double(value) * 0.01);
}

// Adds one page to what is shown without clearing anything, so pages build up; OnSearch has
// emptied the list and the boxes beforehand.
void CMarketMovementDlg::TakePage(const MarketMovement::Page& page, bool cd) {
    LayOutColumns(cd);
    // Quantities arrive as doubles; no decimals and no exponent, so 1500000 shows as 1500000.
    const auto quantity = [](double v) { return QString::asprintf("%.0f", v); };
    const auto number = [](int32_t v) { return QString::number(v); };
    // The index counts every record, yet a summary adds no row, so the insert position below is
    // limited to the rows present. With a summary first on the first page, record 1 asks for
    // position 1 of an empty list and goes in at 0.
    for (size_t i = 0; i < page.records.size(); ++i) {
        const MarketMovement::Record& r = page.records[i];
        // Kind 0 is the summary: it fills the boxes and adds no row. High, low and quantities come
        // from the record, while open, last and open interest come from the page's own fields. For
        // cash the open interest boxes stay empty, as OnSearch left them.
        if (r.kind == 0) {
            SetValue(kIdTotalTraded, quantity(r.traded));
            SetValue(kIdTotalBuy, quantity(r.buy));
            SetValue(kIdTotalSell, quantity(r.sell));
            SetValue(kIdHigh, Price(r.high, cd));
            SetValue(kIdLow, Price(r.low, cd));
            SetValue(kIdOpen, Price(page.open, cd));
            SetValue(kIdLast, Price(page.last, cd));
            if (cd) {
                SetValue(kIdHighOI, number(page.highOI));
                SetValue(kIdLowOI, number(page.lowOI));
                SetValue(kIdOpeningOI, number(page.openingOI));
            }
            continue;
        }
        QByteArray time;
        // A row carries only its interval number; its time is the page's start plus that many
        // intervals. Number 3 with 60 seconds each lies 180 seconds after the start. The product
        // is formed in 64 bits so that it cannot overflow.
        gHandler.FormatHostDateTime(qint64(page.start) + qint64(r.interval) * page.intervalSeconds,
                                    nullptr, &time);
        QString text = QString::fromLatin1(time.left(5));
        if (!cd) text += QStringLiteral("   ");
        QStringList cells{text,
                          quantity(r.buy),
                          quantity(r.sell),
                          quantity(r.traded),
                          Price(r.high, cd),
                          Price(r.low, cd)};
        // Appended after the six shared cells, in the order of the last three derivatives
        // headings.
        if (cd) cells << Price(r.last, cd) << number(r.openInterest) << number(r.change);
        auto* item = new QTreeWidgetItem(cells);
        for (int c = 0; c < cells.size(); ++c)
            item->setTextAlignment(c, Qt::AlignCenter);
        // Each page's rows go in at the page's own positions.
        m_pList->insertTopLevelItem(std::min(int(i), m_pList->topLevelItemCount()), item);
    }
}

// Gives the reports one way to read a control by id, with a length limit for each. Contract
// controls are picked out first; anything else is looked up among the summary boxes and cut to 29
// characters.
QString CMarketMovementDlg::Field(int id) const {
    if (id == ContractCtl::Symbol) return SymbolEdit().text().left(10);
    if (id == ContractCtl::Expiry) return ExpiryEdit().text().left(11);
    if (id == ContractCtl::Strike) return Edit(id)->text().left(11);
    if (id == ContractCtl::OptionType) return Combo(id)->currentText().left(2);
    if (id == ContractCtl::Instrument) return Combo(id)->currentText().left(6);
    if (id == ContractCtl::MarketType) return Combo(id)->currentText().left(14);
    return ValueText(id).left(29);
}

// Builds the printed report from the boxes and the list: the title and end texts, then the
// summary, then the rows. The summary is collected on its own first, so that one loop can give its
// lines the same spacing.
QStringList CMarketMovementDlg::PrintLines() const {
    const bool cd = m_nToken > kMarketMovementLastAsset;
    const auto f = [this](int id) { return Field(id); };
    QStringList summary;
    if (cd) {
        // The fields go in through a single arg call, which replaces all markers in one pass; a
        // percent sign inside a field's text is therefore not taken for a marker.
        summary << QStringLiteral("Market : %1\tInst. Name :%2\tSymbol: %3\t")
                       .arg(f(ContractCtl::MarketType), f(ContractCtl::Instrument),
                            f(ContractCtl::Symbol));
        QString second;
        // An expiry or strike that begins with -1 is left out together with its label. The parts
        // are joined first because they share one printed line.
        if (!f(ContractCtl::Expiry).startsWith(QLatin1String("-1")))
            second += QStringLiteral("Exp.Dt : %1\t").arg(f(ContractCtl::Expiry));
        if (!f(ContractCtl::Strike).startsWith(QLatin1String("-1")))
            second += QStringLiteral("Str.Pr :%1\t").arg(f(ContractCtl::Strike));
        second += QStringLiteral("Opt.Type :%1").arg(f(ContractCtl::OptionType));
        summary << second;
        summary << QStringLiteral("Total Buy Order Qty : %1\tTotal Sell Order Qty : %2\tTotal "
                                  "Traded Qty  : %3")
                       .arg(f(kIdTotalBuy), f(kIdTotalSell), f(kIdTotalTraded));
        summary << QStringLiteral("High Price: %1  Low Price: %2  Open Price: %3  Last Traded "
                                  "Price: %4")
                       .arg(f(kIdHigh), f(kIdLow), f(kIdOpen), f(kIdLast));
        summary << QStringLiteral(" Todays High OI:  %1\t\t : Todays Low OI%2\t\tOpening OI : %3 "
                                  "\n\n")
                       .arg(f(kIdHighOI), f(kIdLowOI), f(kIdOpeningOI));
    } else {
        summary << QStringLiteral("Market : %1\tInst. Name :%2\tSymbol: %3\tSeries")
                       .arg(f(ContractCtl::MarketType), f(ContractCtl::Instrument),
                            f(ContractCtl::Symbol));
        summary << QStringLiteral("Total Buy Order Qty : %1\tTotal Sell Order Qty : %2\tTotal "
                                  "Traded Qty  : %3")
                       .arg(f(kIdTotalBuy), f(kIdTotalSell), f(kIdTotalTraded));
        summary << QStringLiteral("High Price: %1  Low Price  : %2  Open Price : %3  Last "
                                  "Traded Price: %4")
                       .arg(f(kIdHigh), f(kIdLow), f(kIdOpen), f(kIdLast));
    }
    QStringList lines{QStringLiteral("MARKET  MOVEMENT  REPORT"),
                      QStringLiteral("End of MARKET  MOVEMENT  REPORT")};
    for (const QString& s : summary)
        lines << QString() << QLatin1Char(' ') + s;
    QStringList rows;
    // The rows are exported from the list's model into this local list, headings included and
    // cells three blanks apart, so the print shows the text the dealer sees.
    CGlobalHandler::ListExportRequest request;
    request.list = m_pList->model();
    request.out = &rows;
    request.lastRow = m_pList->topLevelItemCount();
    request.lastColumn = m_pList->columnCount() - 1;
    request.header = true;
    request.separator = QStringLiteral("   ");
    gHandler.ExportListRows(request);
    // An empty line goes before each row and a blank in front of it, the same as for the summary
    // lines above.
    for (const QString& r : rows)
        lines << QString() << QLatin1Char(' ') + r;
    return lines;
}

// Does nothing without a print view or while one is printing, because the view's lines are about
// to be replaced. They must be in place before the print command is sent.
void CMarketMovementDlg::OnPrint() {
    CPrintView* view = CPrintView::GetPrintView();
    if (!view || view->IsPrinting()) return;
    view->Lines() = PrintLines();
    ListReport::SendPrintCommand(true);
}

// Builds the saved report as one string with line breaks, which OnSave splits into lines. Its
// wording and layout are its own and differ from PrintLines.
QString CMarketMovementDlg::SaveText() const {
    const auto f = [this](int id) { return Field(id); };
    // Fills a cell with blanks to the column width but never cuts it: 1234.50 in a width of 12
    // gets five blanks, while a longer text stays whole and pushes the rest of its row to the
    // right. The cell is a copy, so the list item does not change.
    const auto padded = [](QString cell, int width) {
        if (cell.size() < width) cell += QString(width - cell.size(), QLatin1Char(' '));
        return cell;
    };
    const QString rule43 = QString(43, QLatin1Char('-'));
    QString s;
    const bool cd = m_nToken > kMarketMovementLastAsset;
    if (cd) {
        s += QStringLiteral("\t\tCD MARKET MOVEMENT INFORMATION\n");
        s += QStringLiteral("\t\t") + rule43 + QStringLiteral("\n\n");
        s += QStringLiteral("Market : %1\tInst. Name :%2\tSymbol: %3\t")
                 .arg(f(ContractCtl::MarketType), f(ContractCtl::Instrument),
                      f(ContractCtl::Symbol));
        if (!f(ContractCtl::Expiry).startsWith(QLatin1String("-1")))
            s += QStringLiteral("Exp.Dt : %1\t").arg(f(ContractCtl::Expiry));
        if (!f(ContractCtl::Strike).startsWith(QLatin1String("-1")))
            s += QStringLiteral("Str.Pr :%1\t").arg(f(ContractCtl::Strike));
        // An empty option type or XX drops the label, but the blank line that closes this part of
        // the report is written either way.
        const QString option = f(ContractCtl::OptionType);
        s += option.isEmpty() || option == QLatin1String("XX")
                 ? QStringLiteral("\n\n")
                 : QStringLiteral("Opt.Type :%1\n\n").arg(option);
        s += QStringLiteral("Total Buy Order Qty : %1\tTotal Sell Order Qty: %2\tTotal Trade Qty "
                            ": %3\n\n")
                 .arg(f(kIdTotalBuy), f(kIdTotalSell), f(kIdTotalTraded));
        s += QStringLiteral("High Price : %1  Low Price : %2  Open Price : %3  Last Trade Price "
                            ": %4\n\n")
                 .arg(f(kIdHigh), f(kIdLow), f(kIdOpen), f(kIdLast));
        s += QStringLiteral(" Opening Open Interest:  %1\t\tTodays high Open Int : %2\t\tTodays "
                            "Low Open Int : %3 \n\n")
                 .arg(f(kIdOpeningOI), f(kIdHighOI), f(kIdLowOI));
        s += QString(109, QLatin1Char('-')) + QLatin1Char('\n');
        s += QStringLiteral("Time      BuyOrdQty  SellOrdQty  TradedQty   HighPrice   LowPrice    "
                            "LstTrdPrice   OpenInt    ChangeInOI  \n");
        s += QString(109, QLatin1Char('-')) + QLatin1Char('\n');
    } else {
        s += QStringLiteral("\t\t\tCM MARKET MOVEMENT INFORMATION\n");
        s += QStringLiteral("\t\t") + rule43 + QStringLiteral("\n\n");
        s += QStringLiteral("Market : %1\t\tSymbol: %2\t")
                 .arg(f(ContractCtl::MarketType), f(ContractCtl::Symbol));
        s += QStringLiteral("Total Buy Order Qty : %1\tTotal Sell Order Qty: %2\tTotal Trade Qty "
                            ": %3\n\n")
                 .arg(f(kIdTotalBuy), f(kIdTotalSell), f(kIdTotalTraded));
        s += QStringLiteral("High Price : %1  Low Price : %2  Open Price : %3  Last Trade Price "
                            ": %4\n\n")
                 .arg(f(kIdHigh), f(kIdLow), f(kIdOpen), f(kIdLast));
        s += QString(87, QLatin1Char('-')) + QLatin1Char('\n');
        s +=
            QStringLiteral("Interval    Buy Ord Qty     Sell Ord Qty     Trade Qty    High Price   "
                           "Low Price\n");
        s += QString(87, QLatin1Char('-')) + QLatin1Char('\n');
    }
    // Nine cells of 12 make a row of 108 characters, six cells of 15 a row of 90. A change in the
    // number of columns has to be made here as well as in the headings.
    const int cells = cd ? 9 : 6, width = cd ? 12 : 15;
    for (int row = 0; row < m_pList->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_pList->topLevelItem(row);
        for (int c = 0; c < cells; ++c)
            s += padded(item->text(c), width);
        s += QLatin1Char('\n');
    }
    s += QString(91, QLatin1Char('-'));
    s += QStringLiteral("\n\t\t") + rule43;
    s += QStringLiteral("\n\t\t\tEnd of Report");
    return s;
}

// An empty path means that no file was chosen, and nothing is written. The report text is built
// only after that.
void CMarketMovementDlg::OnSave() {
    const QString path =
        s_fnChooseSaveFile(this, ReportFile::ExportPath(QStringLiteral("MktMovement")));
    if (path.isEmpty()) return;
    // A report that cannot be written says so and names the file.
    const QString failure = ReportFile::Write(path, SaveText().split(QLatin1Char('\n')));
    if (!failure.isEmpty()) SetStatus(failure);
}

// Registers how the dialog is made, not a dialog: it has to run before the command is used for the
// command to find its maker.
void InstallMarketMovement() {
    CommandDialogs::SetMaker(CommandDialogs::Dialog::MarketMovement,
                             CommandDialogs::DialogMaker<CMarketMovementDlg>());
}
