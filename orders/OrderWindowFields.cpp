// The order window's field sets: the fresh entry form, the reset of one field, the value-list
// fillers with the filters of the logged-on market, the fields each instrument kind and each
// book type shows, and the handlers of the list choices.

#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "localdb/LocalDB.h"
#include "orders/OrderLauncher.h"
#include "orders/OrderSession.h"
#include "orders/OrderWindow.h"
#include "orders/PresetCodes.h"
#include "orders/PresetText.h"
#include "platform/win/MessageBox.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/HiddenComboBox.h"

#include <initializer_list>
#include <span>
#include <vector>

namespace {

using StringTable::LoadString;

// Placeholders that name their field.
const QString kOrderWindowFieldsSymbolText = QStringLiteral("SYMBOL");
// Serves two fields, the contract's expiry and the good-till date.
const QString kOrderWindowFieldsExpiryText = QStringLiteral("DDMMMYYYY");
const QString kOrderWindowFieldsStrikeText = QStringLiteral("STRIKE");
// Three characters, the same as kPriceWholeLimit, and the decimals below have the seven of
// kPriceDecimalsLimit, so SetText does not have to raise either limit to show them.
const QString kPriceWholeText = QStringLiteral("000");
const QString kPriceDecimalsText = QStringLiteral("0000000");
const QString kYieldText = QStringLiteral("YIELD");
const QString kDaysText = QStringLiteral("DAYS");
const QString kAuctionNumberText = QStringLiteral("AU NO");
const QString kDisclosedText = QStringLiteral("DISCLOSED");
const QString kCounterPartyText = QStringLiteral("CPID");
const QString kAuctionValueText = QStringLiteral("1");
const QString kAuctionTime1Text = QStringLiteral("00:00");
const QString kMinimumFillText = QStringLiteral("MF QTY");
const QString kAuctionTime2Text = QStringLiteral("HH:MM");
const QString kAccountText = QStringLiteral("ACCOUNT");
const QString kParticipantText = QStringLiteral("PARTICIPANT");
const QString kRemarksText = QStringLiteral("REMARKS");
const QString kOrderTypePlainText = QStringLiteral("OTYPE");
const QString kOrderTypeColText = QStringLiteral("COL");
const QString kAllOptionsText = QStringLiteral("OP");
const QString kFuturesText = QStringLiteral("FUTCUR");
// The instrument an auction is entered for. OnBookTypeChanged also uses it as a mark: while it
// shows, the instrument was put there for an auction and is not saved as the user's contract.
const QString kUnderlyingText = QStringLiteral("UNDIRD");
const QString kEquityText = QStringLiteral("EQUITY");
const QString kAuctionSeries = QStringLiteral("GS");
const QString kSeriesPlaceholderText = QStringLiteral("SE");
// The first entry is the mode FillPriceModeList starts with.
const QString kPriceModesText[] = {QStringLiteral("QP"), QStringLiteral("YD"),
                                   QStringLiteral("VP")};

// The placeholder that names a field of the order window while nothing is typed in it; null for
// a field without one (the quantity's is the default quantity's, or its string-table text).
const QString* OrderWindowPlaceholder(int field) {
    // One table serves both ResetField, which writes the placeholder, and IsPlaceholderOf, which
    // recognises it, so the two cannot disagree about a field.
    static const struct {
        int field;
        const QString* text;
    } kPlaceholders[] = {
        {COrderWindow::kSymbol, &kOrderWindowFieldsSymbolText},
        {COrderWindow::kExpiry, &kOrderWindowFieldsExpiryText},
        {COrderWindow::kStrike, &kOrderWindowFieldsStrikeText},
        {COrderWindow::kPriceDecimals, &kPriceDecimalsText},
        {COrderWindow::kPriceWhole, &kPriceWholeText},
        {COrderWindow::kYield, &kYieldText},
        {COrderWindow::kGoodTillDate, &kOrderWindowFieldsExpiryText},
        {COrderWindow::kGoodForDays, &kDaysText},
        {COrderWindow::kAuctionNumber, &kAuctionNumberText},
        {COrderWindow::kDisclosed, &kDisclosedText},
        {COrderWindow::kTriggerDecimals, &kPriceDecimalsText},
        {COrderWindow::kTriggerWhole, &kPriceWholeText},
        {COrderWindow::kCounterParty, &kCounterPartyText},
        {COrderWindow::kAuctionValue, &kAuctionValueText},
        {COrderWindow::kAuctionTime1, &kAuctionTime1Text},
        {COrderWindow::kMinimumFill, &kMinimumFillText},
        {COrderWindow::kAuctionTime2, &kAuctionTime2Text},
        {COrderWindow::kAccount, &kAccountText},
        {COrderWindow::kParticipant, &kParticipantText},
        {COrderWindow::kRemarks, &kRemarksText},
    };
    for (const auto& p : kPlaceholders)
        if (p.field == field) return p.text;
    return nullptr;
}

// The security lists of the main frame: cash and underlying symbols, derivative symbols.
constexpr int kCashSymbols = 0;
// Both constants index gApp.m_pSecurityList, which supplies the symbol field's auto-completion.
constexpr int kDerivativeSymbols = 1;
constexpr int kOrderWindowFieldsRemarksLimit = 24;
constexpr int kPriceWholeLimit = 3;
constexpr int kPriceDecimalsLimit = 7;

// The value tables of the lists, in table order; an item's number is its place from 1.
constexpr std::uint16_t kBookTypes[] = {IDS_BOOK_RL, IDS_BOOK_ST,      IDS_BOOK_OL,
                                        IDS_BOOK_RD, IDS_BOOK_AU,      IDS_BOOK_SL,
                                        IDS_BOOK_NT, IDS_BOOK_LIST_MT, IDS_BOOK_ALL};
constexpr std::uint16_t kOptionTypes[] = {IDS_OPT_CA, IDS_OPT_PA, IDS_OPT_CE, IDS_OPT_PE};
// The order fixes the item numbers, since FillDurationList uses the place plus 1. Inserting an
// entry in the middle would renumber those behind it.
constexpr std::uint16_t kDurations[] = {IDS_DURATION_DAY, IDS_DURATION_IOC, IDS_DURATION_GTDT,
                                        IDS_DURATION_GTD, IDS_DURATION_GTC, IDS_DURATION_BOC};
constexpr std::uint16_t kOrderWindowFieldsAuctionValues[] = {IDS_AUCTION_VALUE_1, IDS_AUCTION_VALUE_7};

// Book-type codes of a stored order.
struct BookCode {
    int code;
    std::uint16_t text;
};
// These codes are not the places in kBookTypes: code 3 is SL, which stands sixth there and so gets
// item number 6. Codes 8 and 9 have no entry.
constexpr BookCode kBookCodes[] = {{1, IDS_BOOK_RL}, {2, IDS_BOOK_ST},      {3, IDS_BOOK_SL},
                                   {4, IDS_BOOK_NT}, {5, IDS_BOOK_OL},      {6, IDS_BOOK_RD},
                                   {7, IDS_BOOK_AU}, {10, IDS_BOOK_LIST_MT}};

// Returns 0 for a code not in the table; FillBookTypeList takes that as no known book.
std::uint16_t BookTextOfCode(int code) {
    for (const BookCode& b : kBookCodes)
        if (b.code == code) return b.text;
    return 0;
}

bool CdLoggedOn() {
    return OrderSession::IsLoggedOn(kMarketCD);
}

template <std::size_t N> QString Fetched(const char (&field)[N]) {
    return QString::fromLatin1(FieldText(field));
}

} // namespace

// --- small field operations ---

void COrderWindow::SetText(int field, const QString& text) {
    CGEdit* edit = Field(field);
    if (!edit) return;
    // A text the window puts in is shown whole, as a placeholder longer than the field's
    // typing limit ("AU NO", "DAYS") must be.
    if (text.size() > edit->maxLength()) edit->setMaxLength(int(text.size()));
    // A limit raised above stays raised until LimitText sets it again, so a typing limit that
    // differs from the placeholder's length has to be considered together with the text.
    edit->setText(text);
}

void COrderWindow::ShowField(int field, bool shown) {
    if (CGEdit* edit = Field(field)) edit->setVisible(shown);
}

void COrderWindow::EnableField(int field, bool enabled) {
    if (CGEdit* edit = Field(field)) edit->setEnabled(enabled);
}

// Show, ShowDisabled and Clear each set text, enabled state and visibility together, so the result
// does not depend on what an earlier book or instrument left in the field.
void COrderWindow::Show(int field, const QString& text) {
    SetText(field, text);
    EnableField(field, true);
    ShowField(field, true);
}

void COrderWindow::ShowDisabled(int field, const QString& text) {
    SetText(field, text);
    EnableField(field, false);
    ShowField(field, true);
}

// Besides being hidden, the field is emptied and disabled, so a value typed for another book does
// not linger in it.
void COrderWindow::Clear(int field) {
    SetText(field, QString());
    EnableField(field, false);
    ShowField(field, false);
}

void COrderWindow::ShowLabel(int label, bool shown) {
    if (CGLabel* l = GetLabel(label)) l->setVisible(shown);
}

void COrderWindow::SetLabelText(int label, const QString& text) {
    if (CGLabel* l = GetLabel(label)) l->setText(text);
}

void COrderWindow::Select(int field, const QString& text) {
    SelectEditItem(field, text, 0, 1);
}

void COrderWindow::SelectId(int field, std::uint16_t stringId) {
    Select(field, LoadString(stringId));
}

// The old limit is reset before the new one is set. A later SetText with a longer text raises the
// limit again.
void COrderWindow::LimitText(int field, int limit) {
    if (CGEdit* edit = Field(field)) {
        edit->ResetTextLimit();
        edit->SetLimitText(limit);
    }
}

// True for a fetched order that is being modified; details fetched for a cancellation do not
// count.
bool COrderWindow::DetailsShown() const {
    return m_pFetchedDetails && m_nLastDetailsCode == kModificationDetails;
}

// Chooses between a fetched value and the placeholder. The fetched text is used when modification
// details are present, or cancellation details if alsoCancellation is set; a null or empty value
// gives the placeholder. For example, a disclosed quantity fetched for a cancellation is not
// shown, because its callers pass false.
QString COrderWindow::FetchedOr(const char* fetched, const QString& placeholder,
                                bool alsoCancellation) const {
    const bool shown =
        m_pFetchedDetails && (m_nLastDetailsCode == kModificationDetails ||
                              (alsoCancellation && m_nLastDetailsCode == kCancellationDetails));
    if (shown && fetched && *fetched) return QString::fromLatin1(fetched);
    return placeholder;
}

// Choices are recognised by their displayed text, so the list items and these comparisons must
// come from the same string-table entries.
bool COrderWindow::FieldIs(int field, std::uint16_t stringId) const {
    return FieldText(field) == LoadString(stringId);
}

bool COrderWindow::BookIs(std::uint16_t stringId) const {
    return FieldIs(kBookType, stringId);
}

int COrderWindow::InstrumentIdOf(int field) const {
    return OrderSession::InstrumentId(FieldText(field).toLatin1());
}

// LookUpAccount and CheckClientAccount compare the field with these saved texts. Setting them
// along with the fields keeps a text the window put in from being taken for a new entry.
void COrderWindow::SetSavedAccountTexts(const QString& account, const QString& participant) {
    m_strAccount = account;
    m_strParticipant = participant;
}

// --- the fresh form and the reset of one field ---

int COrderWindow::ResetEntryForm() {
    // The mode shapes the whole form: a quick cancellation shows the fields as search criteria,
    // with strike and option type open, while an order entry starts with those two disabled.
    const bool quick = IsQuickCancel();
    FillSideList(kSide);
    EnableField(kSide, false);
    ShowField(kSide, true);

    ClearEdit(kBookType);
    // The book comes before the instrument and duration lists because their fillers read the
    // selected book to decide what to offer. For an order entry this call also runs the
    // regular-lot field set, so the later steps overwrite part of it.
    FillBookTypeList(kBookType);
    ShowField(kBookType, true);
    EnableField(kBookType, true);
    if (!quick) {
        ShowField(kOpenClose, true);
        ShowField(kOrderType, true);
    }

    ClearEdit(kInstrument);
    FillInstrumentList(kInstrument);
    ShowField(kInstrument, true);
    // Cleared here because FillOpenCloseList and FillColList follow, and the latter adds its items
    // without emptying the list first.
    ClearEdit(kOpenClose);
    FillOpenCloseList(kOpenClose);
    ClearEdit(kOrderType);
    FillColList(kOrderType);

    Show(kSymbol, kOrderWindowFieldsSymbolText);

    if (quick) {
        ShowDisabled(kSeries, QString());
        Show(kExpiry, kOrderWindowFieldsExpiryText);
        Show(kStrike, kOrderWindowFieldsStrikeText);
        ClearEdit(kOptionType);
        FillOptionTypeList(kOptionType);
        Select(kOptionType, kAllOptionsText);
        ShowField(kOptionType, true);
        EnableField(kOptionType, true);
        Clear(kYield);
    } else {
        ShowDisabled(kSeries, QString());
        Show(kExpiry, kOrderWindowFieldsExpiryText);
        ShowDisabled(kStrike, QString());
        ClearEdit(kOptionType);
        FillOptionTypeList(kOptionType);
        EnableField(kOptionType, false);
        ShowField(kOptionType, true);
        ShowDisabled(kYield, kYieldText);
        ShowField(kPriceMode, true);
        // m_strPriceMode is empty until the list has been filled once, so resetting the form again
        // keeps the list and the mode.
        if (m_strPriceMode.isEmpty()) FillPriceModeList(kPriceMode);
    }

    Show(kQuantity, GetDefaultQuantityText());
    Show(kPriceWhole, kPriceWholeText);
    Show(kPriceDecimals, kPriceDecimalsText);
    ShowLabel(kPricePoint, true);

    ClearEdit(kDuration);
    FillDurationList(kDuration);
    ShowField(kDuration, true);
    EnableField(kDuration, true);
    ShowDisabled(kGoodTillDate, QString());
    Clear(kGoodForDays);
    Clear(kAuctionNumber);
    Show(kDisclosed, kDisclosedText);
    Clear(kTriggerWhole);
    Clear(kTriggerDecimals);
    ShowLabel(kTriggerPoint, false);
    Clear(kCounterParty);

    ClearEdit(kAuctionValue);
    FillAuctionValueList(kAuctionValue);
    // FillAuctionValueList makes its field visible, so it has to be disabled and hidden after the
    // call.
    EnableField(kAuctionValue, false);
    ShowField(kAuctionValue, false);
    ClearEdit(kSpecialTerms);
    Select(kSpecialTerms, QString());
    EnableField(kSpecialTerms, false);
    ShowField(kSpecialTerms, true);
    Clear(kAuctionTime1);
    Clear(kAuctionTime2);
    ShowDisabled(kMinimumFill, QString());

    ClearEdit(kProClient);
    FillProCliList(kProClient);
    ShowField(kProClient, true);
    EnableField(kProClient, true);
    // A quick cancellation starts with the account locked on its placeholder, an order entry with
    // the member's own account.
    if (quick) {
        DisableAccountCriterion();
    } else {
        OnProSelected();
        FillParticipantList(kParticipant);
    }

    Clear(kRemarks);
    for (const int field : {kMarketTag, kOrderNumber, kBranchId, kUserId})
        ShowField(field, false);
    for (const int label : {kModeTitle, kMarketCaption, kOrderNumberCaption, kQuickCancelTitle})
        ShowLabel(label, false);
    return 1;
}

// Puts one field back to its default. For a list field this mostly means selecting the default and
// then calling the handler that belongs to it, so that dependent fields follow; a plain field gets
// its placeholder.
void COrderWindow::ResetField(int field) {
    const bool quick = IsQuickCancel();
    switch (field) {
    case kBookType:
        if (quick) {
            SelectId(kBookType, IDS_BOOK_ALL);
            OnQuickCancelContract();
        } else {
            SelectId(kBookType, IDS_BOOK_RL);
            SetupRegularLot(kBookType);
        }
        break;
    case kOpenClose:
        // With neither market logged on there is no default to offer, and the field is left empty.
        if (OrderSession::IsLoggedOn(kMarketCD) || OrderSession::IsLoggedOn(kMarketCM))
            SelectId(kOpenClose, IDS_OPENCLOSE_O);
        else
            SetText(kOpenClose, QString());
        break;
    case kOrderType:
        Select(kOrderType, kOrderTypePlainText);
        break;
    case kInstrument:
        Select(kInstrument, kFuturesText);
        // The futures fields must follow the instrument, or strike and option type from an earlier
        // option would stay open.
        ShowFuturesFields(kInstrument);
        break;
    case kSeries:
        SetText(kSeries, QString());
        break;
    case kOptionType:
        if (quick)
            Select(kOptionType, kAllOptionsText);
        else
            SelectId(kOptionType, IDS_OPT_CA);
        break;
    case kDuration:
        SelectId(kDuration, IDS_DURATION_DAY);
        // The day duration has no date and no number of days, and the handler closes both fields
        // unless the book is an auction.
        OnOtherDuration();
        break;
    case kSpecialTerms:
        SelectId(kSpecialTerms, IDS_TERMS_MF);
        OnMinimumFill();
        break;
    case kProClient:
        if (quick) {
            SelectId(kProClient, IDS_PROCLI_ALL);
            DisableAccountCriterion();
        } else {
            SelectId(kProClient, IDS_PROCLI_PRO);
            OnProSelected();
        }
        break;
    case kMarketTag:
        SelectId(kMarketTag, IDS_MARKET_TAG_CD);
        break;
    case kBranchId:
    case kUserId:
        // Branch and user are set up together, so resetting one of them resets the other as well.
        SetUpBranchUserCriteria();
        OpenQuickCancel(nullptr);
        break;
    default: {
        if (field == kQuantity) {
            // The quantity's default is worked out at run time, which is why it is not in the
            // placeholder table.
            SetText(kQuantity, GetDefaultQuantityText());
            return;
        }
        if (const QString* placeholder = OrderWindowPlaceholder(field))
            SetText(field, *placeholder);
        break; // fields 0, 11 and 33 keep their texts
    }
    }
}

// For the quantity the string-table text is compared, not the default quantity, so a default that
// differs from that text counts as a real entry. An auction value of "1" counts as a placeholder,
// because that is its text in the table.
bool COrderWindow::IsPlaceholderOf(int field, const QString& text) {
    if (field == kQuantity) return text == LoadString(IDS_QUANTITY_PLACEHOLDER);
    const QString* placeholder = OrderWindowPlaceholder(field);
    return placeholder && text == *placeholder;
}

bool COrderWindow::ShowsPlaceholder(int input) const {
    return IsPlaceholderOf(input, FieldText(input));
}

// --- the list fillers ---

int COrderWindow::FillSideList(int field) {
    const bool quick = IsQuickCancel();
    ClearEdit(field);
    AddEditItem(field, LoadString(IDS_SIDE_BUY), 1);
    AddEditItem(field, LoadString(IDS_SIDE_SELL), 2);
    if (quick) {
        AddEditItem(field, LoadString(IDS_SIDE_ALL), 3);
        SelectId(field, IDS_SIDE_ALL);
    } else {
        // Without a preset, or with one for another side, Sell is selected.
        const bool buy = m_pPreset && m_pPreset->side == PresetSide::kBuy;
        SelectId(kSide, buy ? IDS_SIDE_BUY : IDS_SIDE_SELL);
    }
    SetEditListWrap(field, 1);
    return 1;
}

int COrderWindow::FillBookTypeList(int field) {
    ClearEdit(field);
    const bool quick = IsQuickCancel();
    // The item number is the book's place in kBookTypes, not its place in the shorter list shown:
    // SL gets 6 even when it is the third item added.
    auto add = [&](std::uint16_t id) {
        for (std::size_t i = 0; i < std::size(kBookTypes); ++i)
            if (kBookTypes[i] == id) AddEditItem(field, LoadString(id), unsigned(i + 1));
    };
    if (DetailsShown()) {
        // A modification offers the books the fetched order may move between.
        const std::uint16_t book = BookTextOfCode(m_pFetchedDetails->bookType);
        // Instrument ids up to kLastCash are cash instruments; those above it are derivatives.
        const bool derivative =
            OrderSession::InstrumentId(::FieldText(m_pFetchedDetails->instrument)) >
            InstrumentIds::kLastCash;
        auto bookIn = [book](std::initializer_list<std::uint16_t> books) {
            return std::find(books.begin(), books.end(), book) != books.end();
        };
        // A derivative order in one of these four books may move among them, a cash order among
        // the first three. An order in another known book is offered that book alone.
        if (derivative && bookIn({IDS_BOOK_RL, IDS_BOOK_ST, IDS_BOOK_SL, IDS_BOOK_LIST_MT})) {
            for (const std::uint16_t id : {IDS_BOOK_RL, IDS_BOOK_ST, IDS_BOOK_SL, IDS_BOOK_LIST_MT})
                add(id);
        } else if (!derivative && bookIn({IDS_BOOK_RL, IDS_BOOK_ST, IDS_BOOK_SL})) {
            for (const std::uint16_t id : {IDS_BOOK_RL, IDS_BOOK_ST, IDS_BOOK_SL})
                add(id);
        } else if (book) {
            add(book);
        }
        // With an unknown book code the list stays empty and nothing is selected.
        if (book) SelectId(field, book);
    } else {
        // Odd lots and retail debt belong to the capital market.
        const bool filtered = CdLoggedOn();
        for (const std::uint16_t id : kBookTypes) {
            if (filtered && (id == IDS_BOOK_OL || id == IDS_BOOK_RD)) continue;
            // ALL makes sense as a search criterion but not as the book of a new order.
            if (id == IDS_BOOK_ALL && !quick) continue;
            add(id);
        }
        if (quick) {
            SelectId(field, IDS_BOOK_ALL);
        } else {
            SelectId(field, IDS_BOOK_RL);
            // Called after the book is selected, because the field set refills the durations
            // according to the selected book.
            SetupRegularLot(kBookType);
        }
    }
    SetEditListWrap(field, 1);
    return 1;
}

int COrderWindow::FillOpenCloseList(int field) {
    const bool quick = IsQuickCancel();
    // On the currency-derivatives market the field can be changed if the session's open/close flag
    // is set; without that logon it is open.
    const bool editable = !CdLoggedOn() || OrderSession::OpenCloseFlag(kMarketCD);
    ClearEdit(field);
    ShowField(field, true);
    EnableField(field, editable);
    AddEditItem(field, LoadString(IDS_OPENCLOSE_O), 1);
    AddEditItem(field, LoadString(IDS_OPENCLOSE_C), 2);
    if (quick) {
        AddEditItem(field, LoadString(IDS_OPENCLOSE_A), 3);
        SelectId(field, IDS_OPENCLOSE_A);
        // The criterion stays at its widest choice and the field is hidden, so the user does not
        // see it in a quick cancellation.
        ShowField(field, false);
    } else {
        SelectId(field, IDS_OPENCLOSE_O);
    }
    SetEditListWrap(field, 1);
    return 1;
}

// Returns 0 for a quick cancellation, where the field is emptied and locked. Otherwise the items
// are added without clearing the list, so the caller clears it first, as ResetEntryForm does.
int COrderWindow::FillColList(int field) {
    if (IsQuickCancel()) {
        ClearEdit(field);
        Select(field, QString());
        EnableField(field, false);
        return 0;
    }
    ShowField(field, true);
    EnableField(field, true);
    AddEditItem(field, kOrderTypePlainText, 1);
    AddEditItem(field, kOrderTypeColText, 2);
    Select(field, kOrderTypePlainText);
    SetEditListWrap(field, 1);
    return 1;
}

int COrderWindow::FillInstrumentList(int field) {
    // Noted before the list is cleared, so that the user's instrument can be selected again after
    // the refill.
    const QString noted = FieldText(field);
    ClearEdit(field);
    std::vector<InstrumentRecord> instruments;
    if (gLocalDB) gLocalDB->GetAllInstruments(instruments);
    // A missing database and an empty table end up here alike. The user is warned, the list stays
    // empty, and the limits and the auction rule below are not applied.
    if (instruments.empty()) {
        win::MessageBox(GetSafeHwnd(), LoadString(IDS_LOAD_DATA_ERROR),
                        QString::fromLatin1(COrderLauncher::kMessageCaption),
                        win::MB_OK | win::MB_ICONWARNING);
        return 0;
    }
    unsigned added = 0;
    for (const InstrumentRecord& rec : instruments) {
        // Cash instruments are left out; this list offers derivatives.
        if (rec.instrumentId <= InstrumentIds::kLastCash) continue;
        // The item number is the instrument's own id here, unlike the other lists, which number by
        // place.
        AddEditItem(field, QString::fromLatin1(::FieldText(rec.instrumentName)),
                    unsigned(rec.instrumentId));
        ++added;
    }
    if (IsQuickCancel()) AddEditItem(field, LoadString(IDS_INSTRUMENT_PLACEHOLDER), added);
    if (!noted.isEmpty()) Select(field, noted);
    LimitText(kPriceWhole, kPriceWholeLimit);
    LimitText(kPriceDecimals, kPriceDecimalsLimit);
    LimitText(kTriggerWhole, kPriceWholeLimit);
    Field(kTriggerWhole)->EnableNumericCheck();
    LimitText(kRemarks, kOrderWindowFieldsRemarksLimit);
    EnableField(field, GetOperation() != PresetOp::kOrderModification);
    // Comes after the noted instrument is restored so that an auction overrides it: the underlying
    // is selected and the field locked.
    if (BookIs(IDS_BOOK_AU)) {
        Select(field, kUnderlyingText);
        EnableField(field, false);
    }
    SetEditListWrap(field, 1);
    return 1;
}

int COrderWindow::FillOptionTypeList(int field) {
    EnableField(field, true);
    for (std::size_t i = 0; i < std::size(kOptionTypes); ++i)
        AddEditItem(field, LoadString(kOptionTypes[i]), unsigned(i + 1));
    if (IsQuickCancel()) {
        // Four option types precede it, so the item for all options has number 5.
        AddEditItem(field, kAllOptionsText, unsigned(std::size(kOptionTypes) + 1));
        Select(field, kAllOptionsText);
    }
    SetEditListWrap(field, 1);
    return 1;
}

int COrderWindow::FillDurationList(int field) {
    ClearEdit(field);
    const bool filtered = CdLoggedOn();
    // The good-till durations are offered without the currency-derivatives logon, or with it when
    // the session's good-till word is not 0.
    const bool goodTill = !filtered || OrderSession::GoodTillWord(kMarketCD) != 0;
    const bool negotiated = BookIs(IDS_BOOK_NT);
    const bool noImmediate = BookIs(IDS_BOOK_LIST_MT) || BookIs(IDS_BOOK_AU);
    // Each rule drops durations the market or book does not take, while the item number stays the
    // place in kDurations: GTC is 5 whether or not IOC was added. A negotiated order on the
    // currency-derivatives market is left with the day duration alone.
    for (std::size_t i = 0; i < std::size(kDurations); ++i) {
        const std::uint16_t id = kDurations[i];
        const bool goodTillKind =
            id == IDS_DURATION_GTDT || id == IDS_DURATION_GTD || id == IDS_DURATION_GTC;
        if (id == IDS_DURATION_BOC && filtered) continue;
        if (goodTillKind && (!goodTill || negotiated)) continue;
        if (id == IDS_DURATION_IOC && (negotiated || noImmediate)) continue;
        AddEditItem(field, LoadString(id), unsigned(i + 1));
    }
    // A refill goes back to the day duration, so an earlier choice is lost and has to be made
    // again.
    SelectId(field, IDS_DURATION_DAY);
    SetEditListWrap(field, 1);
    return 1;
}

int COrderWindow::FillMfAonList(int field) {
    ClearEdit(field);
    AddEditItem(field, LoadString(IDS_TERMS_MF), 1);
    AddEditItem(field, LoadString(IDS_TERMS_AON), 2);
    SelectId(field, IDS_TERMS_MF);
    SetEditListWrap(field, 1);
    return 1;
}

int COrderWindow::FillProCliList(int field) {
    ClearEdit(field);
    AddEditItem(field, LoadString(IDS_PROCLI_PRO), 1);
    AddEditItem(field, LoadString(IDS_PROCLI_CLI), 2);
    // WHS is left out on the currency-derivatives market, but ALL keeps number 4, so a quick
    // cancellation there has items 1, 2 and 4.
    if (!CdLoggedOn()) AddEditItem(field, LoadString(IDS_PROCLI_WHS), 3);
    if (IsQuickCancel()) AddEditItem(field, LoadString(IDS_PROCLI_ALL), 4);
    SelectId(field, IDS_PROCLI_PRO);
    SetEditListWrap(field, 1);
    return 1;
}

int COrderWindow::FillAuctionValueList(int field) {
    ClearEdit(field);
    // The field becomes visible as a side effect; a caller that does not want it must hide it
    // afterwards.
    ShowField(field, true);
    for (int i = 0; i < OrderSession::kAuctionValues; ++i)
        m_nAuctionValues[i] = OrderSession::AuctionValue(kMarketCD, i);
    // The currency-derivatives market offers none of its values: the list holds "1".
    const std::size_t offered = CdLoggedOn() ? 1 : std::size(kOrderWindowFieldsAuctionValues);
    for (std::size_t i = 0; i < offered; ++i)
        AddEditItem(field, LoadString(kOrderWindowFieldsAuctionValues[i]), unsigned(i + 1));
    SelectId(field, IDS_AUCTION_VALUE_1);
    SetEditListWrap(field, 1);
    return 1;
}

int COrderWindow::FillParticipantList(int field) {
    ClearEdit(field);
    if (CdLoggedOn()) {
        const QString member = QString::fromLatin1(OrderSession::MemberId(kMarketCD));
        // On the currency-derivatives market the member's own id is the one entry, and it is
        // selected at once. Without that logon the list stays empty.
        AddEditItem(field, member, 1);
        Select(field, member);
    }
    SetEditListWrap(field, 1);
    // The participant of an order being modified is locked, whatever the list holds.
    if (m_nLastDetailsCode == kModificationDetails) EnableField(kParticipant, false);
    return 1;
}

int COrderWindow::FillPriceModeList(int field) {
    ClearEdit(field);
    for (std::size_t i = 0; i < std::size(kPriceModesText); ++i)
        AddEditItem(field, kPriceModesText[i], unsigned(i + 1));
    // Besides naming the default mode, this marks the list as filled for ResetEntryForm.
    m_strPriceMode = kPriceModesText[0];
    SetEditListWrap(field, 1);
    return 1;
}

// --- instrument field sets ---

void COrderWindow::ShowFuturesFields(int field) {
    // An auction has its own contract fields, so the futures set leaves them alone.
    if (BookIs(IDS_BOOK_AU)) return;
    // Fields are reached by their distance from the instrument: 2 is the series, 3 the expiry, 4
    // the strike and 5 the option type. The field numbers must keep this order, and callers pass
    // kInstrument.
    Clear(field + 2);
    Show(field + 3, kOrderWindowFieldsExpiryText);
    ShowDisabled(field + 4, QString());
    SetText(field + 5, QString());
    EnableField(field + 5, false);
}

// Uses the same distances as the futures set, but opens strike and option type, which identify an
// option beside its expiry. A quick cancellation starts with all option types, an entry with CA.
void COrderWindow::ShowOptionFields(int field) {
    if (BookIs(IDS_BOOK_AU)) return;
    Clear(field + 2);
    Show(field + 3, kOrderWindowFieldsExpiryText);
    Show(field + 4, kOrderWindowFieldsStrikeText);
    if (IsQuickCancel())
        Select(field + 5, kAllOptionsText);
    else
        SelectId(field + 5, IDS_OPT_CA);
    ShowField(field + 5, true);
    EnableField(field + 5, true);
}

// For a contract named by its series: the series is opened, the expiry disappears, and strike and
// option type are emptied and locked.
void COrderWindow::ShowSeriesFields(int field) {
    Show(field + 2, kSeriesPlaceholderText);
    Clear(field + 3);
    ShowDisabled(field + 4, QString());
    SetText(field + 5, QString());
    EnableField(field + 5, false);
}

// --- book field sets ---

void COrderWindow::StartBookFieldSet() {
    // The permitted durations depend on the book, which must already be selected when a field set
    // starts.
    FillDurationList(kDuration);
    SelectId(kDuration, IDS_DURATION_DAY);
    ShowField(kDuration, true);
    EnableField(kDuration, true);
}

// The plainest field set, and the base on which the special-terms, negotiated and odd-lot sets are
// built. A field other than kBookType is ignored.
void COrderWindow::SetupRegularLot(int field) {
    if (field != kBookType) return;
    StartBookFieldSet();
    ShowDisabled(kGoodTillDate, QString());
    Clear(kGoodForDays);
    Clear(kAuctionNumber);
    // The member of the fetched details is reached after a null check, and FetchedOr turns the
    // null into the placeholder.
    Show(kDisclosed, FetchedOr(m_pFetchedDetails ? m_pFetchedDetails->disclosedQuantity : nullptr,
                               kDisclosedText, false));
    Clear(kTriggerWhole);
    Clear(kTriggerDecimals);
    ShowLabel(kTriggerPoint, false);
    Clear(kCounterParty);
    Clear(kAuctionValue);
    ClearEdit(kSpecialTerms);
    ShowDisabled(kSpecialTerms, QString());
    Clear(kAuctionTime1);
    ShowDisabled(kMinimumFill, QString());
    Clear(kAuctionTime2);
}

void COrderWindow::SetupSpecialTerms(int field) {
    if (field != kBookType) return;
    // The regular-lot set has to run first, because it empties and locks the special terms and the
    // minimum fill that are opened next.
    SetupRegularLot(kBookType);
    FillMfAonList(kSpecialTerms);
    ShowField(kSpecialTerms, true);
    EnableField(kSpecialTerms, true);
    Show(kMinimumFill, FetchedOr(m_pFetchedDetails ? m_pFetchedDetails->minimumFill : nullptr,
                                 kMinimumFillText, false));
}

// Built from the start rather than on the regular lot, which would remove the trigger price this
// book needs. The disclosed quantity goes away, and the special terms and minimum fill are open.
void COrderWindow::SetupStopLoss(int field) {
    if (field != kBookType) return;
    StartBookFieldSet();
    ShowDisabled(kGoodTillDate, QString());
    Clear(kGoodForDays);
    Clear(kAuctionNumber);
    Clear(kDisclosed);
    const QString fetched =
        FetchedOr(m_pFetchedDetails ? m_pFetchedDetails->triggerPrice : nullptr, QString(), false);
    // A fetched trigger price is split over its two fields: 45.2500 gives 45 and 2500.
    if (!fetched.isEmpty()) {
        QByteArray whole;
        QByteArray decimals;
        gHandler.SplitAtDecimalPoint(fetched.toLatin1().constData(), whole, decimals);
        Show(kTriggerWhole, QString::fromLatin1(whole));
        Show(kTriggerDecimals, QString::fromLatin1(decimals));
    } else {
        // The trigger price takes as many decimals as the contract's prices.
        ContractParams params{};
        gHandler.GetSymbolContractParams(FieldText(kSymbol).toLatin1(), params);
        Show(kTriggerWhole, kPriceWholeText);
        // The limit is set before the text so that the zeros fit it exactly: with 4 decimals the
        // field takes four characters and shows 0000.
        LimitText(kTriggerDecimals, params.decimals);
        Show(kTriggerDecimals, QString(params.decimals, QLatin1Char('0')));
    }
    SetLabelText(kTriggerPoint, QStringLiteral("."));
    ShowLabel(kTriggerPoint, true);
    Clear(kCounterParty);
    Clear(kAuctionValue);
    FillMfAonList(kSpecialTerms);
    ShowField(kSpecialTerms, true);
    EnableField(kSpecialTerms, true);
    Clear(kAuctionTime1);
    Show(kMinimumFill, FetchedOr(m_pFetchedDetails ? m_pFetchedDetails->minimumFill : nullptr,
                                 kMinimumFillText, false));
    Clear(kAuctionTime2);
}

void COrderWindow::SetupNegotiated(int field) {
    if (field != kBookType) return;
    SetupRegularLot(kBookType);
    // The regular-lot set has just shown the disclosed quantity; a negotiated order drops it and
    // asks for the counterparty instead.
    Clear(kDisclosed);
    Show(kCounterParty, FetchedOr(m_pFetchedDetails ? m_pFetchedDetails->counterParty : nullptr,
                                  kCounterPartyText, false));
}

void COrderWindow::SetupOddLot(int field) {
    if (field != kBookType) return;
    SetupRegularLot(kBookType);
    // The disclosed quantity stays visible but empty and locked, unlike the negotiated set, which
    // hides it.
    ShowDisabled(kDisclosed, QString());
}

void COrderWindow::SetupAuction(int field) {
    if (field != kBookType) return;
    StartBookFieldSet();
    Clear(kGoodTillDate);
    Clear(kGoodForDays);
    // An order opened from the auction inquiry already knows its auction, so that number is shown
    // instead of the placeholder.
    const bool fromInquiry = m_pPreset && m_pPreset->source == PresetSource::kAuctionInquiry;
    Show(kAuctionNumber,
         fromInquiry ? QString::number(m_pPreset->auctionNumber) : kAuctionNumberText);
    Clear(kDisclosed);
    Clear(kTriggerWhole);
    Clear(kTriggerDecimals);
    ShowLabel(kTriggerPoint, false);
    Clear(kCounterParty);
    FillAuctionValueList(kAuctionValue);
    EnableField(kAuctionValue, true);
    const bool cancelling = m_pFetchedDetails && m_nLastDetailsCode == kCancellationDetails;
    // The filler has just selected its default value, so the fetched order's value is selected
    // afterwards.
    if (cancelling) Select(kAuctionValue, QString::number(m_pFetchedDetails->marketWord));
    ClearEdit(kSpecialTerms);
    Clear(kSpecialTerms);
    Clear(kMinimumFill);
    // Index 0 fills the first time field and a later index the second. The session's time is
    // formatted first, and for a cancellation the fetched time then replaces it.
    for (int i = 0; i < OrderSession::kAuctionTimes; ++i) {
        const int timeField = i == 0 ? kAuctionTime1 : kAuctionTime2;
        QByteArray text;
        gHandler.FormatMinSec(short(OrderSession::AuctionTime(kMarketCD, i)), text);
        if (cancelling)
            text = ::FieldText(i == 0 ? m_pFetchedDetails->auctionTime1
                                      : m_pFetchedDetails->auctionTime2)
                       .toByteArray();
        Show(timeField, QString::fromLatin1(text));
    }
}

// Matches the displayed book to its field set; the stop-loss set also serves LIST_MT, and the
// odd-lot set serves RD. A book without a set, such as ALL, leaves the fields as they are.
void COrderWindow::RunBookFieldSet() {
    if (BookIs(IDS_BOOK_RL))
        SetupRegularLot(kBookType);
    else if (BookIs(IDS_BOOK_ST))
        SetupSpecialTerms(kBookType);
    else if (BookIs(IDS_BOOK_SL) || BookIs(IDS_BOOK_LIST_MT))
        SetupStopLoss(kBookType);
    else if (BookIs(IDS_BOOK_NT))
        SetupNegotiated(kBookType);
    else if (BookIs(IDS_BOOK_OL) || BookIs(IDS_BOOK_RD))
        SetupOddLot(kBookType);
    else if (BookIs(IDS_BOOK_AU))
        SetupAuction(kBookType);
}

// --- choice handlers ---

void COrderWindow::OnOtherDuration() {
    const CGEdit* disclosed = Field(kDisclosed);
    // An immediate order has no disclosed quantity, so the field is put back to its placeholder
    // and hidden. It returns with another duration unless the terms are all-or-none, which hide it
    // too.
    if (FieldIs(kDuration, IDS_DURATION_IOC)) {
        // isHidden tells whether the field itself was hidden; isVisible would also be false while
        // the window is not on screen.
        if (!disclosed->isHidden()) {
            SetText(kDisclosed, kDisclosedText);
            ShowField(kDisclosed, false);
        }
    } else if (disclosed->isHidden() && !FieldIs(kSpecialTerms, IDS_TERMS_AON)) {
        ShowField(kDisclosed, true);
    }
    // An auction uses the auction number, which the Clear below would erase.
    if (!BookIs(IDS_BOOK_AU)) {
        ShowDisabled(kGoodTillDate, QString());
        Clear(kGoodForDays);
        Clear(kAuctionNumber);
    }
}

// Opens the date and closes the number of days; OnGoodForDays does the reverse, so the two are not
// open together.
void COrderWindow::OnGoodTillDate() {
    if (!BookIs(IDS_BOOK_AU)) {
        Show(kGoodTillDate, FetchedOr(m_pFetchedDetails ? m_pFetchedDetails->goodTillDate : nullptr,
                                      kOrderWindowFieldsExpiryText, false));
        Clear(kGoodForDays);
        Clear(kAuctionNumber);
    }
    // Coming from an immediate duration, the disclosed quantity is shown again, unless all-or-none
    // still rules it out.
    if (Field(kDisclosed)->isHidden() && !FieldIs(kSpecialTerms, IDS_TERMS_AON))
        ShowField(kDisclosed, true);
}

void COrderWindow::OnGoodForDays() {
    if (!BookIs(IDS_BOOK_AU)) {
        Clear(kGoodTillDate);
        Show(kGoodForDays, FetchedOr(m_pFetchedDetails ? m_pFetchedDetails->goodTillDays : nullptr,
                                     kDaysText, false));
        Clear(kAuctionNumber);
    }
    if (Field(kDisclosed)->isHidden() && !FieldIs(kSpecialTerms, IDS_TERMS_AON))
        ShowField(kDisclosed, true);
}

void COrderWindow::OnMinimumFill() {
    Show(kMinimumFill, FetchedOr(m_pFetchedDetails ? m_pFetchedDetails->minimumFill : nullptr,
                                 kMinimumFillText, false));
    Clear(kAuctionTime2);
    // The counterpart of the check in the duration handlers: there all-or-none keeps the field
    // hidden, here an immediate duration does.
    if (Field(kDisclosed)->isHidden() && !FieldIs(kDuration, IDS_DURATION_IOC))
        ShowField(kDisclosed, true);
}

// An order filled whole or not at all needs no minimum fill and discloses no part. The disclosed
// field keeps its text while hidden, so OnMinimumFill can bring it back unchanged.
void COrderWindow::OnAllOrNone() {
    ShowDisabled(kMinimumFill, QString());
    Clear(kAuctionTime2);
    ShowField(kDisclosed, false);
}

// An own order carries the member's id as both account and participant, and neither can be edited.
// The saved texts are set to match so that the account look-up sees no new entry.
void COrderWindow::OnProSelected() {
    const QString member = QString::fromLatin1(OrderSession::MemberId(kMarketCD));
    ShowDisabled(kAccount, member);
    ShowDisabled(kParticipant, member);
    SetSavedAccountTexts(member, member);
}

void COrderWindow::OnClientSelected() {
    Show(kAccount,
         FetchedOr(m_pFetchedDetails ? m_pFetchedDetails->account : nullptr, kAccountText, true));
    EnableField(kParticipant, true);
    // Without a fetched participant the present text is its own fallback, so the field keeps what
    // it shows.
    SetText(kParticipant, FetchedOr(m_pFetchedDetails ? m_pFetchedDetails->participant : nullptr,
                                    FieldText(kParticipant), true));
    // Read back after both fields are set. If the account shows its placeholder, that text is the
    // saved one, and LookUpAccount does nothing until the user types.
    SetSavedAccountTexts(FieldText(kAccount), FieldText(kParticipant));
}

// Used in a quick cancellation when no client is singled out. EnableAccountCriterion differs in
// leaving the account open for typing; both hide the participant.
void COrderWindow::DisableAccountCriterion() {
    ShowDisabled(kAccount, LoadString(IDS_ACCOUNT_PLACEHOLDER));
    EnableField(kParticipant, false);
    ShowField(kParticipant, false);
}

void COrderWindow::EnableAccountCriterion() {
    Show(kAccount, LoadString(IDS_ACCOUNT_PLACEHOLDER));
    EnableField(kParticipant, false);
    ShowField(kParticipant, false);
}

int COrderWindow::SetUpBranchUserCriteria() {
    if (CdLoggedOn()) {
        SetUpBranchUserFields(kMarketCD);
        return 1;
    }
    // With no market logged on the criteria are those of no user: both fields typed freely.
    Show(kBranchId, LoadString(IDS_BRANCH_PLACEHOLDER));
    Show(kUserId, LoadString(IDS_USER_PLACEHOLDER));
    return 1;
}

// The user type sets how far the search may reach. A corporate manager types branch and user
// freely, a branch manager is tied to the own branch but may name a user, and another user is held
// to the own branch and id.
void COrderWindow::SetUpBranchUserFields(int market) {
    const short type = OrderSession::UserType(market);
    if (type == kUserCorpMgr) {
        Show(kBranchId, LoadString(IDS_BRANCH_PLACEHOLDER));
        Show(kUserId, LoadString(IDS_USER_PLACEHOLDER));
        return;
    }
    ShowDisabled(kBranchId, QString::number(OrderSession::BranchId(market)));
    if (type == kUserBrMgr)
        Show(kUserId, LoadString(IDS_USER_PLACEHOLDER));
    else
        ShowDisabled(kUserId, QString::number(OrderSession::UserId(market)));
}

// A market other than the capital market, an unknown one included, is treated as currency
// derivatives.
int COrderWindow::CriteriaMarket() const {
    const int market = m_pPreset ? m_pPreset->market : gApp.m_nCurrentMarket;
    return market == kMarketCM ? kMarketCM : kMarketCD;
}

void COrderWindow::FillCriteriaBookTypes(int market) {
    // The two lists differ in their books: OL and RD belong to the capital market, LIST_MT to
    // currency derivatives.
    static constexpr std::uint16_t kCm[] = {IDS_BOOK_RL, IDS_BOOK_ST, IDS_BOOK_SL, IDS_BOOK_NT,
                                            IDS_BOOK_OL, IDS_BOOK_RD, IDS_BOOK_AU, IDS_BOOK_ALL};
    static constexpr std::uint16_t kCd[] = {IDS_BOOK_RL, IDS_BOOK_ST, IDS_BOOK_SL, IDS_BOOK_LIST_MT,
                                            IDS_BOOK_NT, IDS_BOOK_AU, IDS_BOOK_ALL};
    ClearEdit(kBookType);
    unsigned id = 0;
    // Numbers run from 1 in the order shown, so they do not agree with those of FillBookTypeList:
    // SL is 3 here and 6 there. The spans give the two arrays of different length one type for the
    // choice.
    for (const std::uint16_t book : market == kMarketCM ? std::span<const std::uint16_t>(kCm)
                                                        : std::span<const std::uint16_t>(kCd))
        AddEditItem(kBookType, LoadString(book), ++id);
    SelectId(kBookType, IDS_BOOK_RL);
    SetEditListWrap(kBookType, 1);
}

void COrderWindow::FillCriteriaProCli(int) {
    ClearEdit(kProClient);
    unsigned id = 0;
    // ALL has number 3 here but 4 in FillProCliList, so an item number means something just within
    // the list it came from.
    for (const std::uint16_t text : {IDS_PROCLI_PRO, IDS_PROCLI_CLI, IDS_PROCLI_ALL})
        AddEditItem(kProClient, LoadString(text), ++id);
    SelectId(kProClient, IDS_PROCLI_PRO);
    SetEditListWrap(kProClient, 1);
    ShowField(kAccount, true);
    // PRO is selected, so the account is visible but locked until a client choice opens it.
    EnableField(kAccount, false);
}

void COrderWindow::FillCriteriaInstrumentList(int market) {
    ClearEdit(kInstrument);
    std::vector<InstrumentRecord> instruments;
    if (gLocalDB) gLocalDB->GetAllInstruments(instruments);
    unsigned added = 0;
    // Both sides are true or both are false for a wanted record: a derivative id with the
    // derivatives market, or a cash id with the capital market.
    for (const InstrumentRecord& rec : instruments)
        if ((rec.instrumentId > InstrumentIds::kLastCash) == (market == kMarketCD))
            AddEditItem(kInstrument, QString::fromLatin1(::FieldText(rec.instrumentName)), ++added);
    AddEditItem(kInstrument, LoadString(IDS_INSTRUMENT_PLACEHOLDER), ++added);
    SetEditListWrap(kInstrument, 1);
}

void COrderWindow::FillCriteriaInstruments(int market) {
    FillCriteriaInstrumentList(market);
    if (market == kMarketCM) {
        Select(kInstrument, kEquityText);
        return;
    }
    // The placeholder stands for all instruments, so strike and option type are given their own
    // criterion texts to match.
    SelectId(kInstrument, IDS_INSTRUMENT_PLACEHOLDER);
    SetText(kStrike, kOrderWindowFieldsStrikeText);
    SetText(kOptionType, kAllOptionsText);
}

void COrderWindow::FillCriteriaMarkets(int market) {
    // A market without a name (the capital market's lookup knows none) is no choice.
    ClearEdit(kMarketTag);
    unsigned id = 0;
    // Numbers are handed out to the markets actually added: if the capital market is skipped,
    // currency derivatives gets 1.
    for (const int m : {kMarketCM, kMarketCD}) {
        const QString name = CAppData::GetMarketName(m);
        if (OrderSession::IsLoggedOn(m) && !name.isEmpty()) AddEditItem(kMarketTag, name, ++id);
    }
    if (const QString name = CAppData::GetMarketName(market); !name.isEmpty())
        Select(kMarketTag, name);
    SetEditListWrap(kMarketTag, 1);
}

int COrderWindow::OnQuickCancelContract() {
    if (CdLoggedOn()) {
        SelectId(kMarketTag, IDS_MARKET_TAG_CD);
        // The user id criterion takes at most five characters.
        LimitText(kUserId, 5);
    }
    return 1;
}

// --- field changes ---

void COrderWindow::OnFieldChanged(int index) {
    // A changed list choice is passed to its handler, which adapts the dependent fields. Fields
    // not named here need no follow-up.
    switch (index) {
    case kBookType:
        OnBookTypeChanged();
        break;
    case kInstrument:
        OnInstrumentChanged();
        break;
    case kPriceMode:
        OnPriceModeChanged();
        break;
    case kDuration:
        if (FieldIs(kDuration, IDS_DURATION_GTDT))
            OnGoodTillDate();
        else if (FieldIs(kDuration, IDS_DURATION_GTD))
            OnGoodForDays();
        else
            OnOtherDuration();
        break;
    case kSpecialTerms:
        if (FieldIs(kSpecialTerms, IDS_TERMS_MF))
            OnMinimumFill();
        else if (FieldIs(kSpecialTerms, IDS_TERMS_AON))
            OnAllOrNone();
        break;
    case kProClient: {
        const bool pro = FieldIs(kProClient, IDS_PROCLI_PRO);
        const bool all = FieldIs(kProClient, IDS_PROCLI_ALL);
        // In a quick cancellation PRO and ALL close the account criterion, and the client choice
        // opens it. In an order entry whatever is not PRO, WHS included, is handled as a client
        // order.
        if (IsQuickCancel()) {
            if (pro || all)
                DisableAccountCriterion();
            else
                EnableAccountCriterion();
        } else if (pro) {
            OnProSelected();
        } else {
            OnClientSelected();
        }
        break;
    }
    case kMarketTag:
        OnMarketTagChanged();
        break;
    default:
        break;
    }
}

void COrderWindow::OnBookTypeChanged() {
    const bool auction = BookIs(IDS_BOOK_AU);
    // Keeps the contract so that it can be restored after an auction. While the underlying shows,
    // nothing is saved, so the auction's own instrument does not overwrite the user's.
    auto saveContract = [this] {
        if (FieldText(kInstrument) != kUnderlyingText) {
            m_strSavedInstrument = FieldText(kInstrument);
            m_strSavedSymbol = FieldText(kSymbol);
        }
    };
    // A quick cancellation switches its criteria and stops here; the entry field sets below would
    // open order fields it does not use.
    if (IsQuickCancel()) {
        saveContract();
        if (auction)
            EnterQuickCancelAuctionState();
        else
            ShowQuickCancelContractFields();
        return;
    }
    if (!auction) {
        saveContract();
        LeaveAuctionState();
    }
    // The field set runs first, then the lists are refilled, since their contents depend on the
    // book. For an auction the instrument list also selects and locks the underlying.
    RunBookFieldSet();
    FillInstrumentList(kInstrument);
    FillOpenCloseList(kOpenClose);
    FillDurationList(kDuration);
    // An order being modified keeps its account, so the choice of PRO or client is not rebuilt.
    if (m_nLastDetailsCode != kModificationDetails) {
        FillProCliList(kProClient);
        SetUpAccountForBook(FieldText(kBookType));
    }
    Clear(kRemarks);
    // Comes last because the refills above would otherwise change what the auction set-up puts in.
    if (auction) SetUpAuctionEntry();
}

void COrderWindow::EnterQuickCancelAuctionState() {
    // An auction is of a cash or underlying symbol.
    Field(kSymbol)->SetAutoCompleteCombo(gApp.m_pSecurityList[kCashSymbols]);
    for (const int field : {kExpiry, kStrike, kOptionType})
        ShowField(field, false);
    // The series appears locked, since the auction criteria hide the expiry, strike and option
    // type that would name a derivative.
    ShowDisabled(kSeries, kAuctionSeries);
    FillAuctionInstrumentList();
}

void COrderWindow::FillAuctionInstrumentList() {
    ClearEdit(kInstrument);
    std::vector<InstrumentRecord> instruments;
    if (gLocalDB) gLocalDB->GetAllInstruments(instruments);
    unsigned added = 0;
    for (const InstrumentRecord& rec : instruments)
        if (QString::fromLatin1(::FieldText(rec.instrumentName)) == kUnderlyingText) {
            // The postfix count gives the underlying number 0 and leaves added at 1, which becomes
            // the placeholder's number. If the database lacks the underlying, added stays 0 and
            // the placeholder is both the single item and the selection.
            AddEditItem(kInstrument, kUnderlyingText, added++);
            break;
        }
    AddEditItem(kInstrument, LoadString(IDS_INSTRUMENT_PLACEHOLDER), added);
    SelectEditItem(kInstrument, added ? kUnderlyingText : LoadString(IDS_INSTRUMENT_PLACEHOLDER), 0,
                   0);
    SetEditListWrap(kInstrument, 1);
}

void COrderWindow::ShowQuickCancelContractFields() {
    ShowField(kSeries, false);
    ShowField(kExpiry, true);
    EnableField(kExpiry, true);
    // The list is filled before the saved instrument is selected below, since the auction list may
    // not contain it.
    FillInstrumentList(kInstrument);
    Field(kSymbol)->SetAutoCompleteCombo(gApp.m_pSecurityList[kDerivativeSymbols]);
    if (!m_strSavedSymbol.isEmpty()) SetText(kSymbol, m_strSavedSymbol);
    if (!m_strSavedInstrument.isEmpty()) Select(kInstrument, m_strSavedInstrument);
    // Strike and option type come back for options and for the all-instruments placeholder; for
    // futures they are not shown again.
    if (InstrumentIdOf(kInstrument) > InstrumentIds::kLastFutures ||
        FieldIs(kInstrument, IDS_INSTRUMENT_PLACEHOLDER))
        for (const int field : {kStrike, kOptionType}) {
            ShowField(field, true);
            EnableField(field, true);
        }
    EnableField(kInstrument, true);
}

void COrderWindow::SetUpAccountForBook(const QString& bookType) {
    // The books whose orders are regular-lot orders for the account.
    QString book = bookType;
    for (const std::uint16_t id : {IDS_BOOK_ST, IDS_BOOK_SL, IDS_BOOK_NT, IDS_BOOK_MT, IDS_BOOK_AU})
        if (book == LoadString(id)) book = LoadString(IDS_BOOK_RL);
    // The preset's client is kept when the book still matches. A preset for RL therefore keeps its
    // client when the user moves to SL, because SL was turned into RL above; with another book the
    // entry goes back to the member's own account.
    const bool sameClientOrder = m_pPreset && m_pPreset->proClient == 2 &&
                                 book == QString::fromLatin1(::FieldText(m_pPreset->bookType));
    if (!sameClientOrder) {
        FillParticipantList(kParticipant);
        OnProSelected();
        return;
    }
    SelectId(kProClient, IDS_PROCLI_CLI);
    OnClientSelected();
    const QString account = QString::fromLatin1(::FieldText(m_pPreset->account));
    // Without an account in the preset, what OnClientSelected has put in the fields stands.
    if (account.isEmpty()) return;
    SetText(kAccount, account);
    // The participant is looked up from the account; if none is found, the one already shown
    // remains.
    const QString participant = GetClientParticipant(account);
    if (!participant.isEmpty()) SetText(kParticipant, participant);
}

void COrderWindow::OnInstrumentChanged() {
    // The id places the instrument: up to kLastCash is cash, up to kLastFutures a future, and
    // above that an option. The tests below rely on this order of ids.
    const int id = InstrumentIdOf(kInstrument);
    const bool quick = IsQuickCancel();
    if (id > InstrumentIds::kLastCash) {
        Clear(kRemarks);
        if (id <= InstrumentIds::kLastFutures) {
            ShowFuturesFields(kInstrument);
        } else {
            Clear(kYield);
            ShowOptionFields(kInstrument);
        }
        // Follows the field sets, whose texts may have raised limits; the price placeholders set
        // further down fit these limits exactly.
        LimitText(kPriceWhole, kPriceWholeLimit);
        LimitText(kPriceDecimals, kPriceDecimalsLimit);
        LimitText(kTriggerWhole, kPriceWholeLimit);
        LimitText(kTriggerDecimals, kPriceDecimalsLimit);
        LimitText(kRemarks, kOrderWindowFieldsRemarksLimit);
        if (id <= InstrumentIds::kLastFutures && !quick &&
            GetOperation() != PresetOp::kSpreadOrder) {
            const QString name = FieldText(kInstrument);
            // These two futures show the yield, though locked; for the others it is removed.
            if (name == QLatin1String("FUTIRD") || name == QLatin1String("FUTIRC"))
                ShowDisabled(kYield, kYieldText);
            else
                Clear(kYield);
            // The choice between quote price, yield and value price belongs to FUTIRT in the
            // regular-lot book. Elsewhere the list and its three labels are hidden.
            const bool priceModes = name == QLatin1String("FUTIRT") && BookIs(IDS_BOOK_RL);
            ShowField(kPriceMode, priceModes);
            EnableField(kPriceMode, priceModes);
            // Selects the mode kept in m_strPriceMode, so it survives a detour to an instrument
            // without price modes.
            if (priceModes) Select(kPriceMode, m_strPriceMode);
            const QString names[] = {QStringLiteral("QUOTE PRC"), QStringLiteral("  YIELD "),
                                     QStringLiteral("VAL PRC")};
            // The labels are reached by counting up from kQuotePriceLabel, so the three numbers
            // must stay consecutive.
            for (int i = 0; i < 3; ++i) {
                if (priceModes) SetLabelText(kQuotePriceLabel + i, names[i]);
                ShowLabel(kQuotePriceLabel + i, priceModes);
            }
        } else if (id > InstrumentIds::kLastFutures) {
            ShowField(kPriceMode, false);
            for (int i = 0; i < 3; ++i)
                ShowLabel(kQuotePriceLabel + i, false);
        }
    } else if (FieldIs(kInstrument, IDS_INSTRUMENT_PLACEHOLDER)) {
        ShowAllInstrumentsCriteria();
    }
    // A quick cancellation has no quantity or price to reset, so it ends once the symbol is back
    // to its placeholder.
    if (quick) {
        OnQuickCancelContract();
        SetText(kSymbol, kOrderWindowFieldsSymbolText);
        return;
    }
    FillOpenCloseList(kOpenClose);
    FillDurationList(kDuration);
    SetText(kSymbol, kOrderWindowFieldsSymbolText);
    SetText(kQuantity, GetDefaultQuantityText());
    // A hidden price field goes with a market price. Showing it again must also clear
    // m_bMarketPrice, or the flag would contradict the price now on screen.
    if (Field(kPriceWhole)->isHidden()) {
        ShowField(kPriceWhole, true);
        ShowLabel(kPricePoint, true);
        m_bMarketPrice = 0;
    }
    SetText(kPriceWhole, kPriceWholeText);
    SetText(kPriceDecimals, kPriceDecimalsText);
}

void COrderWindow::OnMarketTagChanged() {
    // The preset is updated first because CriteriaMarket reads the market from it; without a
    // preset the current market of the application is used.
    if (m_pPreset)
        m_pPreset->market = std::int16_t(CAppData::GetMarketIndex(FieldText(kMarketTag)));
    if (IsQuickCancel()) {
        const int market = CriteriaMarket();
        FillCriteriaInstruments(market);
        SetUpBranchUserCriteria();
        OnQuickCancelContract();
        // Repeats the branch and user set-up for the chosen market, since SetUpBranchUserCriteria
        // uses currency derivatives whenever that market is logged on.
        SetUpBranchUserFields(market);
        FillCriteriaBookTypes(market);
        FillCriteriaProCli(market);
    }
    // The symbol belonged to the previous market's lists, so it returns to its placeholder.
    SetText(kSymbol, kOrderWindowFieldsSymbolText);
}
