/*
 * Lets a user set a minimum and maximum order price per instrument and side, as prices or
 * percentages. Opening the page fills the lists and shows the last setting; a change of instrument
 * or side fetches the stored one; Set checks the typed text, hands it to the local database and,
 * once it is set, posts a line to the message window. Limits of both kinds are held as 32-bit
 * integers in units of 1e-7. While the lists are being filled, m_bFilling keeps their change
 * signals from fetching.
 */
#include "limits/OrdPrcLimits.h"

#include "limits/ContractPriceLimitsDlg.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "platform/win/DialogItems.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/DialogParts.h"
#include "shell/WindowKinds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr int kOrdPrcFirstDerivativeId = 200;
constexpr int kOrdPrcInstrumentWidth = 6;
constexpr int kOrdPrcPercentDecimals = 2;
constexpr int kOrdPrcPriceDecimals = 7;
// Most characters accepted while no point is typed: seven for a percentage, three for a price. For
// a price the three also hold once there is a point.
constexpr int kOrdPrcPercentWhole = 7;
constexpr int kOrdPrcPriceWhole = 3;
constexpr double kOrdPrcHighestPercent = 100;
constexpr double kOrdPrcUnits = 1e7;
constexpr char kOrdPrcSides[] = {PriceLimitSide::kBoth, PriceLimitSide::kBuy,
                                 PriceLimitSide::kSell};

// A limit's typed text in units of 1e-7, decimal for decimal (a double's product would turn
// 2.0014 into 20013999); none when it is no number or does not fit.
std::optional<std::int32_t> OrdPrcUnits(const QString& text) {
    QByteArray digits = text.toLatin1();
    // The conversion rewrites digits in place, so "2.0014" becomes 20014000. When it fails, a
    // blank text counts as 0 and anything else as no number.
    if (!gHandler.ToImpliedDecimalText(digits))
        return digits.trimmed().isEmpty() ? 0 : std::optional<std::int32_t>();
    bool ok = false;
    // Read as 64 bits so that a price too large for 32 is seen and refused instead of wrapping:
    // 300 would be 3000000000, above the highest 2147483647, which stands for 214.7483647.
    const qlonglong units = digits.toLongLong(&ok);
    if (!ok || units > std::numeric_limits<std::int32_t>::max() ||
        units < std::numeric_limits<std::int32_t>::min())
        return std::nullopt;
    return std::int32_t(units);
}

} // namespace

COrdPrcLimits::COrdPrcLimits() : CPropertyPage(kIdTemplate, QStringLiteral("Order Price Limits")) {
    setObjectName(win::DialogItemName(kIdTemplate));
    DialogParts::UseDialogFont(this);
    auto* page = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const auto column = [&](int at, const char* heading, QWidget* field) {
        auto* label = new QLabel(QLatin1String(heading), this);
        label->setBuddy(field);
        grid->addWidget(label, 0, at);
        grid->addWidget(field, 1, at);
    };
    m_pInstrument = win::NamedItem(new QComboBox(this), kIdInstrument);
    m_pSide = win::NamedItem(new QComboBox(this), kIdSide);
    m_pKind = win::NamedItem(new QComboBox(this), kIdKind);
    m_pMinimum = win::NamedItem(new QLineEdit(this), kIdMinimum);
    m_pMaximum = win::NamedItem(new QLineEdit(this), kIdMaximum);
    column(0, "Instrument", m_pInstrument);
    column(1, "Buy or Sell", m_pSide);
    column(2, "Absolute or Percentage", m_pKind);
    column(3, "Minimum ", m_pMinimum);
    column(4, "Maximum ", m_pMaximum);
    page->addLayout(grid);
    m_pCheckLimit =
        win::NamedItem(new QCheckBox(QStringLiteral("&Check Limit"), this), kIdCheckLimit);
    m_pSet = win::NamedItem(new QPushButton(QStringLiteral("S&et"), this), kIdSet);
    m_pView = win::NamedItem(new QPushButton(QStringLiteral("V&iew"), this), kIdView);
    auto* row = new QHBoxLayout;
    row->addWidget(m_pCheckLimit);
    row->addStretch();
    row->addWidget(m_pSet);
    row->addWidget(m_pView);
    page->addLayout(row);
    m_pStatus = win::NamedItem(new QLabel(this), kIdStatus);
    m_pStatus->setMinimumHeight(m_pStatus->fontMetrics().height() + 4);
    page->addWidget(m_pStatus);
    page->addStretch();

    // currentIndexChanged also fires for changes made by code, such as the first item added to an
    // empty list, hence the m_bFilling test.
    connect(m_pInstrument, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_bFilling) OnInstrumentOrSideChanged();
    });
    connect(m_pSide, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_bFilling) OnInstrumentOrSideChanged();
    });
    // activated fires for the user's own choice only: Show selects the kind by code, and a handler
    // run then would reset the limits to zero.
    connect(m_pKind, &QComboBox::activated, this, [this] { OnKindChanged(); });
    connect(m_pMinimum, &QLineEdit::textEdited, this, [this] { OnLimitEdited(m_pMinimum); });
    connect(m_pMaximum, &QLineEdit::textEdited, this, [this] { OnLimitEdited(m_pMaximum); });
    connect(m_pSet, &QPushButton::clicked, this, [this] { OnSet(); });
    connect(m_pView, &QPushButton::clicked, this, [this] { OnView(); });
}

void COrdPrcLimits::OnInitDialog() {
    m_bFilling = true;
    // A zeroed record stands in when there is no last setting, so Show at the end displays zero
    // limits with the check off.
    UserPriceLimit last{};
    const bool hasLast = gLocalDB && gLocalDB->InitOrderPriceLimits(&last) == 1;
    std::vector<InstrumentRecord> instruments;
    if (gLocalDB) gLocalDB->ReadMultipleInstrument(instruments);
    for (const InstrumentRecord& r : instruments) {
        if (r.instrumentId <= kOrdPrcFirstDerivativeId) continue;
        const QString name = QString::fromLatin1(FieldText(r.instrumentName)).trimmed().toUpper();
        m_pInstrument->addItem(name, int(r.instrumentId));
        if (hasLast && name == QString::fromLatin1(FieldText(last.instrumentName)).trimmed())
            m_pInstrument->setCurrentIndex(m_pInstrument->count() - 1);
    }
    if (!hasLast && m_pInstrument->count() > 0) m_pInstrument->setCurrentIndex(0);
    m_pSide->addItems({QStringLiteral("BOTH"), QStringLiteral("BUY"), QStringLiteral("SELL")});
    // The place of the side letter in kOrdPrcSides is also its row in the list, so both must keep
    // the order BOTH, BUY, SELL. An unknown letter selects BOTH.
    const char* side = hasLast
                           ? std::find(std::begin(kOrdPrcSides), std::end(kOrdPrcSides), last.side)
                           : std::end(kOrdPrcSides);
    m_pSide->setCurrentIndex(side == std::end(kOrdPrcSides) ? 0 : int(side - kOrdPrcSides));
    m_pKind->addItems({QStringLiteral("PER"), QStringLiteral("ABS")});
    m_pKind->setCurrentIndex(0);
    m_bFilling = false;
    Show(last);
}

// Brings a stored record into the fields. A maximum of 25000000 is 2.5, shown as 2.50 for a
// percentage and 2.5000000 for a price. setText emits no textEdited, so the typing check does not
// run on it.
void COrdPrcLimits::Show(const UserPriceLimit& limit) {
    const bool absolute = limit.mode == PriceLimitMode::kAbsolute;
    m_pKind->setCurrentIndex(absolute ? 1 : 0);
    m_nDecimals = absolute ? kOrdPrcPriceDecimals : kOrdPrcPercentDecimals;
    m_pMaximum->setText(QString::asprintf("%3.*f", m_nDecimals, limit.maximum / kOrdPrcUnits));
    m_pMinimum->setText(QString::asprintf("%3.*f", m_nDecimals, limit.minimum / kOrdPrcUnits));
    m_pCheckLimit->setChecked(limit.checkFlag == 1);
}

bool COrdPrcLimits::IsPercentage() const {
    return m_pKind->currentText() != QLatin1String("ABS");
}

char COrdPrcLimits::SideLetter() const {
    const int i = m_pSide->currentIndex();
    return i >= 0 && i < int(std::size(kOrdPrcSides)) ? kOrdPrcSides[i] : PriceLimitSide::kBoth;
}

void COrdPrcLimits::OnInstrumentOrSideChanged() {
    // The lookup key is the first six characters of the name with the side letter. Here a fetch
    // result of 0 means found, while the call made at opening reports its last setting with 1.
    PriceLimitSideKey key{};
    SetFieldText(key.instrumentName,
                 m_pInstrument->currentText().left(kOrdPrcInstrumentWidth).toLatin1());
    key.side = SideLetter();
    UserPriceLimit found{};
    // Without a setting the fields keep what they show.
    if (gLocalDB && gLocalDB->FetchEntryLimit(&found, key) == 0) Show(found);
}

void COrdPrcLimits::OnKindChanged() {
    const QString zero = IsPercentage() ? QStringLiteral("0.00") : QStringLiteral("000.0000000");
    m_pMinimum->setText(zero);
    m_pMaximum->setText(zero);
    m_pStatus->clear();
}

// Checks the character just left of the caret and the length before the point, and repeats until a
// pass removes nothing; each removal shortens the text, so the loop ends. With two decimals
// "12.345" has its point at 2 and the caret at 6, and 6 - 1 - 2 = 3 exceeds 2, so the 5 goes.
void COrdPrcLimits::OnLimitEdited(QLineEdit* edit) {
    m_nDecimals = IsPercentage() ? kOrdPrcPercentDecimals : kOrdPrcPriceDecimals;
    QString text = edit->text();
    int caret = edit->cursorPosition();
    // Each removal is checked again, as typing would.
    for (bool removed = true; removed;) {
        removed = false;
        const int point = int(text.indexOf(QLatin1Char('.')));
        if (caret > 0 && caret <= text.size()) {
            const QChar c = text[caret - 1];
            const bool firstPoint = c == QLatin1Char('.') && point == caret - 1;
            // Of several points only the first in the text may stand. The distance is negative for
            // a digit before the point, so whole digits pass this test.
            if (!firstPoint && (!c.isDigit() || (point >= 0 && caret - 1 - point > m_nDecimals))) {
                text.remove(--caret, 1);
                removed = true;
                continue;
            }
        }
        const int whole = IsPercentage() ? kOrdPrcPercentWhole : kOrdPrcPriceWhole;
        if (point < 0 && text.size() > whole) {
            text.chop(1);
            removed = true;
        } else if (!IsPercentage() && point > kOrdPrcPriceWhole) {
            // Drops the second digit before the point to shorten the whole part: "1234.5" has its
            // point at 4, the character at 2 goes and "124.5" remains. A caret beyond that place
            // moves back with the text.
            text.remove(point - 2, 1);
            if (caret > point - 2) --caret;
            removed = true;
        }
        // Chopping the end can leave the caret past it, and the next pass reads a character only
        // when the caret lies within the text.
        caret = std::min(caret, int(text.size()));
    }
    if (text == edit->text()) return;
    edit->setText(text);
    edit->setCursorPosition(caret);
}

void COrdPrcLimits::OnSet() {
    const QString instrument = m_pInstrument->currentText().left(kOrdPrcInstrumentWidth);
    // The doubles serve the comparisons and the message line; what is stored comes from the exact
    // units below.
    const double minimum = m_pMinimum->text().toDouble();
    const double maximum = m_pMaximum->text().toDouble();
    const std::optional<std::int32_t> low = OrdPrcUnits(m_pMinimum->text());
    const std::optional<std::int32_t> high = OrdPrcUnits(m_pMaximum->text());
    const bool percentage = IsPercentage();
    if (!percentage && maximum < minimum) {
        m_pStatus->setText(QLatin1String(kMinAboveMax));
        return;
    }
    if (percentage && (minimum > kOrdPrcHighestPercent || maximum > kOrdPrcHighestPercent)) {
        m_pStatus->setText(QLatin1String(kPercentTooHigh));
        (minimum > kOrdPrcHighestPercent ? m_pMinimum : m_pMaximum)->setFocus();
        return;
    }
    // A maximum of "300" as a price lands here: it passes the tests above but does not fit 32
    // bits.
    if (!low || !high || !gLocalDB) {
        m_pStatus->setText(QLatin1String(kLimitNotSet));
        return;
    }
    UserPriceLimit setting{};
    SetFieldText(setting.instrumentName, instrument.toLatin1());
    setting.side = SideLetter();
    setting.mode = percentage ? PriceLimitMode::kPercentage : PriceLimitMode::kAbsolute;
    setting.minimum = *low;
    setting.maximum = *high;
    setting.checkFlag = m_pCheckLimit->isChecked() ? 1 : 0;
    switch (gLocalDB->UpdateOrderPriceLimit(setting)) {
    case PriceLimitResult::kSet:
        m_pStatus->setText(QLatin1String(kLimitSet));
        PostMessageLine(instrument, minimum, maximum);
        break;
    case PriceLimitResult::kOutsideExchange:
        m_pStatus->setText(QLatin1String(kOutsideExchange));
        break;
    case PriceLimitResult::kZeroValue:
    case PriceLimitResult::kPercentTooLarge:
    case PriceLimitResult::kNotStored:
        m_pStatus->setText(QLatin1String(kLimitNotSet));
        break;
    default:
        break;
    }
}

// For BUY with percentages of 2.5 and 1 at two decimals the line ends in "BUY has been set as Max
// 2.50% Min 1.00%"; the doubled percent signs are asprintf's escape.
void COrdPrcLimits::PostMessageLine(const QString& instrument, double minimum,
                                    double maximum) const {
    const char side = SideLetter();
    QString line = QStringLiteral("Price Limit Set For Instrument ") + instrument +
                   QStringLiteral("  ") +
                   (side == PriceLimitSide::kBuy    ? QStringLiteral("BUY")
                    : side == PriceLimitSide::kSell ? QStringLiteral("SELL")
                                                    : QStringLiteral("BOTH Buy and Sell")) +
                   QStringLiteral(" has been set as Max ");
    line += IsPercentage() ? QString::asprintf("%3.*f%% Min %3.*f%%", m_nDecimals, maximum,
                                               m_nDecimals, minimum)
                           : QString::asprintf("Rs.%3.*f Min Rs.%3.*f", m_nDecimals, maximum,
                                               m_nDecimals, minimum);
    const QByteArray text = line.toLatin1();
    // One byte more than the text is passed, so the terminating zero goes along.
    gHandler.PostDataMessage(gApp.m_WindowKinds.Slot(kWndMessageServer, 0).hWnd, Msg::StatusText,
                             uint16_t(Msg::kCurrentMarketText + kMarketCD), text.constData(),
                             int(text.size()) + 1);
}

void COrdPrcLimits::OnView() {
    CContractPriceLimitsDlg list(m_pInstrument->currentText(), this);
    list.DoModal();
}

QString COrdPrcLimits::StatusText() const {
    return m_pStatus->text();
}
