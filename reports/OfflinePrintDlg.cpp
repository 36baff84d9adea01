/*
 * Runs the offline print dialog from its stored setting to the posted slips. The chosen kind
 * decides which numbers fill the From and To lists; Start reads the lists back as a numeric range,
 * fetches the matching records from gLocalDB and posts each one as raw bytes with a sub-code
 * naming its layout. Give-ups follow a path of their own, with narrowing lists, two print types
 * and their own result text. The hidden market buttons must be set before any settings or numbers
 * are loaded, since both depend on the market.
 */
#include "reports/OfflinePrintDlg.h"

#include "localdb/ExPlRecords.h"
#include "localdb/GiveUpRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/SpreadOrderRecords.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "printing/PrinterDC.h"
#include "printing/SlipPrinter.h"
#include "printing/SlipSettings.h"
#include "printing/ThreadHandlerWnd.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/CommandDialogs.h"
#include "shell/DialogParts.h"
#include "shell/LogonValues.h"
#include "shell/UserTypes.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr char kOfflinePrintCaption[] = "Offline Printing";
constexpr char kOfflinePrintSent[] = "%1 slips sent for printing";
constexpr char kOfflinePrintNoOrders[] = "No Orders or Trades found.";
constexpr char kOfflinePrintNoExercise[] = "No Excercise found.";
constexpr char kOfflinePrintNoGiveUps[] = "No Giveup Confirmation or Rejection found. ";
// The number lists of GetOrdTrdNumberList: orders, trades, spread orders.
constexpr int kOfflinePrintOrderNumbers = 1;
constexpr int kOfflinePrintTradeNumbers = 2;
constexpr int kOfflinePrintSpreadNumbers = -1;
// The give-up choice stays disabled when the currency-derivatives session has this member
// category.
constexpr int16_t kOfflinePrintMemberCategoryNoGiveUps = 1;

template <class W> W* OfflinePrintItem(QWidget* parent, const char* text, int id) {
    auto* item = new W(QLatin1String(text), parent);
    item->setObjectName(win::DialogItemName(id));
    return item;
}

QComboBox* OfflinePrintList(QWidget* parent, int id) {
    auto* list = new QComboBox(parent);
    list->setObjectName(win::DialogItemName(id));
    // Room for 18 characters keeps a list at a usable width even while it is empty.
    list->setMinimumContentsLength(18);
    return list;
}

// The leading numeric part of a text; 0 for none.
double OfflinePrintNumber(const QString& text) {
    // The bytes are held in a named variable because strtod reads through a pointer into them. A
    // text such as "E12" has no leading number and gives 0, which is why OnOK strips the letter
    // first.
    const QByteArray latin = text.trimmed().toLatin1();
    return std::strtod(latin.constData(), nullptr);
}

// Sends the record's memory as it stands, so R must be a plain structure without pointers or
// owning members, and the sub-code must be the one for that structure: the bytes carry no type of
// their own.
template <class R> void OfflinePrintSend(int subCode, const R& record) {
    CThreadHandlerWnd::PostStoredSlip(
        subCode, QByteArrayView(reinterpret_cast<const char*>(&record), sizeof record));
}

} // namespace

// The order matters: the controls are made first, then grouped, laid out and connected, then the
// market is checked, and LoadSettings comes last because it reads the market and fills the lists.
COfflinePrintDlg::COfflinePrintDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(win::DialogItemName(kIdTemplate));
    setWindowTitle(QStringLiteral("Offline Print"));
    // Closing deletes the dialog, so it must live on the heap and no pointer to it may be used
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    DialogParts::UseDialogFont(this);

    m_pCm = OfflinePrintItem<QRadioButton>(this, "CM", kIdCm);
    m_pCd = OfflinePrintItem<QRadioButton>(this, "CD", kIdCd);
    m_pOrder = OfflinePrintItem<QRadioButton>(this, "&Order", kIdOrder);
    m_pTrade = OfflinePrintItem<QRadioButton>(this, "&Trade", kIdTrade);
    m_pSpread = OfflinePrintItem<QRadioButton>(this, "S&pread/2L/3L", kIdSpread);
    m_pGiveUp = OfflinePrintItem<QRadioButton>(this, "&Give Up Trd", kIdGiveUp);
    m_pExercise = OfflinePrintItem<QRadioButton>(this, "&Exercise", kIdExercise);
    m_pOneLine = OfflinePrintItem<QRadioButton>(this, "One &Line", kIdOneLine);
    m_pTabular = OfflinePrintItem<QRadioButton>(this, "Ta&bular", kIdTabular);
    m_pConfirmation = OfflinePrintItem<QCheckBox>(this, "&Confirmation", kIdConfirmation);
    m_pCancellation = OfflinePrintItem<QCheckBox>(this, "C&ancellation", kIdCancellation);
    m_pModification = OfflinePrintItem<QCheckBox>(this, "&Modification", kIdModification);
    m_pRejection = OfflinePrintItem<QCheckBox>(this, "&Rejection", kIdRejection);
    m_pFrom = OfflinePrintList(this, kIdFrom);
    m_pTo = OfflinePrintList(this, kIdTo);
    m_pStart = OfflinePrintItem<QPushButton>(this, "&Start", kIdStart);
    m_pStart->setDefault(true);
    auto* exit = OfflinePrintItem<QPushButton>(this, "E&xit", kIdExit);
    m_pResult = new QLabel(this);
    m_pResult->setObjectName(win::DialogItemName(kIdResult));

    // The market follows the current market; the dealer never changes it.
    auto* markets = new QButtonGroup(this);
    markets->addButton(m_pCm);
    markets->addButton(m_pCd);
    m_pCm->hide();
    m_pCd->hide();
    // Market, kind and slip format each have their own button group, so checking a button in one
    // group never clears a choice in another.
    auto* kinds = new QButtonGroup(this);
    for (QRadioButton* kind : {m_pOrder, m_pTrade, m_pSpread, m_pGiveUp, m_pExercise})
        kinds->addButton(kind);
    // Exercise requests are printed only when a stored setting chooses them.
    m_pExercise->hide();

    auto* selection = new QGroupBox(QStringLiteral("Order / Trade Selection"), this);
    auto* selectionLayout = new QVBoxLayout(selection);
    for (QRadioButton* kind : {m_pOrder, m_pTrade, m_pSpread, m_pGiveUp, m_pExercise})
        selectionLayout->addWidget(kind);
    auto* format = new QGroupBox(QStringLiteral("Slip Format"), this);
    auto* formatLayout = new QVBoxLayout(format);
    formatLayout->addWidget(m_pOneLine);
    formatLayout->addWidget(m_pTabular);
    formatLayout->addStretch();
    auto* forms = new QButtonGroup(this);
    forms->addButton(m_pOneLine);
    forms->addButton(m_pTabular);
    auto* types = new QGroupBox(QStringLiteral("Print Type"), this);
    auto* typesLayout = new QVBoxLayout(types);
    for (QCheckBox* type : {m_pConfirmation, m_pCancellation, m_pModification, m_pRejection})
        typesLayout->addWidget(type);

    auto* groups = new QHBoxLayout;
    groups->addWidget(selection);
    groups->addWidget(format);
    groups->addWidget(types);

    auto* range = new QGridLayout;
    auto* fromLabel = new QLabel(QStringLiteral("&From Number:"), this);
    fromLabel->setBuddy(m_pFrom);
    auto* toLabel = new QLabel(QStringLiteral("To &Number:"), this);
    toLabel->setBuddy(m_pTo);
    range->addWidget(fromLabel, 0, 0);
    range->addWidget(m_pFrom, 0, 1);
    range->addWidget(toLabel, 0, 2);
    range->addWidget(m_pTo, 0, 3);
    range->setColumnStretch(1, 1);
    range->setColumnStretch(3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pResult, 1);
    buttons->addWidget(m_pStart);
    buttons->addWidget(exit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pCm);
    layout->addWidget(m_pCd);
    layout->addLayout(groups);
    layout->addLayout(range);
    layout->addLayout(buttons);
    // Holds the dialog at the layout's size hint, so it cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_pStart, &QPushButton::clicked, this, &COfflinePrintDlg::OnOK);
    connect(exit, &QPushButton::clicked, this, &QDialog::close);
    const std::pair<QRadioButton*, Kind> kindRadios[] = {
        {m_pOrder, kOrders},   {m_pTrade, kTrades},       {m_pSpread, kSpreads},
        {m_pGiveUp, kGiveUps}, {m_pExercise, kExercises},
    };
    // The clicked signal comes from the dealer's click and not from setChecked. LoadSettings can
    // therefore check a button without running OnKindChosen, and has to fill the lists itself. The
    // kind is captured by value because the array is gone once the constructor returns.
    for (const auto& choice : kindRadios) {
        const Kind kind = choice.second;
        connect(choice.first, &QRadioButton::clicked, this, [this, kind] { OnKindChosen(kind); });
    }
    for (QCheckBox* type : {m_pConfirmation, m_pCancellation, m_pModification, m_pRejection})
        connect(type, &QCheckBox::clicked, this, &COfflinePrintDlg::OnPrintTypeToggled);
    // The activated signal is sent for a choice made by the user, not for setCurrentIndex. Only
    // give-ups narrow the other list; for the other kinds both lists keep the full set of numbers.
    connect(m_pFrom, &QComboBox::activated, this, [this] {
        if (m_pGiveUp->isChecked()) OnGiveUpRangeChange(true);
    });
    connect(m_pTo, &QComboBox::activated, this, [this] {
        if (m_pGiveUp->isChecked()) OnGiveUpRangeChange(false);
    });

    // Opening: the markets logged on, the current one checked; spread orders and exercise
    // requests only on the currency-derivatives market; give-ups only for a member category
    // that has them.
    const bool cdOn = gApp.m_Sessions[kMarketCD].m_bLoggedOn != 0;
    m_pCd->setEnabled(cdOn);
    m_pCm->setEnabled(gApp.m_Sessions[kMarketCM].m_bLoggedOn != 0);
    const bool cd = gApp.m_nCurrentMarket != kMarketCM;
    m_pSpread->setEnabled(cd);
    m_pExercise->setEnabled(cd);
    (cd ? m_pCd : m_pCm)->setChecked(true);
    m_pGiveUp->setEnabled(cdOn && gApp.m_Sessions[kMarketCD].m_nMemberCategory !=
                                      kOfflinePrintMemberCategoryNoGiveUps);
    LoadSettings();
}

// Reads the hidden buttons, not the application's current market, so an open dialog stays with the
// market it was opened for.
int COfflinePrintDlg::Market() const {
    return m_pCm->isChecked() ? kMarketCM : kMarketCD;
}

// With no kind checked the answer is kNone: OnOK then sends nothing, and SaveSettings writes an
// empty first field, which LoadSettings takes as orders.
COfflinePrintDlg::Kind COfflinePrintDlg::ChosenKind() const {
    if (m_pOrder->isChecked()) return kOrders;
    if (m_pTrade->isChecked()) return kTrades;
    if (m_pSpread->isChecked()) return kSpreads;
    if (m_pGiveUp->isChecked()) return kGiveUps;
    if (m_pExercise->isChecked()) return kExercises;
    return kNone;
}

// The setting is six fields joined by '|': kind, format, confirmation, modification, cancellation,
// rejection. For example "1|0|1|0|1|1" selects trades, one line, and every print type but
// modification. Each market has its own value.
void COfflinePrintDlg::LoadSettings() {
    CAppSettings settings;
    QString value;
    settings.ReadUserValue(QLatin1String(LogonValues::kOfflinePrint), value, Market());
    if (value.isEmpty()) {
        m_pOrder->setChecked(true);
        m_pOneLine->setChecked(true);
        for (QCheckBox* type : {m_pConfirmation, m_pCancellation, m_pModification, m_pRejection})
            type->setChecked(true);
        FillNumberLists(kOrders);
        return;
    }
    const QStringList fields = value.split(QLatin1Char('|'));
    // A short setting yields empty texts for its missing fields, which select orders, the tabular
    // format and a checked print type.
    const auto field = [&](int i) { return i < fields.size() ? fields[i] : QString(); };
    // Kinds 2 to 4 are accepted just for the currency-derivatives market; any other first field
    // falls back to orders.
    Kind kind = kOrders;
    const bool cd = Market() == kMarketCD;
    const QString first = field(0);
    if (first == QLatin1String("1"))
        kind = kTrades;
    else if (cd && first == QLatin1String("2"))
        kind = kSpreads;
    else if (cd && first == QLatin1String("3"))
        kind = kGiveUps;
    else if (cd && first == QLatin1String("4"))
        kind = kExercises;
    // Indexed by Kind, so the buttons must stay in the enum's order. The value kNone has no entry
    // and cannot arise here, because kind starts as orders and is only changed to another real
    // kind.
    QRadioButton* const radios[] = {m_pOrder, m_pTrade, m_pSpread, m_pGiveUp, m_pExercise};
    radios[kind]->setChecked(true);
    (field(1) == QLatin1String("0") ? m_pOneLine : m_pTabular)->setChecked(true);
    m_pConfirmation->setChecked(field(2) != QLatin1String("0"));
    m_pModification->setChecked(field(3) != QLatin1String("0"));
    m_pCancellation->setChecked(field(4) != QLatin1String("0"));
    m_pRejection->setChecked(field(5) != QLatin1String("0"));
    if (kind == kGiveUps) {
        SetConfirmationLabel("Approve");
        m_pCancellation->setEnabled(false);
        m_pModification->setEnabled(false);
        FillGiveUpNumbers();
    } else {
        FillNumberLists(kind);
    }
}

// Writes the kind as its enum number, so reordering the enum would change the meaning of settings
// already stored. OnOK calls this after sending; leaving by Exit or being stopped by one of its
// checks keeps the old setting.
void COfflinePrintDlg::SaveSettings() {
    const Kind kind = ChosenKind();
    const auto flag = [](QCheckBox* box) {
        return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    };
    // Modification comes before cancellation here, unlike on the screen, and must match the
    // positions LoadSettings reads.
    const QStringList fields{
        kind == kNone ? QString() : QString::number(int(kind)),
        m_pOneLine->isChecked() ? QStringLiteral("0") : QStringLiteral("1"),
        flag(m_pConfirmation),
        flag(m_pModification),
        flag(m_pCancellation),
        flag(m_pRejection),
    };
    CAppSettings settings;
    settings.WriteUserValue(QLatin1String(LogonValues::kOfflinePrint),
                            fields.join(QLatin1Char('|')), Market());
}

// The other kinds need no reset here, because FillNumberLists restores the Confirmation label and
// enables the two boxes that give-ups disable.
void COfflinePrintDlg::OnKindChosen(Kind kind) {
    if (kind != kGiveUps) {
        FillNumberLists(kind);
        return;
    }
    SetConfirmationLabel("&Approve");
    m_pRejection->setChecked(true);
    m_pRejection->setEnabled(true);
    // Disabling leaves the check marks as they were, so a choice made for orders survives a visit
    // to give-ups. OnOK has to allow for a box that is checked but disabled.
    m_pCancellation->setEnabled(false);
    m_pModification->setEnabled(false);
    FillGiveUpNumbers();
}

// A box just checked is enough to allow Start. After an uncheck the four boxes are looked at
// together, so clearing the last one disables Start.
void COfflinePrintDlg::OnPrintTypeToggled(bool checked) {
    if (checked) {
        m_pStart->setEnabled(true);
        return;
    }
    m_pStart->setEnabled(m_pConfirmation->isChecked() || m_pCancellation->isChecked() ||
                         m_pModification->isChecked() || m_pRejection->isChecked());
}

void COfflinePrintDlg::SetConfirmationLabel(const char* text) {
    m_pConfirmation->setText(QLatin1String(text));
}

// Serves every kind but give-ups: it resets what the give-up choice changed, then rebuilds both
// lists from the database with the same numbers.
void COfflinePrintDlg::FillNumberLists(Kind kind) {
    m_bFilling = true;
    SetConfirmationLabel("&Confirmation");
    m_pCancellation->setEnabled(true);
    m_pModification->setEnabled(true);
    m_pFrom->clear();
    m_pTo->clear();
    const int16_t slot = int16_t(Market());
    std::vector<double> numbers;
    QStringList texts;
    if (gLocalDB) {
        switch (kind) {
        case kOrders:
        case kTrades: {
            const int type =
                kind == kOrders ? kOfflinePrintOrderNumbers : kOfflinePrintTradeNumbers;
            // Ordinary and auction numbers share one vector, and the sort orders them as a whole,
            // so the first and last entries are the lowest and highest.
            gLocalDB->GetOrdTrdNumberList(numbers, type, slot);
            gLocalDB->GetAuctionOrdTrdNumberList(numbers, type, slot);
            std::sort(numbers.begin(), numbers.end());
            break;
        }
        case kSpreads:
            gLocalDB->GetOrdTrdNumberList(numbers, kOfflinePrintSpreadNumbers, slot);
            break;
        case kExercises:
            gLocalDB->GetAllExPlNum(numbers, int16_t(kMarketCD));
            break;
        // No numbers are read for these, which leaves both lists empty and Start disabled.
        case kGiveUps:
        case kNone:
            break;
        }
    }
    // Plain QString::number on a double keeps six significant digits, so 1200000012 would show as
    // "1.2e+09"; the integer cast and "%.0f" both print every digit. Exercise numbers get a letter
    // in front, 12 showing as "E12", which OnOK removes again.
    for (const double number : numbers) {
        if (kind == kTrades)
            texts << QString::number(qint64(number));
        else if (kind == kExercises)
            texts << QString::asprintf("E%.0f", number);
        else
            texts << QString::asprintf("%.0f", number);
    }
    m_pFrom->addItems(texts);
    m_pTo->addItems(texts);
    // The full range is selected at first, lowest position to last. For an empty list both indexes
    // come out as -1, which is no selection.
    m_pFrom->setCurrentIndex(texts.isEmpty() ? -1 : 0);
    m_pTo->setCurrentIndex(int(texts.size()) - 1);
    m_pStart->setEnabled(!texts.isEmpty());
    m_bFilling = false;
}

// Reads the database afresh on each call, so a refill picks up give-ups that have stopped being
// pending since the last one. The numbers keep the order in which the records were returned, and
// repeats are kept.
std::vector<int32_t> COfflinePrintDlg::GiveUpNumbers() const {
    std::vector<GiveUpRecord> records;
    if (gLocalDB) gLocalDB->GetMultipleGvUpInfo(int16_t(kMarketCD), records);
    std::vector<int32_t> numbers;
    for (const GiveUpRecord& r : records)
        if (r.status != kGiveUpPending) numbers.push_back(r.tradeNumber);
    return numbers;
}

void COfflinePrintDlg::FillGiveUpNumbers() {
    m_bFilling = true;
    m_pFrom->clear();
    m_pTo->clear();
    const std::vector<int32_t> numbers = GiveUpNumbers();
    for (const int32_t number : numbers) {
        m_pFrom->addItem(QString::number(number));
        m_pTo->addItem(QString::number(number));
    }
    if (!numbers.empty()) m_pStart->setEnabled(true);
    // As in FillNumberLists, the first and last entries make the full range, and -1 selects
    // nothing.
    m_pFrom->setCurrentIndex(numbers.empty() ? -1 : 0);
    m_pTo->setCurrentIndex(int(numbers.size()) - 1);
    m_bFilling = false;
}

// Narrows the list that was not touched, so the range cannot be picked upside down. With 5, 8 and
// 12 stored, choosing From 8 leaves 8 and 12 in To; choosing To 8 leaves 5 and 8 in From. The
// numbers are read again from the database, not taken from the lists, so entries dropped by an
// earlier choice can return.
void COfflinePrintDlg::OnGiveUpRangeChange(bool fromChanged) {
    if (m_bFilling) return;
    m_strFrom = m_pFrom->currentText();
    m_strTo = m_pTo->currentText();
    const std::vector<int32_t> numbers = GiveUpNumbers();
    m_bFilling = true;
    if (fromChanged) {
        // A double holds every int32_t exactly, so the comparisons below are exact at the ends of
        // the range.
        const double from = OfflinePrintNumber(m_strFrom);
        m_pTo->clear();
        for (const int32_t number : numbers)
            if (number >= from) m_pTo->addItem(QString::number(number));
        // A new From resets To to the same number, making a range of one that the dealer can then
        // widen.
        m_pTo->setCurrentIndex(m_pTo->findText(m_strFrom));
    } else {
        const double to = OfflinePrintNumber(m_strTo);
        m_pFrom->clear();
        for (const int32_t number : numbers)
            if (number <= to) m_pFrom->addItem(QString::number(number));
        // The earlier From is looked up again by its text, because clearing the list lost the
        // selection.
        m_pFrom->setCurrentIndex(m_pFrom->findText(m_strFrom));
    }
    m_bFilling = false;
}

// The focus is moved after the message box call, so it ends on the control that needs attention.
void COfflinePrintDlg::Warn(const char* text, QWidget* focus) {
    win::MessageBox(GetSafeHwnd(), QLatin1String(text), QLatin1String(kOfflinePrintCaption),
                    win::MB_OK | win::MB_ICONWARNING);
    focus->setFocus();
}

// Goes through the records once per status, so approved slips are posted before rejected ones
// whatever their numbers. With 5 rejected, 6 approved and 7 rejected, a range of 5 to 6 with both
// types sends 6, then 5, and returns 2. Both ends of the range are included.
int COfflinePrintDlg::PrintGiveUpSlips(bool approve, bool reject, int32_t from, int32_t to) {
    std::vector<GiveUpRecord> records;
    if (gLocalDB) gLocalDB->GetMultipleGvUpInfo(int16_t(kMarketCD), records);
    int sent = 0;
    for (const char status : {'A', 'R'}) {
        if ((status == 'A' && !approve) || (status == 'R' && !reject)) continue;
        for (const GiveUpRecord& r : records) {
            if (r.status != status || r.tradeNumber < from || r.tradeNumber > to) continue;
            OfflinePrintSend(CSlipPrinter::kSubStoredGiveUp, r);
            ++sent;
        }
    }
    // The count is of requests posted, not of slips that have left the printer.
    m_pResult->setText(sent ? QString::fromLatin1(kOfflinePrintSent).arg(sent)
                            : QString::fromLatin1(kOfflinePrintNoGiveUps));
    return sent;
}

// Tests come first, in the order print type, number range, printer; each one that fails returns
// before any record is read or posted. After that the records are fetched and posted, the result
// is shown and the choices are saved.
void COfflinePrintDlg::OnOK() {
    const bool confirmation = m_pConfirmation->isChecked();
    const bool modification = m_pModification->isChecked();
    const bool cancellation = m_pCancellation->isChecked();
    const bool rejection = m_pRejection->isChecked();
    // Needed although unchecking the last box disables Start: choosing another kind refills the
    // lists, and that enables Start again with no box checked.
    if (!confirmation && !modification && !cancellation && !rejection) {
        Warn("Please select a print type", m_pConfirmation);
        return;
    }
    const Kind kind = ChosenKind();
    // Cancellation or modification may still be checked from another kind though disabled, and
    // would pass the test above without selecting any give-up.
    if (kind == kGiveUps && !confirmation && !rejection) {
        Warn("Must select atleast one print type", m_pConfirmation);
        return;
    }
    // The format is handed over before any slip is posted, and also when a later test stops the
    // printing.
    SlipSettings::ApplyOfflineTabular(m_pTabular->isChecked());
    m_strFrom = m_pFrom->currentText();
    m_strTo = m_pTo->currentText();
    QString fromText = m_strFrom;
    QString toText = m_strTo;
    // Without this "E12" would be read as 0 instead of 12.
    if (kind == kExercises) {
        fromText.remove(QLatin1Char('E'));
        toText.remove(QLatin1Char('E'));
    }
    const double from = OfflinePrintNumber(fromText);
    const double to = OfflinePrintNumber(toText);
    // Equal ends are accepted and print a single number.
    if (to < from) {
        Warn("Please select the number range.", m_pFrom);
        return;
    }

    // Slips the printer cannot take are not sent: the failure is told once, here, with what
    // to mend, and the result line says so instead of slips sent.
    const QString problem = CSlipPrinter::StateText(CPrinterDC::State(m_pTabular->isChecked()));
    if (!problem.isEmpty()) {
        const QString error = StringTable::LoadString(IDS_CANNOT_START_PRINT_JOB);
        m_pResult->setText(error);
        win::MessageBox(GetSafeHwnd(),
                        error + QStringLiteral(".\n") + problem +
                            QStringLiteral(" Then Start again."),
                        QStringLiteral("ZOVA-CDS"), win::MB_OK | win::MB_ICONWARNING);
        return;
    }

    // Override cursors are stacked, so this needs the matching restore at the end; a return added
    // in between would leave the wait cursor showing.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int16_t slot = int16_t(Market());
    const bool cm = Market() == kMarketCM;
    int sent = 0;
    QString result;
    switch (kind) {
    case kOrders:
    case kTrades: {
        const bool orders = kind == kOrders;
        const int type = orders ? kOfflinePrintOrderNumbers : kOfflinePrintTradeNumbers;
        std::vector<OrderTradeRecord> records;
        if (gLocalDB) {
            // The four flags go in the order confirmation, modification, cancellation, rejection.
            // They are all bool, so the compiler would not notice two being swapped. The auction
            // call works on the same vector, and one loop then sends its contents.
            gLocalDB->GetOrdTrdForOfflinePrint(records, confirmation, modification, cancellation,
                                               rejection, type, slot, from, to);
            gLocalDB->GetAuctionOrdTrdForOfflinePrint(
                records, confirmation, modification, cancellation, rejection, type, slot, from, to);
        }
        // All four cases send the same OrderTradeRecord, so the sub-code alone tells the receiver
        // the market and whether it is an order or a trade.
        const int subCode =
            orders ? (cm ? CSlipPrinter::kSubStoredCmOrder : CSlipPrinter::kSubStoredDerivOrder)
                   : (cm ? CSlipPrinter::kSubStoredCmTrade : CSlipPrinter::kSubStoredDerivTrade);
        for (const OrderTradeRecord& r : records)
            OfflinePrintSend(subCode, r);
        sent = int(records.size());
        // Shown only if nothing was sent; otherwise the count replaces it.
        result = QString::fromLatin1(kOfflinePrintNoOrders);
        break;
    }
    case kSpreads: {
        std::vector<SpdOrderRecord> records;
        if (gLocalDB)
            gLocalDB->ReadOfflnPrintSpdOrder(records, confirmation, modification, cancellation,
                                             rejection, slot, from, to);
        for (const SpdOrderRecord& r : records)
            OfflinePrintSend(CSlipPrinter::kSubStoredSpreadOrder, r);
        sent = int(records.size());
        result = QString::fromLatin1(kOfflinePrintNoOrders);
        break;
    }
    case kExercises: {
        // The flags become 1 or 0 by position: confirmation and cancellation without modification
        // give {1, 0, 1}. Rejection is not passed for exercise requests.
        const int printTypes[3] = {confirmation, modification, cancellation};
        std::vector<ExPlRecord> records;
        if (gLocalDB) gLocalDB->ReadOfflnPrintExPl(records, printTypes, slot, from, to);
        for (const ExPlRecord& r : records)
            OfflinePrintSend(CSlipPrinter::kSubStoredExercise, r);
        sent = int(records.size());
        result = QString::fromLatin1(kOfflinePrintNoExercise);
        break;
    }
    case kGiveUps:
        // The list texts were made from int32_t numbers, so converting the ends back loses
        // nothing.
        PrintGiveUpSlips(confirmation, rejection, int32_t(from), int32_t(to));
        break;
    case kNone:
        result = QString::fromLatin1(kOfflinePrintNoOrders);
        break;
    }
    // PrintGiveUpSlips has already written the result line, and result is empty for that kind.
    if (kind != kGiveUps)
        m_pResult->setText(sent ? QString::fromLatin1(kOfflinePrintSent).arg(sent) : result);
    SaveSettings();
    QApplication::restoreOverrideCursor();
}

void InstallOfflinePrintDlg() {
    CommandDialogs::SetMaker(CommandDialogs::Dialog::OfflinePrint,
                             CommandDialogs::DialogMaker<COfflinePrintDlg>());
}
