/*
 * Edits the spread price-difference limits of the user logged on to currency derivatives. Opening
 * the page fills the controls from that user's file, typing in a price-difference edit is
 * corrected as it happens, and Set checks the controls, builds a new record from them and writes
 * it whole. Closing the sheet copies what the file holds, not what the edits show, so changes that
 * were not Set do not reach the system folder. The hidden quantity and value controls are loaded
 * and saved along with the visible ones.
 */
#include "limits/SpdOrdLim.h"

#include "platform/win/DialogItems.h"
#include "services/GlobalHandler.h"
#include "services/PriceDiffLimits.h"
#include "shell/AppData.h"
#include "shell/DialogParts.h"
#include "shell/UserTypes.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

namespace {

constexpr int kSpdOrdLimQuantityLimit = 9;
constexpr int kSpdOrdLimWholePlaces = 3;
constexpr int kSpdOrdLimDecimals = 7;
// Ten to the power of kSpdOrdLimDecimals. The two have to change together, or OnSet would store
// limits off by a power of ten.
constexpr double kSpdOrdLimUnitsPerRupee = 1e7;

// Picks the file to load and save as well as its system copy, and is asked again on each access.
std::int32_t SpdOrdLimUser() {
    return gApp.m_Sessions[kMarketCD].m_nUserId;
}

// Whether the character at `at` of a price-difference text breaks its rules.
bool SpdOrdLimRefused(const QString& text, int at) {
    // Needs a valid index, which OnLimitEdited ensures before the call.
    const QChar c = text[at];
    if (!c.isDigit() && c != QLatin1Char('-') && c != QLatin1Char('.')) return true;
    // A '-' passes only as the first and sole one: "5-" fails because its '-' is at index 1, "-5-"
    // because there are two.
    if (c == QLatin1Char('-') &&
        (text.indexOf(QLatin1Char('-')) != 0 || text.count(QLatin1Char('-')) > 1))
        return true;
    if (c == QLatin1Char('.') && text.count(QLatin1Char('.')) > 1) return true;
    const int point = text.indexOf(QLatin1Char('.'));
    // Counts over the whole text, wherever the new character went: "1.12345678" gives 10 - 1 - 1 =
    // 8 decimals, over the limit of 7.
    if (point >= 0 && text.size() - point - 1 > kSpdOrdLimDecimals) return true;
    int whole = point >= 0 ? point : int(text.size());
    if (c == QLatin1Char('-') && text.startsWith(QLatin1Char('-'))) --whole;
    return whole > kSpdOrdLimWholePlaces;
}

// A price difference as its edit may hold it while it is typed: a '-' in front, digits and at
// most one point, at most three whole places and seven decimals.
bool SpdOrdLimText(const QString& text) {
    // Just one sign is cut off, so a second '-' fails the digit test below, as does a second
    // point. An empty text, "-" and "." pass as the start of a number, which leaves them for OnSet
    // to handle.
    const QString number = text.startsWith(QLatin1Char('-')) ? text.mid(1) : text;
    const qsizetype point = number.indexOf(QLatin1Char('.'));
    if ((point < 0 ? number.size() : point) > kSpdOrdLimWholePlaces ||
        (point >= 0 && number.size() - point - 1 > kSpdOrdLimDecimals))
        return false;
    // Compares with '0' to '9' directly, which turns away digits of other scripts that isDigit
    // lets through in SpdOrdLimRefused.
    for (qsizetype i = 0; i < number.size(); ++i)
        if (i != point && !(number[i] >= QLatin1Char('0') && number[i] <= QLatin1Char('9')))
            return false;
    return true;
}

} // namespace

CSpdOrdLim::CSpdOrdLim() : CPropertyPage(kIdTemplate, QStringLiteral("Spread Order Price Limits")) {
    setObjectName(win::DialogItemName(kIdTemplate));
    DialogParts::UseDialogFont(this);
    auto* page = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Order Limits"), this);
    auto* grid = new QGridLayout(group);
    // Each limit takes two grid columns, the switch and its edit, under a heading that spans both.
    // The pointers are passed by reference, so each call sets the members.
    const auto addColumn = [&](int column, const char* heading, int onId, int editId,
                               QCheckBox*& on, QLineEdit*& edit) {
        grid->addWidget(new QLabel(QLatin1String(heading), group), 0, column, 1, 2);
        on = win::NamedItem(new QCheckBox(group), onId);
        edit = win::NamedItem(new QLineEdit(group), editId);
        grid->addWidget(on, 1, column);
        grid->addWidget(edit, 1, column + 1);
    };
    addColumn(0, "BSP PD", kIdBuyOn, kIdBuy, m_pBuyOn, m_pBuy);
    addColumn(2, "SSP PD", kIdSellOn, kIdSell, m_pSellOn, m_pSell);
    addColumn(4, "Quantity", kIdQuantityOn, kIdQuantity, m_pQuantityOn, m_pQuantity);
    addColumn(6, "Order Value(in lacs)", kIdValueOn, kIdValue, m_pValueOn, m_pValue);
    m_pQuantity->setMaxLength(kSpdOrdLimQuantityLimit);
    m_pQuantity->setValidator(new QIntValidator(0, 999999999, m_pQuantity));
    // The spread quantity and value limits are kept but not offered.
    for (QWidget* hidden :
         std::initializer_list<QWidget*>{m_pQuantityOn, m_pQuantity, m_pValueOn, m_pValue}) {
        // They are hidden rather than left out because OnInitDialog and OnSet go on using them.
        hidden->setEnabled(false);
        hidden->hide();
    }
    // No member holds these two headings, so they are found by grid cell; columns 4 and 6 have to
    // match the addColumn calls above.
    for (QLayoutItem* item : {grid->itemAtPosition(0, 4), grid->itemAtPosition(0, 6)})
        if (item && item->widget()) item->widget()->hide();
    page->addWidget(group);

    auto* checkLimits =
        win::NamedItem(new QCheckBox(QStringLiteral("&Check Limits"), this), kIdCheckLimits);
    checkLimits->hide();
    m_pSet = win::NamedItem(new QPushButton(QStringLiteral("S&et"), this), kIdSet);
    m_pSet->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pSet);
    page->addLayout(buttons);
    m_pStatus = win::NamedItem(new QLabel(this), kIdStatus);
    m_pStatus->setMinimumHeight(m_pStatus->fontMetrics().height() + 4);
    page->addWidget(m_pStatus);
    page->addStretch();

    // textEdited fires for user input only, so neither the corrections made by the handlers nor
    // the loading in OnInitDialog sets them off.
    connect(m_pBuy, &QLineEdit::textEdited, this, [this] { OnLimitEdited(m_pBuy); });
    connect(m_pSell, &QLineEdit::textEdited, this, [this] { OnLimitEdited(m_pSell); });
    connect(m_pValue, &QLineEdit::textEdited, this, [this] { OnValueEdited(); });
    connect(m_pSet, &QPushButton::clicked, this, [this] { OnSet(); });
}

void CSpdOrdLim::OnInitDialog() {
    PriceDiffLimitRecord r;
    // Without a readable record the page stays as built, with switches off and edits empty.
    if (!PriceDiffLimits::Read(PriceDiffLimits::UserFile(SpdOrdLimUser()), &r)) return;
    // Only a switch stored as 1 brings its figure back. Otherwise the edit is blank, and OnSet
    // saves a blank edit as 0.
    const auto show = [](QCheckBox* on, QLineEdit* edit, bool shown, const QString& text) {
        on->setChecked(shown);
        edit->setText(shown ? text : QString());
    };
    // Seven decimals, as many as the typing rules allow, so 1.5 shows as 1.5000000.
    show(m_pBuyOn, m_pBuy, r.buySpreadOn == 1, QString::asprintf("%3.7f", r.buySpreadLimit));
    show(m_pSellOn, m_pSell, r.sellSpreadOn == 1, QString::asprintf("%3.7f", r.sellSpreadLimit));
    show(m_pQuantityOn, m_pQuantity, r.quantityOn == 1, QString::number(r.quantityLimit));
    show(m_pValueOn, m_pValue, r.valueOn == 1, QString::asprintf("%.2f", r.valueLimit));
}

void CSpdOrdLim::OnLimitEdited(QLineEdit* edit) {
    QString text = edit->text();
    const int caret = edit->cursorPosition();
    // The character before the caret is taken as the one just typed: "1.5." with the caret at 4
    // goes back to "1.5" with the caret at 3. Pasting "12ab" first loses the 'b', then "12a" fails
    // the check of the whole text and the edit is emptied.
    if (caret > 0 && caret <= text.size() && SpdOrdLimRefused(text, caret - 1)) {
        text.remove(caret - 1, 1);
        edit->setText(text);
        edit->setCursorPosition(caret - 1);
    }
    // What stays is judged whole: a pasted text that is no number empties the edit.
    if (!SpdOrdLimText(edit->text())) edit->clear();
}

void CSpdOrdLim::OnValueEdited() {
    QString text = m_pValue->text();
    int caret = m_pValue->cursorPosition();
    gHandler.ValidateNumericEdit(text, caret, 7, 2);
    // An unchanged text is not set again, as setText would move the caret to the end and drop the
    // undo history.
    if (text == m_pValue->text()) return;
    m_pValue->setText(text);
    m_pValue->setCursorPosition(caret);
}

void CSpdOrdLim::OnSet() {
    const std::pair<const QCheckBox*, const QLineEdit*> parts[] = {{m_pBuyOn, m_pBuy},
                                                                   {m_pSellOn, m_pSell},
                                                                   {m_pQuantityOn, m_pQuantity},
                                                                   {m_pValueOn, m_pValue}};
    // Must keep the order of parts, since one index picks both the switch and its message.
    const char* const missing[] = {kEnterBuy, kEnterSell, kEnterQuantity, kEnterValue};
    bool anyGiven = false;
    for (size_t i = 0; i < std::size(parts); ++i) {
        const bool on = parts[i].first->isChecked();
        const bool empty = parts[i].second->text().isEmpty();
        if (on && empty) {
            m_pStatus->setText(QLatin1String(missing[i]));
            return;
        }
        // A figure whose switch is off is still stored but does not count here, so with no switch
        // on the record is written without the "Limits Updated." text.
        anyGiven = anyGiven || (on && !empty);
    }
    PriceDiffLimitRecord r;
    // A price difference that is no number ("-", ".") is refused, never stored as a limit of 0.
    const std::tuple<QLineEdit*, double&, const char*> limits[] = {
        {m_pBuy, r.buySpreadLimit, kInvalidBuy}, {m_pSell, r.sellSpreadLimit, kInvalidSell}};
    // limit refers into r, so the assignment at the end of the loop fills the record itself. An
    // empty edit skips the conversion and stores 0.
    for (const auto& [edit, limit, invalid] : limits) {
        double units = 0;
        if (!edit->text().isEmpty() &&
            !gHandler.DecimalTextToUnits(edit->text().toLatin1(), kSpdOrdLimDecimals, units)) {
            m_pStatus->setText(QLatin1String(invalid));
            edit->setFocus();
            return;
        }
        // For "1.25" the units are 12500000, which gives back 1.25.
        limit = units / kSpdOrdLimUnitsPerRupee;
    }
    r.quantityLimit = m_pQuantity->text().toInt();
    r.valueLimit = m_pValue->text().toDouble();
    r.buySpreadOn = m_pBuyOn->isChecked() ? 1 : 0;
    r.sellSpreadOn = m_pSellOn->isChecked() ? 1 : 0;
    r.quantityOn = m_pQuantityOn->isChecked() ? 1 : 0;
    r.valueOn = m_pValueOn->isChecked() ? 1 : 0;
    // Updated only once the whole record is in the file.
    if (!PriceDiffLimits::Write(PriceDiffLimits::UserFile(SpdOrdLimUser()), r))
        m_pStatus->setText(QLatin1String(kNotWritten));
    else if (anyGiven)
        m_pStatus->setText(QLatin1String(kUpdated));
}

// Goes by the file, not the controls. If it cannot be read, the existing system copy is left
// alone.
void CSpdOrdLim::CopyToSystemFolder() const {
    PriceDiffLimitRecord r;
    if (PriceDiffLimits::Read(PriceDiffLimits::UserFile(SpdOrdLimUser()), &r))
        PriceDiffLimits::Write(PriceDiffLimits::SystemCopy(SpdOrdLimUser()), r);
}

void CSpdOrdLim::OnOK() {
    CopyToSystemFolder();
}

// Does the same as OnOK: what Set has written stays in force, so cancelling does not take it back.
void CSpdOrdLim::OnCancel() {
    CopyToSystemFolder();
}

QString CSpdOrdLim::StatusText() const {
    return m_pStatus->text();
}
