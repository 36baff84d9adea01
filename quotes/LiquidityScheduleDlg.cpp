/*
 * Requests the liquidity schedule of one contract from the host and shows the answer as two lists
 * of price ranges, buy and sell, with a total for each side. OnRefresh validates the contract
 * fields, posts the request and starts a wait; the host message handler passes the answer to
 * TakeReply, which has LiquiditySchedule::Read decode it and then fills the lists. Either the
 * answer or the timer ends the wait, and what arrives afterwards is ignored. Print and Save work
 * from the last decoded reply and share one cached set of report lines, which a new request
 * clears.
 */
#include "quotes/LiquidityScheduleDlg.h"

#include "controls/GEdit.h"
#include "depth/DepthKit.h"
#include "inquiry/ComInquiryWnd.h"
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
#include "protocol/WholePart.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/CommandDialogs.h"
#include "shell/HostFormat.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>

namespace {

constexpr int16_t kLiquidityRequestCode = 1170;
constexpr int16_t kLiquidityReplyCode = 1171;
constexpr int kLiquidityRequestLength = 46;
constexpr int kLiquidityRecord = 20;
constexpr int kLiquidityRanges = 10;
constexpr int16_t kLiquidityNotAvailableCode = 16369;
constexpr int16_t kLiquidityAtoStatus = 1;
constexpr int16_t kLiquiditySuspended = 3;
// Compared with the contract's token, while the cash and option limits below are compared with the
// instrument type; 1000 here and 1001 below are adjacent but belong to different scales.
constexpr int kLiquidityLastAsset = 1000;
constexpr int kLiquidityLastCash = 200;
constexpr int kLiquidityFirstOption = 1001;

// Where each side's records and its ATO figures lie, by the host-format flag.
struct LiquidityLayout {
    // Byte offsets from the start of the message, header included. Each side holds ten 20-byte
    // records followed by its ATO figures, so buy records at 68 end at 268, where buyAto starts.
    int buyAt, sellAt, buyAto, sellAto, length;
};
// The two formats differ only in the room given to the ATO figures: 8 bytes here (268 to 276, 476
// to 484) and 20 bytes in the old one (268 to 288, 488 to 508). That shifts the sell side and the
// total length.
constexpr LiquidityLayout kLiquidityNewLayout{68, 276, 268, 476, 484};
constexpr LiquidityLayout kLiquidityOldLayout{68, 288, 268, 488, 508};

// Joins two 32-bit wire reads, the first four bytes being the high half, and copies the bits into
// the double with memcpy, since a pointer cast would break the aliasing and alignment rules.
double LiquidityDouble(const uint8_t* p) {
    const uint64_t bits = (uint64_t(Wire::GetU32(p)) << 32) | Wire::GetU32(p + 4);
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Pads on the right only; text already at or over the width comes back uncut, so a long price
// widens its column rather than losing digits.
QString LiquidityPad(QString text, int width) {
    if (text.size() < width) text += QString(width - text.size(), QLatin1Char(' '));
    return text;
}

} // namespace

namespace LiquiditySchedule {

// Builds the fixed 46-byte request: the header is copied in as it lies in memory, then the token
// fills bytes 40 to 43 and a 16-bit 1 fills bytes 44 and 45, the last two. Bytes not written stay
// zero.
QByteArray Request(int32_t token) {
    QByteArray bytes(kLiquidityRequestLength, '\0');
    MessageHeader h{};
    h.twoChars[0] = ' ';
    h.twoChars[1] = ' ';
    h.transCode = kLiquidityRequestCode;
    h.length = int16_t(kLiquidityRequestLength);
    std::memcpy(bytes.data(), &h, sizeof h);
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    Wire::PutU32(p + 40, uint32_t(token));
    Wire::PutU16(p + 44, 1);
    return bytes;
}

// Gives 30 characters when both prices fit in 10: 10 for the low price, 8 for the separator, 10
// for the high price and 2 trailing blanks. ReportLines relies on this padding to line up the
// figures that follow.
QString RangeText(int32_t low, int32_t high, int decimals) {
    QByteArray lo, hi;
    gHandler.FormatPriceInt(low, lo, decimals, 1);
    gHandler.FormatPriceInt(high, hi, decimals, 1);
    return LiquidityPad(QString::fromLatin1(lo), 10) + QStringLiteral("     to ") +
           LiquidityPad(QString::fromLatin1(hi), 10) + QStringLiteral("  ");
}

// Decodes a host answer without touching the dialog. The caller supplies what the message is not
// asked for: the record layout flag, the contract status that decides on an ATO row, and the
// decimals for the prices.
Reply Read(QByteArrayView message, bool hostFormat, int16_t contractStatus, int decimals) {
    Reply r;
    if (message.size() < qsizetype(sizeof(MessageHeader))) return r;
    MessageHeader h{};
    std::memcpy(&h, message.data(), sizeof h);
    // The error code is tested before the full length, so a refusal that carries nothing but a
    // header is still reported as refused and not as too short.
    if (h.errorCode != 0) {
        r.kind = Reply::Refused;
        r.errorCode = h.errorCode;
        return r;
    }
    const LiquidityLayout& l = hostFormat ? kLiquidityNewLayout : kLiquidityOldLayout;
    // This one check covers every fixed offset read below, because the sell side's ATO figures end
    // within the layout's length. Longer messages are accepted and the excess is ignored.
    if (message.size() < l.length) return r;
    const auto* p = reinterpret_cast<const uint8_t*>(message.data());
    r.kind = Reply::Taken;
    r.ato = contractStatus == kLiquidityAtoStatus;
    for (int side = 0; side < 2; ++side) {
        // Both sides share one array, with the sell rows starting at kRowsPerSide whether or not
        // an ATO row is present. FillLists and ReportLines index it the same way.
        Row* rows = r.rows.data() + side * kRowsPerSide;
        const int at = side == 0 ? l.buyAt : l.sellAt;
        const int ato = side == 0 ? l.buyAto : l.sellAto;
        int first = 0;
        // The ATO figures take row 0 and push the ranges down by one, so the last range lands at
        // index 10; kRowsPerSide must therefore be at least 11.
        if (r.ato) {
            rows[0].text = QString(11, QLatin1Char(' ')) + QStringLiteral("ATO") +
                           QString(12, QLatin1Char(' '));
            rows[0].quantity = int32_t(Wire::GetU32(p + ato));
            rows[0].orders = int32_t(Wire::GetU32(p + ato + 4));
            first = 1;
        }
        for (int i = 0; i < kLiquidityRanges; ++i) {
            // For example, the fourth sell record (i = 3) in the new format starts at 276 + 3 * 20
            // = 336: low price at 336, high price at 340, quantity at 344, orders at 348. The last
            // four bytes of each record are not read.
            const uint8_t* rec = p + at + i * kLiquidityRecord;
            Row& row = rows[first + i];
            row.text =
                RangeText(int32_t(Wire::GetU32(rec)), int32_t(Wire::GetU32(rec + 4)), decimals);
            row.quantity = int32_t(Wire::GetU32(rec + 8));
            row.orders = int32_t(Wire::GetU32(rec + 12));
        }
    }
    // The totals are cut to whole quantities; one that no quantity can be (beyond 32 bits, or
    // no number at all) makes the reply unreadable.
    const std::optional<int32_t> totalBuy = Wire::WholePart<int32_t>(LiquidityDouble(p + 52));
    const std::optional<int32_t> totalSell = Wire::WholePart<int32_t>(LiquidityDouble(p + 60));
    // Returning a fresh Reply discards the rows filled above together with the Taken mark, so a
    // half-read schedule never reaches the lists.
    if (!totalBuy || !totalSell) return Reply{};
    r.totalBuy = *totalBuy;
    r.totalSell = *totalSell;
    return r;
}

} // namespace LiquiditySchedule

// Held in a replaceable function object so that the file prompt can be exchanged without changing
// OnSave, which takes an empty path to mean that nothing is to be saved.
std::function<QString(QWidget*, const QString&)> CLiquidityScheduleDlg::s_fnChooseSaveFile =
    [](QWidget* owner, const QString& defaultPath) {
        return ReportFile::AskExportFile(
            owner, defaultPath,
            QStringLiteral(" Text Files(*.TXT) (*.txt);;Word Files(*.DOC) (*.doc);;All files(*.*) "
                           "(*)"),
            QStringLiteral("txt"));
    };

CLiquidityScheduleDlg::CLiquidityScheduleDlg(QWidget* parent)
    : CContractSelDlg(kTemplateId, parent) {
    setWindowTitle(QStringLiteral("Liquidity Schedule"));
    // Closing the dialog also deletes it, so it must be created on the heap and not be used after
    // close().
    setAttribute(Qt::WA_DeleteOnClose);
    BuildTemplate();
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM w, win::LPARAM l) { return OnHostMessage(w, l); });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        // Clearing m_bWaiting makes the timeout final: TakeReply drops an answer that comes in
        // later, and the status text keeps saying that none was received.
        if (m_HostWait.OnTimer(id) && m_bWaiting) {
            m_bWaiting = false;
            SetStatus(QString::fromLatin1(CAwaitedReply::kNoReplyText));
        }
        return win::LRESULT(0);
    });
}

// Creates the controls and gives them the ids by which other methods, such as Text and OnRefresh,
// find them again through win::GetDlgItem. The symbol and expiry edits already exist in the base
// class and are only placed here; adding them to the grid makes the group box their parent.
void CLiquidityScheduleDlg::BuildTemplate() {
    using win::NamedItem;
    auto* contract = new QGroupBox(QStringLiteral("Contract Descriptor"), this);
    auto* fields = new QGridLayout(contract);
    const auto add = [&](int column, const char* label, QWidget* w) {
        fields->addWidget(new QLabel(QString::fromLatin1(label), contract), 0, column);
        fields->addWidget(w, 1, column);
    };
    add(0, "Market", NamedItem(new QComboBox(contract), ContractCtl::MarketType));
    add(1, "Instrument", NamedItem(new QComboBox(contract), ContractCtl::Instrument));
    add(2, "Symbol", &SymbolEdit());
    auto* series = NamedItem(new QLineEdit(contract), ContractCtl::Series);
    // The series field is created but left out of the grid, hidden and disabled, so its id exists
    // while the user can neither see nor reach it.
    series->hide();
    series->setEnabled(false);
    add(3, "Expiry Date", &ExpiryEdit());
    add(4, "Strike Price", NamedItem(new QLineEdit(contract), ContractCtl::Strike));
    add(5, "Option Type", NamedItem(new QComboBox(contract), ContractCtl::OptionType));
    auto* timeBox = new QGroupBox(this);
    auto* timeLayout = new QHBoxLayout(timeBox);
    m_pTime = NamedItem(new QLineEdit(timeBox), kIdTime);
    m_pTime->setReadOnly(true);
    timeLayout->addWidget(new QLabel(QStringLiteral("Time:"), timeBox));
    timeLayout->addWidget(m_pTime);
    auto* top = new QHBoxLayout;
    top->addWidget(contract, 1);
    top->addWidget(timeBox);

    const auto list = [this](int id) {
        auto* l = NamedItem(new QTreeWidget(this), id);
        l->setRootIsDecorated(false);
        l->setSelectionBehavior(QAbstractItemView::SelectRows);
        l->setColumnCount(3);
        l->setHeaderLabels({QStringLiteral("Price Ranges "), QStringLiteral("No Of Orders "),
                            QStringLiteral("Order Quantity")});
        const int widths[] = {220, 50, 60};
        // The fixed widths are lower bounds: a column whose header text needs more, say 80 pixels
        // against the 50 given, takes the header's size hint so that the caption is not cut.
        for (int c = 0; c < 3; ++c)
            l->setColumnWidth(c, std::max(widths[c], l->header()->sectionSizeHint(c)));
        l->headerItem()->setTextAlignment(1, Qt::AlignCenter);
        l->headerItem()->setTextAlignment(2, Qt::AlignCenter);
        l->setMinimumSize(350, 250);
        return l;
    };
    m_pBuy = list(kIdBuyList);
    m_pSell = list(kIdSellList);
    auto* lists = new QHBoxLayout;
    lists->addWidget(m_pBuy);
    lists->addWidget(m_pSell);

    m_pTotalBuy = NamedItem(new QLineEdit(this), kIdTotalBuy);
    m_pTotalSell = NamedItem(new QLineEdit(this), kIdTotalSell);
    m_pTotalBuy->setReadOnly(true);
    m_pTotalSell->setReadOnly(true);
    auto* totals = new QHBoxLayout;
    totals->addWidget(m_pTotalBuy);
    totals->addWidget(new QLabel(QStringLiteral("-: Total Buy"), this));
    totals->addStretch();
    totals->addWidget(new QLabel(QStringLiteral("Total Sell :-"), this));
    totals->addWidget(m_pTotalSell);

    m_pStatus = NamedItem(new QLabel(this), kIdStatus);
    auto* refresh = NamedItem(new QPushButton(QStringLiteral("&Refresh"), this), kIdRefresh);
    auto* save = NamedItem(new QPushButton(QStringLiteral("&Save"), this), kIdSave);
    auto* print = NamedItem(new QPushButton(QStringLiteral("&Print"), this), kIdPrint);
    auto* exit = NamedItem(new QPushButton(QStringLiteral("&Exit"), this), kIdExit);
    refresh->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pStatus, 1);
    for (QPushButton* b : {refresh, save, print, exit})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(lists, 1);
    layout->addLayout(totals);
    layout->addLayout(buttons);

    connect(refresh, &QPushButton::clicked, this, [this] { OnRefresh(); });
    connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(print, &QPushButton::clicked, this, [this] { OnPrint(); });
    connect(exit, &QPushButton::clicked, this, [this] { close(); });
}

// The combos must be filled before the instrument handler runs, since it works from the selected
// instrument. The handler runs a second time only when no current contract could be selected.
void CLiquidityScheduleDlg::OnInitDialog() {
    CContractSelDlg::OnInitDialog();
    SetContractFieldLimits();
    FillMarketTypeCombo(0, ContractFill::NormalMarket);
    FillInstrumentCombo(ContractFill::Futures | ContractFill::Options);
    FillOptionTypeCombo(0);
    OnSelChangeInstrument();
    if (!SelectCurrentContract()) OnSelChangeInstrument();
}

QString CLiquidityScheduleDlg::StatusText() const {
    return m_pStatus->text();
}

void CLiquidityScheduleDlg::SetStatus(const QString& text) {
    m_pStatus->setText(text);
}

// Reads an edit or a combo box by id, so report code need not know which kind of control holds a
// value. An unknown id or another kind of control gives an empty string.
QString CLiquidityScheduleDlg::Text(int id) const {
    if (const auto* edit = qobject_cast<const QLineEdit*>(win::GetDlgItem(this, id)))
        return edit->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(win::GetDlgItem(this, id)))
        return combo->currentText();
    return {};
}

void CLiquidityScheduleDlg::Fail(const QString& text, QWidget* focus) {
    QApplication::beep();
    if (focus) focus->setFocus();
    SetStatus(text);
}

// Checks in a fixed order and stops at the first failure, which Fail reports with the focus on the
// field concerned. The token and status are written only on success, so the caller's values stay
// as they were when it returns false.
bool CLiquidityScheduleDlg::Validate(int32_t* token, int16_t* status) {
    QWidget* instrument = Combo(ContractCtl::Instrument);
    const int type = GetInstrumentType();
    const short market = gApp.m_Sessions[kMarketCD].m_nMarketStatus[0];
    // Only market states 0, 1 and 4 let a request through; this comes first, so no field is
    // complained about while the market would refuse anyway.
    if (market != 0 && market != 1 && market != 4) {
        Fail(QStringLiteral("Market is not open for trading."), instrument);
        return false;
    }
    ContractCriteria c{};
    // The fields are cut to 6, 10, 11, 11 and 2 characters before being copied into the criteria.
    // The typed ones are trimmed first, so input of blanks alone counts as empty in the checks
    // below.
    SetFieldString(c.instrumentName, Combo(ContractCtl::Instrument)->currentText().left(6));
    SetFieldString(c.symbol, SymbolEdit().text().trimmed().left(10));
    SetFieldString(c.expiry, ExpiryEdit().text().trimmed().left(11));
    SetFieldString(c.strike, Edit(ContractCtl::Strike)->text().trimmed().left(11));
    SetFieldString(c.optionType, Combo(ContractCtl::OptionType)->currentText().left(2));
    if (c.symbol[0] == '\0') {
        Fail(QStringLiteral("Symbol input is required."), &SymbolEdit());
        return false;
    }
    if (c.expiry[0] == '\0') {
        Fail(QStringLiteral("Expiry Date input is required."), &ExpiryEdit());
        return false;
    }
    // A strike price is demanded only for instrument types from 1001 upwards; for lower types an
    // empty strike passes on to the lookup.
    if (type >= kLiquidityFirstOption && c.strike[0] == '\0') {
        Fail(QStringLiteral("Strike Price Input is Required"), Edit(ContractCtl::Strike));
        return false;
    }
    ContractKey key{};
    ContractRecord record{};
    // The order matters: the key is built first, then the database pointer is tested, and only
    // then is it used. A lookup result of 0 means the record was found.
    if (!CComInquiryWnd::LegKey(c, type, &key) || !gLocalDB ||
        gLocalDB->GetSecRecordByDescriptor(key, &record, kMarketCD) != 0) {
        Fail(QStringLiteral("Not a valid contract."), instrument);
        return false;
    }
    // Tokens up to and including 1000 are turned away; 1001 is the first one that can be
    // requested.
    if (record.token <= kLiquidityLastAsset) {
        Fail(QStringLiteral("Data not available"), instrument);
        return false;
    }
    if (record.marketTypes[0].status == kLiquiditySuspended) {
        Fail(QStringLiteral("Security/Contract is suspended in the normal market."), instrument);
        return false;
    }
    *token = record.token;
    *status = record.marketTypes[0].status;
    return true;
}

void CLiquidityScheduleDlg::OnRefresh() {
    // The old state is dropped before any check, so even a refresh that fails validation ends the
    // earlier wait and leaves Print and Save without data.
    m_bData = false;
    m_bWaiting = false;
    m_HostWait.Drop();
    // Instrument types up to 200 end here without a message, after the earlier data has already
    // been marked as gone.
    if (GetInstrumentType() <= kLiquidityLastCash) return;
    int32_t token = 0;
    int16_t status = 0;
    if (!Validate(&token, &status)) return;
    // Kept for TakeReply, which needs the token to look up the price decimals and the status to
    // decide on the ATO row. They must describe the contract asked for, even if the fields are
    // edited before the answer comes.
    m_nToken = token;
    m_nStatus = status;
    SetStatus(QString::fromLatin1(kSending));
    const QByteArray request = LiquiditySchedule::Request(token);
    const win::CMsgTarget* link = gHandler.GetInteractiveWindow(kMarketCD);
    if (!link || gHandler.PostDataMessage(link, Msg::SendRequest, 0, request.constData(),
                                          int(request.size())) == 0)
        SetStatus(QStringLiteral(" Liquidity Schedule Request could not be sent to host "));
    else {
        // The wait starts only once the post has succeeded; a request that could not be sent must
        // not later be reported as unanswered.
        m_bWaiting = true;
        m_HostWait.Sent(GetSafeHwnd(), kLiquidityReplyCode);
    }
    // Forces ReportLines to rebuild its text for the next reply; without this, Print and Save
    // would repeat the previous contract's report.
    m_Report.clear();
    if (QWidget* refresh = qobject_cast<QWidget*>(win::GetDlgItem(this, kIdRefresh)))
        refresh->setFocus();
}

win::LRESULT CLiquidityScheduleDlg::OnHostMessage(win::WPARAM wParam, win::LPARAM lParam) {
    const DepthKit::PooledBlock block(lParam);
    if (!block.Data()) return 1;
    // The message length travels in the high word of the 32-bit wParam, so it is at most 65535.
    // TakeReply depends on it for its bounds checks.
    const int length = int(win::HIWORD(static_cast<std::uint32_t>(wParam)));
    TakeReply(QByteArrayView(block.Data(), length));
    return 1;
}

void CLiquidityScheduleDlg::TakeReply(QByteArrayView message) {
    // Only the answer to the request sent last, once.
    if (!m_bWaiting || message.size() < qsizetype(sizeof(MessageHeader))) return;
    MessageHeader h{};
    std::memcpy(&h, message.data(), sizeof h);
    // A message with another code leaves the wait running, so unrelated host traffic cannot use up
    // the one answer expected.
    if (h.transCode != kLiquidityReplyCode) return;
    const LiquiditySchedule::Reply reply = LiquiditySchedule::Read(
        message, HostFormat::IsSet(), m_nStatus, gHandler.GetTokenDecimals(m_nToken));
    m_bWaiting = false;
    m_HostWait.Drop();
    // On a refused or unreadable answer the method returns before m_bData is set. OnRefresh
    // cleared that flag, so Print and Save keep answering that there is no data.
    if (reply.kind == LiquiditySchedule::Reply::Refused) {
        SetStatus(reply.errorCode == kLiquidityNotAvailableCode
                      ? QStringLiteral(
                            "Liquidity schedule not available for current  MKT/SECURITY status")
                      : QStringLiteral("Error Occured"));
        return;
    }
    if (reply.kind == LiquiditySchedule::Reply::Short) {
        SetStatus(QStringLiteral("Error Occured"));
        return;
    }
    SetStatus(QStringLiteral("\t"));
    m_Reply = reply;
    // With an ATO row all rows of a side are shown; otherwise only the ten ranges, as the
    // remaining row of each side was never filled.
    m_nRowsShown = reply.ato ? LiquiditySchedule::kRowsPerSide : kLiquidityRanges;
    m_pTime->setText(gApp.m_ExchangeClock.GetTimeText());
    FillLists();
    m_bData = true;
}

void CLiquidityScheduleDlg::FillLists() {
    m_pBuy->clear();
    m_pSell->clear();
    for (int side = 0; side < 2; ++side) {
        QTreeWidget* list = side == 0 ? m_pBuy : m_pSell;
        for (int i = 0; i < m_nRowsShown; ++i) {
            const LiquiditySchedule::Row& r =
                m_Reply.rows[size_t(side * LiquiditySchedule::kRowsPerSide + i)];
            // Column order is range, orders, quantity, to match the headers set in BuildTemplate,
            // although the wire record has the quantity before the orders.
            auto* item = new QTreeWidgetItem(
                list, {r.text, QString::number(r.orders), QString::number(r.quantity)});
            item->setTextAlignment(1, Qt::AlignCenter);
            item->setTextAlignment(2, Qt::AlignCenter);
        }
    }
    m_pTotalBuy->setText(QString::number(m_Reply.totalBuy));
    m_pTotalSell->setText(QString::number(m_Reply.totalSell));
}

// Builds the lines once and returns the cached copy until OnRefresh clears it, so printing and
// then saving gives the same text. The start and end captions are left to the callers because the
// two outputs frame the lines differently.
QStringList CLiquidityScheduleDlg::ReportLines() {
    if (!m_Report.isEmpty()) return m_Report;
    QStringList& l = m_Report;
    const QString tab = QStringLiteral("\t");
    l << QStringLiteral("Time:") + QString(5, QLatin1Char(' ')) + m_pTime->text() << QString()
      << QString();
    QString contract = QStringLiteral("Instrument:") + Text(ContractCtl::Instrument) + tab +
                       QStringLiteral("Symbol:") + SymbolEdit().text() + tab +
                       QStringLiteral("Expiry Date:") + ExpiryEdit().text() + tab;
    InstrumentName name{};
    SetFieldText(name.name, Text(ContractCtl::Instrument).toLatin1());
    InstrumentRecord info{};
    // The strike price and option type are added only when the database knows the instrument and
    // its id is 1001 or more. Without a database, or when the lookup fails, the line simply ends
    // after the expiry date.
    if (gLocalDB && gLocalDB->GetInstrumentInfo(name, &info) == 0 &&
        info.instrumentId >= kLiquidityFirstOption)
        contract += QStringLiteral("Strike Price:") + Text(ContractCtl::Strike) + tab +
                    QStringLiteral("Option Type:") + Text(ContractCtl::OptionType) + tab;
    l << contract << QString();
    l << QStringLiteral("Market:") + Text(ContractCtl::MarketType) << QString();
    l << QStringLiteral("Total Buy Quantity") + tab + QString::number(m_Reply.totalBuy)
      << QString();
    l << QStringLiteral("Total Sell Quantity") + tab + QString::number(m_Reply.totalSell)
      << QString() << QString() << QString() << QString();
    const QString b15(15, QLatin1Char(' ')), b10(10, QLatin1Char(' ')), b30(30, QLatin1Char(' '));
    for (int side = 0; side < 2; ++side) {
        l << b15 + QStringLiteral("Price Range ") + b15 +
                 (side == 0 ? QStringLiteral("No Of Buy Orders")
                            : QStringLiteral("No Of Sell Orders")) +
                 b10 +
                 (side == 0 ? QStringLiteral("Buy Quantity") : QStringLiteral("Sell Quantity"))
          << QString() << QString();
        // Uses the row count set with the reply, so the report lists exactly the rows that
        // FillLists put on the screen.
        for (int i = 0; i < m_nRowsShown; ++i) {
            const LiquiditySchedule::Row& r =
                m_Reply.rows[size_t(side * LiquiditySchedule::kRowsPerSide + i)];
            l << r.text + b15 + QString::number(r.orders) + b30 + QString::number(r.quantity);
        }
        if (side == 0) l << QString() << QString();
    }
    return l;
}

void CLiquidityScheduleDlg::OnPrint() {
    if (!m_bData) {
        SetStatus(QString::fromLatin1(kNoData));
        return;
    }
    SetStatus(QStringLiteral("Printing the data       "));
    // A copy, so the blank line put in front for the print view does not enter the cached report
    // that Save also uses.
    const QStringList lines = ReportLines();
    if (!ListReport::FillPrintView(QStringLiteral("Start Liquidity Schedule Report"),
                                   QStringLiteral("End Liquidity Schedule Report"),
                                   QStringList{QString()} + lines))
        return;
    ListReport::SendPrintCommand(false);
    SetStatus(QStringLiteral(" "));
}

void CLiquidityScheduleDlg::OnSave() {
    if (!m_bData) {
        SetStatus(QString::fromLatin1(kNoData));
        return;
    }
    const QString path =
        s_fnChooseSaveFile(this, ReportFile::ExportPath(QString::fromLatin1(kSaveName)));
    // Leaves the status and the data as they were, so the user can simply choose Save again.
    if (path.isEmpty()) return;
    SetStatus(QStringLiteral("Saving the data       "));
    QStringList lines{QStringLiteral("Start Liquidity Schedule Report"), QString(), QString()};
    lines << ReportLines() << QString() << QString() << QString()
          << QStringLiteral("End Liquidity Schedule Report");
    const QString failure = ReportFile::Write(path, lines);
    // An empty string from the writer means success; otherwise its text goes to the status line
    // and a message box is shown as well.
    if (!failure.isEmpty()) {
        SetStatus(failure);
        win::MessageBox(GetSafeHwnd(),
                        QStringLiteral("ERROR ! File Could not be opened for Saving Messages "),
                        QStringLiteral("Liquidity Schedule"), 0);
        return;
    }
    SetStatus(QStringLiteral("\t"));
}

// Registers the maker that creates this dialog for its command, so it has to run before the
// command is first used.
void InstallLiquiditySchedule() {
    CommandDialogs::SetMaker(CommandDialogs::Dialog::LiquiditySchedule,
                             CommandDialogs::DialogMaker<CLiquidityScheduleDlg>());
}
