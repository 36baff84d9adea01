// Row entry: the row's in-place editors take an instrument, symbol, expiry, strike, option type
// and CA level, or (after Escape) a short descriptor; Enter puts the contract into the row.

#include "marketwatch/MarketWatch.h"

#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/SecurityRecords.h"
#include "localdb/ShortDescRecords.h"
#include "platform/win/VirtualKeys.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/CommandIds.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/HiddenComboBox.h"

#include <QComboBox>

#include <algorithm>
#include <utility>

namespace {

using namespace MW;

// Runs the typing of a contract into a grid row. OnMarketWatchCommand or EditCurrentRow opens the
// row's editors, PrepareRowEntry fills and enables them by instrument, and NoteRowEntryStart
// records their texts so RowEntryUntouched can tell whether anything was typed. OnEditorKey then
// drives the entry: Enter checks the fields, builds a ContractKey and adds the row, while Escape
// first switches to a short descriptor and next ends the edit. m_bShortDescEntry tells the two
// modes apart and must be reset whenever an edit starts or finishes.
constexpr int kSideColumns[] = {Col::Instrument, Col::Expiry, Col::Strike, Col::OptionType,
                                Col::CaLevel};

// Looks up the first six characters of the text and returns the instrument's id, or 0 when there
// is no database or the name is unknown. The callers compare the id with range ends: cash ids come
// first, then futures, then options.
int InstrumentId(const QString& text) {
    InstrumentName name{};
    SetFieldString(name.name, text.left(6));
    InstrumentRecord record{};
    if (!gLocalDB || gLocalDB->ValidateInstrument(name, &record) != 0) return 0;
    return record.instrumentId;
}

// Typed: not empty and not beginning with the placeholder.
bool Typed(const CGEdit* edit, const char* placeholder) {
    // The comparison ignores case, and a missing editor counts as not typed.
    if (!edit) return false;
    const QString text = edit->text();
    return !text.isEmpty() &&
           !text.toUpper().startsWith(QString::fromLatin1(placeholder).toUpper());
}

// The editors a contract is typed into, with their placeholders, in the order they are asked.
struct TypedField {
    int column;
    const char* placeholder;
};
// EditorsComplete pairs these by position with its needed flags, so the two lists must change
// together.
constexpr TypedField kTypedFields[] = {
    {Col::Symbol, kSymbolPlaceholder},
    {Col::Expiry, kExpiryPlaceholder},
    {Col::Strike, kStrikeText},
};

} // namespace

// With both markets logged on, the current market decides: EQUITY when it is the capital market,
// FUTCUR otherwise. With one of them the default follows that market, and with neither it is
// FUTCUR.
QString CMarketWatch::DefaultInstrument() {
    const bool cm = LoggedOn(kMarketCM);
    const bool cd = LoggedOn(kMarketCD);
    if (cd && !(cm && gApp.m_nCurrentMarket == kMarketCM)) return QStringLiteral("FUTCUR");
    return cm ? QStringLiteral("EQUITY") : QStringLiteral("FUTCUR");
}

bool CMarketWatch::OnCmdMsg(int id) {
    switch (id) {
    case Cmd::MarketWatch:
        OnMarketWatchCommand();
        return true;
    case Cmd::ContractDescriptor:
        // Keeps the row the descriptor is shown for, so the call below and later users of
        // m_nContextRow mean the same one.
        m_nContextRow = CurrentRow();
        ShowSecurityDescriptor(m_nContextRow);
        return true;
    case Cmd::SortMarketWatch:
        if (m_pGrid) m_pGrid->SortByColumn(m_pGrid->GetCurCol(), 1);
        return true;
    default:
        return CMDIChildView::OnCmdMsg(id);
    }
}

void CMarketWatch::OnMarketWatchCommand() {
    if (!m_pGrid) return;
    const int kind = GetRowKind(CurrentRow());
    // Rows of these kinds are not typed over by contract entry, so the command does nothing on
    // them.
    if (kind == Kind::Spread || kind == Kind::Asset || kind == Kind::CrossCurrency) return;
    gHandlerShell.FocusMarketWatch();
    m_bDuplicateShown = 0;
    // An entry already in progress keeps its texts; the command has then just brought the focus
    // back and reset the duplicate notice.
    if (m_pGrid->IsEditing()) return;
    const int row = CurrentRow();
    if (!m_pGrid->IsValidRow(row)) return;
    HideSecurityDescriptor();
    m_pGrid->BeginRowEdit(row);
    // The grid may decline to open the editors, so its state is asked again before they are
    // touched.
    if (!m_pGrid->IsEditing()) return;
    m_bShortDescEntry = 0;
    PrepareRowEntry(row);
    CGEdit* symbol = m_pGrid->GetColumnEdit(Col::Symbol);
    if (symbol) symbol->SetLimitText(kSymbolChars);
    // In the currency market typing starts at the instrument, elsewhere at the symbol.
    CGEdit* first =
        gApp.m_nCurrentMarket == kMarketCD ? m_pGrid->GetColumnEdit(Col::Instrument) : symbol;
    if (first) first->setFocus();
    // Comes last so that defaults and placeholders belong to the starting texts; taken earlier, an
    // entry nobody typed into would look changed.
    NoteRowEntryStart();
}

void CMarketWatch::EditCurrentRow() {
    if (!m_pGrid) return;
    m_bDuplicateShown = 0;
    if (m_pGrid->IsEditing()) {
        // When the row is already being edited, nothing is refilled; the instrument editor just
        // gets the focus.
        if (CGEdit* edit = m_pGrid->GetColumnEdit(Col::Instrument)) edit->setFocus();
        return;
    }
    const int row = CurrentRow();
    if (!m_pGrid->IsValidRow(row)) return;
    HideSecurityDescriptor();
    m_pGrid->BeginRowEdit(row);
    if (!m_pGrid->IsEditing()) return;
    m_bShortDescEntry = 0;
    // The editors start from the row below, the one this row was put before.
    const std::vector<int>& order = m_pGrid->GetRowOrderArray();
    // Position means place in the display order, not row id, so the neighbour is found through the
    // order array. A last row, or one above a row without a contract, copies nothing.
    const size_t next = static_cast<size_t>(m_pGrid->GetRowPosition(row) + 1);
    if (next < order.size() && GetRowToken(order[next]) != 0)
        for (int c = Col::Instrument; c <= Col::OptionType; ++c)
            if (CGEdit* edit = m_pGrid->GetColumnEdit(c))
                edit->setText(m_pGrid->GetItemText(order[next], c));
    // Must follow the copying: PrepareRowEntry sees the copied instrument, takes the entry as not
    // empty and puts placeholders only into enabled fields that are still blank.
    PrepareRowEntry(row);
    if (CGEdit* symbol = m_pGrid->GetColumnEdit(Col::Symbol)) symbol->SetLimitText(kSymbolChars);
    NoteRowEntryStart();
}

// An entry is empty when the row holds no contract and the instrument editor has no text. Only
// then is the default instrument put in and every field reset to its placeholder.
void CMarketWatch::PrepareRowEntry(int row) {
    CGEdit* instrument = m_pGrid->GetColumnEdit(Col::Instrument);
    if (!instrument) return;
    const bool empty = GetRowToken(row) == 0 && instrument->text().isEmpty();
    if (empty) instrument->setText(DefaultInstrument());
    SetupEditorsForInstrument(empty);
}

// Enables the editors the typed instrument needs. An unknown or half-typed name has id 0, so
// expiry, strike, option type and CA level are disabled and cleared until the name resolves. With
// reset false, texts in enabled editors are kept and blanks get their placeholder.
void CMarketWatch::SetupEditorsForInstrument(bool reset) {
    CGGrid& grid = *m_pGrid;
    const CGEdit* instrument = grid.GetColumnEdit(Col::Instrument);
    if (!instrument) return;
    const int id = InstrumentId(instrument->text());
    const auto set = [&grid, reset](int column, bool enabled, const char* placeholder) {
        CGEdit* edit = grid.GetColumnEdit(column);
        if (!edit) return;
        edit->setEnabled(enabled);
        if (!enabled)
            edit->clear();
        else if (reset || edit->text().isEmpty())
            edit->setText(QString::fromLatin1(placeholder));
    };
    const bool futures = id > kLastCashInstrument;
    // Option ids lie above the futures ids, so an option also passes the futures test and gets an
    // expiry as well as a strike.
    const bool options = id > kLastFuturesInstrument;
    set(Col::Expiry, futures, kExpiryPlaceholder);
    set(Col::Strike, options, kStrikePlaceholder);
    set(Col::OptionType, options, kOptionPlaceholder);
    set(Col::CaLevel, options, kCaLevelPlaceholder);
    CGEdit* symbol = grid.GetColumnEdit(Col::Symbol);
    if (!symbol) return;
    // The symbol is replaced on a reset alone, so changing the instrument keeps the symbol already
    // typed.
    if (reset) symbol->setText(QString::fromLatin1(kSymbolPlaceholder));
    // Typing completes from the symbols of the instrument's market: the capital market's
    // securities for cash, the derivatives' contracts else.
    symbol->SetAutoCompleteCombo(gApp.m_pSecurityList[futures ? 1 : 0].data());
}

// Goes through the fields in the order of kTypedFields, puts the focus on the first needed one
// still blank or showing its placeholder, and returns false. An unknown instrument needs no field,
// so the loop finds nothing and the final test on id refuses it with the focus unmoved.
bool CMarketWatch::EditorsComplete() {
    CGGrid& grid = *m_pGrid;
    const CGEdit* instrument = grid.GetColumnEdit(Col::Instrument);
    const int id = instrument ? InstrumentId(instrument->text()) : 0;
    // The fields an instrument needs are the ones its editors take.
    const bool needed[] = {id > 0, id > kLastCashInstrument, id > kLastFuturesInstrument};
    static_assert(std::size(needed) == std::size(kTypedFields));
    for (size_t i = 0; i < std::size(kTypedFields); ++i) {
        CGEdit* edit = grid.GetColumnEdit(kTypedFields[i].column);
        if (!needed[i] || Typed(edit, kTypedFields[i].placeholder)) continue;
        if (edit) edit->setFocus();
        return false;
    }
    return id > 0;
}

// Texts are stored under their column numbers, so the columns from Instrument to CaLevel must all
// be below kKeyTexts. A column without an editor gives an empty text.
std::array<QString, CMarketWatch::kKeyTexts> CMarketWatch::EditorTexts() const {
    std::array<QString, kKeyTexts> texts;
    for (int c = Col::Instrument; c <= Col::CaLevel; ++c) {
        const CGEdit* edit = m_pGrid->GetColumnEdit(c);
        texts[size_t(c)] = edit ? edit->text() : QString();
    }
    return texts;
}

void CMarketWatch::NoteRowEntryStart() {
    m_RowEntryTexts = EditorTexts();
}

// Compares texts, not keystrokes: something typed and then deleted again counts as untouched.
// Outside an edit the answer is false.
bool CMarketWatch::RowEntryUntouched() const {
    return m_pGrid->IsEditing() && EditorTexts() == m_RowEntryTexts;
}

ContractKey CMarketWatch::BuildKeyFromEditors() const {
    return KeyFromTexts(EditorTexts());
}

// Builds the key in layers. Any instrument gets its name, symbol and CA level, with expiry and
// strike at -1 and option type XX; futures and options add series XX and the expiry; options add
// their own type and strike. A cash key therefore keeps an empty series.
ContractKey CMarketWatch::KeyFromTexts(const std::array<QString, kKeyTexts>& texts) {
    const auto text = [&texts](int column) { return texts[size_t(column)].trimmed(); };
    ContractKey key{};
    SetFieldString(key.instrumentName, text(Col::Instrument));
    SetFieldString(key.symbol, text(Col::Symbol).toUpper());
    // Text that is not a number, such as a placeholder, gives 0.
    key.caLevel = static_cast<int16_t>(text(Col::CaLevel).toInt());
    key.expiryDate = -1;
    key.strikePrice = -1;
    SetFieldString(key.optionType, QStringLiteral("XX"));
    const int id = InstrumentId(text(Col::Instrument));
    if (id > kLastCashInstrument) {
        SetFieldString(key.series, QStringLiteral("XX"));
        const QByteArray expiry = text(Col::Expiry).toUpper().toLatin1();
        if (!expiry.isEmpty()) {
            const qint64 host =
                gHandler.DateTimeToHostTime(nullptr, expiry.constData(), nullptr, kExpiryClose);
            // A date that cannot be read comes back below 1 and leaves the expiry at -1.
            key.expiryDate = host >= 1 ? static_cast<int32_t>(host) : -1;
        }
    }
    if (id > kLastFuturesInstrument) {
        SetFieldString(key.optionType, text(Col::OptionType).toUpper());
        // The strike's decimal text taken exactly, in units of 1e-7.
        QByteArray strike = text(Col::Strike).toLatin1();
        // The conversion rewrites the text in place, so a strike of 85.25 becomes 852500000. Text
        // it refuses leaves the strike at -1.
        if (gHandler.ToImpliedDecimalText(strike)) key.strikePrice = int32_t(strike.toLongLong());
    }
    return key;
}

void CMarketWatch::BeginShortDescriptorEntry() {
    CGGrid& grid = *m_pGrid;
    const int row = grid.GetEditRow();
    // The same row is typed on: a row Insert opened stays where it is.
    const int inserted = std::exchange(m_nInsertedRow, -1);
    grid.EndRowEdit(0);
    grid.BeginRowEdit(row);
    if (!grid.IsEditing()) return;
    m_nInsertedRow = inserted;
    // Set after the restart, since it describes the new edit; from here Enter and Escape are
    // handled as descriptor keys.
    m_bShortDescEntry = 1;
    for (const int column : kSideColumns)
        if (CGEdit* edit = grid.GetColumnEdit(column)) edit->hide();
    CGEdit* symbol = grid.GetColumnEdit(Col::Symbol);
    if (!symbol) return;
    QRect place = symbol->geometry();
    // The symbol editor is stretched over the place of the hidden ones. QRect's right edge is its
    // last pixel, hence the -1, and the max keeps the edge from falling left of the editor's
    // start.
    place.setRight(std::max(place.left(), kShortDescRight - 1));
    symbol->setGeometry(place);
    symbol->SetLimitText(kShortDescChars);
    // Typing completes from the application's short-descriptor pick list.
    QComboBox* list = gApp.m_pDescriptorList.data();
    symbol->SetAutoCompleteCombo(list);
    QString text;
    const int32_t token = GetRowToken(row);
    // A row that already holds a contract starts from that contract's descriptor for the current
    // market; a row without one starts blank.
    if (token != 0 && gLocalDB) {
        ShortDescRecord record{};
        if (gLocalDB->GetShortDescByToken(static_cast<int16_t>(GetRowKind(row)), token, &record,
                                          static_cast<int16_t>(gApp.m_nCurrentMarket)) == 0)
            text = FieldString(record.text);
    }
    // When the database has no descriptor for the token, the first one in the pick list is offered
    // instead.
    if (text.isEmpty() && token != 0 && list && list->count() > 0) text = list->itemText(0);
    symbol->setText(text);
    symbol->show();
    symbol->setFocus();
    NoteRowEntryStart();
}

// Ends an accepted entry: the mode flags are cleared before the edit is closed, and the filled row
// is selected afterwards.
void CMarketWatch::FinishRowEntry(int row) {
    m_bEditCommit = 0;
    m_bShortDescEntry = 0;
    m_pGrid->EndRowEdit(0);
    m_pGrid->SelectRow(row, 1);
}

win::LRESULT CMarketWatch::OnEditorKey(int column, int key) {
    CGGrid& grid = *m_pGrid;
    const int row = grid.GetEditRow();
    if (row < 0) return 1;
    switch (key) {
    case win::VK_RETURN:
        if (m_bShortDescEntry) {
            const CGEdit* symbol = grid.GetColumnEdit(Col::Symbol);
            // FinishRowEntry runs on success alone, so a refused descriptor leaves the editor open
            // with its text to be corrected.
            if (symbol && AddByShortDescriptor(symbol->text().trimmed(), row)) FinishRowEntry(row);
            return 1;
        }
        if (!EditorsComplete()) return 1;
        // A result of -1 means the contract was not taken; the editors stay open for another try.
        if (AddContractRow(BuildKeyFromEditors(), row, 0, 1, 0, this) == -1) return 1;
        FinishRowEntry(row);
        return 1;
    case win::VK_ESCAPE:
        if (m_bShortDescEntry) {
            if (grid.GetRowSpan(row) >= 0) ClearRowNote(row);
            m_bShortDescEntry = 0;
            grid.EndRowEdit(0);
        } else {
            BeginShortDescriptorEntry();
        }
        return 1;
    // Tab gets 0 in the symbol editor during descriptor entry, where the neighbouring editors are
    // hidden, and 1 everywhere else.
    case win::VK_TAB:
        return m_bShortDescEntry && column == Col::Symbol ? 0 : 1;
    default:
        break;
    }
    // Key codes of digits and letters equal their ASCII capitals, so plain character ranges work.
    // Up and Down are included, so they too refresh the other editors from the instrument column.
    const bool alphanumeric = (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') ||
                              key == win::VK_UP || key == win::VK_DOWN;
    // What a refused contract's note said goes once the next one is typed.
    if (alphanumeric || key == win::VK_BACK || key == win::VK_DELETE) ClearRowNote(row);
    // Passing false keeps what was typed in the fields that stay enabled.
    if (column == Col::Instrument && alphanumeric) SetupEditorsForInstrument(false);
    return 1;
}
