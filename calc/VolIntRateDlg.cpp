/*
 * Lets the user pick where volatility, foreign and domestic interest rates and the pricing model
 * come from, and keep custom figures for an asset. The settings dialog lists assets with exchange
 * and custom figures side by side; modifying a row runs a small edit dialog, whose checked figures
 * go to the local database and then back into the row. Those per-asset figures are stored at once,
 * while the source choices and domestic rate live only in the controls until exit, when they are
 * compared with a snapshot taken at load. Records hold scaled integers and controls hold text, so
 * figures are converted in both directions. Once something is stored, the subscription window is
 * told to reload.
 */
#include "calc/VolIntRateDlg.h"

#include "calc/CalcFields.h"
#include "localdb/AssetRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/VolIrateRecords.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "protocol/FieldText.h"
#include "services/FloatFormat.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/WindowKinds.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

namespace {

// Column 0 of a row carries the asset's token under this role; StoreAssetValues reads it back to
// know which record to write.
constexpr int kVolIntRateTokenRole = Qt::UserRole;
// Decimals of the typed figures: volatility in ten-thousandths, rates in hundredths of a percent.
constexpr int kVolIntRateVolatilityDecimals = 4;
constexpr int kVolIntRateRateDecimals = 2;
// Used twice, as the search field's maximum length and as the cut FillAssetList makes before
// copying the name into its fixed record field.
constexpr int kVolIntRateNameLength = 10;
const char kVolIntRateDefaultAsset[] = "USDINR";

// The width is the bare column width; the dialog adds 25 to it when it sizes the list.
struct VolIntRateColumn {
    const char* title;
    int width;
};
constexpr VolIntRateColumn kVolIntRateColumns[] = {{"Asset Name", 65},
                                                   {"Exch Volatility", 70},
                                                   {"Exch ForIntRate", 70},
                                                   {"Custom Volatility", 70},
                                                   {"Custom ForIntRate", 70}};

// The printf format is built at run time and given one double, so BuildFloatFormat must yield a
// format with a single floating-point conversion for asprintf to read its argument correctly.
QString VolIntRateNumber(double value, int decimals) {
    QByteArray format;
    BuildFloatFormat(format, 3, decimals, 1);
    return QString::asprintf(format.constData(), value);
}

int VolIntRateBox(const char* text, unsigned type = win::MB_OK) {
    return win::MessageBox(0, QLatin1String(text), QLatin1String(CalcFields::kBoxCaption), type);
}

// A typed figure in its stored units; nothing for a text that is no such number.
std::optional<int32_t> VolIntRateUnits(const QString& text, int decimals) {
    // The decimals set the scale, the inverse of the factors used for display: with 4 decimals
    // 12.5 corresponds to 125000 units (125000 * 0.0001), with 2 decimals 6.5 corresponds to 650
    // (650 * 0.01).
    return gHandler.TextToUnits(text.toLatin1(), decimals);
}

// Reads one stored settings record. The dialog-wide choices are looked up by kind with token 0;
// only kAssetValues passes an asset's token. Without a database the record stays zeroed, so
// callers read zeros and need no check of their own.
AssetVolIrateRecord VolIntRateSetting(char kind, int32_t token = 0) {
    AssetVolIrateRecord rec{};
    if (gLocalDB) gLocalDB->GetAssetVolIntRateFromDB(kind, token, &rec);
    return rec;
}

} // namespace

// --- keystroke rules ---

void VolIntRate::FilterRateText(QString& text, int& caret) {
    // The caret stands just after the typed character, so the character at p - 1 is the one on
    // trial. The first part judges that keystroke, the second trims the whole-number part to two
    // digits.
    const int p = caret;
    if (p > 0 && p <= text.size()) {
        const QChar c = text[p - 1];
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        const bool firstDot = c == QLatin1Char('.') && dot == p - 1;
        // A digit is refused once it would be the third decimal: in "1.234" with the caret at 5
        // the point is at 1, and 5 - 1 = 4 exceeds 3, so the 4 goes; "1.23" gives 3 and stays. The
        // test against 127 is needed because QChar::isDigit also accepts digits of other scripts.
        if (!firstDot && (!c.isDigit() || c.unicode() > 127 || (dot >= 0 && p - dot > 3))) {
            text.remove(p - 1, 1);
            caret = p - 1;
        }
    }
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        // With no point, a third character is dropped from the end whatever the caret's place:
        // "123" becomes "12". The caret is pulled back so that it does not lie past the shortened
        // text.
        if (text.size() >= 3) {
            text.chop(1);
            caret = std::min(caret, int(text.size()));
        }
    } else if (dot >= 3) {
        // With a point, the digit before the last whole-number digit gives way. Typing 3 into
        // "12.5" makes "123.5" with the point at 3; index 1 is removed, leaving "13.5", and the
        // caret moves from 3 to 2 to stay behind the typed digit.
        text.remove(dot - 2, 1);
        if (caret > dot - 2) --caret;
    }
}

// Scans from the left for the first character that breaks the shape of up to three digits, a point
// and up to four decimals. The loop stops with k on that character, or at the end when the text
// fits.
void VolIntRate::FilterVolatilityText(QString& text, int& caret) {
    int before = 0, after = 0;
    bool dot = false;
    qsizetype k = 0;
    for (; k < text.size(); ++k) {
        const QChar c = text[k];
        if (c == QLatin1Char('.')) {
            if (dot) break;
            dot = true;
        } else if (!c.isDigit() || c.unicode() > 127) {
            break;
        } else if (!dot) {
            if (++before > 3) break;
        } else if (++after > 4) {
            break;
        }
    }
    if (k < text.size()) {
        // The offending character at k is dropped and the rest joined on. After a point only ASCII
        // digits are taken, up to four decimals: "1.2.5" stops at the second point and becomes
        // "1.25". Before a point the rest is kept as it is, so "1234.5" becomes "123.5".
        QString kept = text.left(k);
        const QString rest = text.mid(k + 1);
        if (dot) {
            for (const QChar c : rest)
                if (c.isDigit() && c.unicode() <= 127 && after < 4) {
                    kept += c;
                    ++after;
                }
        } else {
            kept += rest;
        }
        text = kept;
    }
    // Set even when the text is unchanged, but the edit dialog's handler returns before using it
    // in that case, so the caret jumps to the end only after a correction.
    caret = int(text.size());
}

// --- the edit dialog ---

CVolIntRateEditDlg::CVolIntRateEditDlg(const QString& asset, const QString& volatility,
                                       const QString& rate, QWidget* parent)
    : QDialog(parent), m_strVolatility(volatility), m_strRate(rate) {
    setWindowTitle(QStringLiteral("Volatility and Interest Rate"));
    auto* grid = new QGridLayout(this);
    auto* name = new QLineEdit(asset, this);
    name->setEnabled(false);
    grid->addWidget(win::NamedItem(name, IdAsset), 0, 0, 1, 2);
    m_pVolatility = new QLineEdit(volatility, this);
    // Eight characters hold the longest text the filter allows: three digits, the point and four
    // decimals. The rate's five below are two digits, the point and two decimals.
    m_pVolatility->setMaxLength(8);
    m_pRate = new QLineEdit(rate, this);
    m_pRate->setMaxLength(5);
    grid->addWidget(new QLabel(QStringLiteral("Custom Volatility :"), this), 1, 0);
    grid->addWidget(win::NamedItem(m_pVolatility, IdVolatility), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Custom Foreign   Interest Rate :"), this), 2, 0);
    grid->addWidget(win::NamedItem(m_pRate, IdRate), 2, 1);
    auto* save = new QPushButton(QStringLiteral("&Save"), this);
    save->setDefault(true);
    auto* exit = new QPushButton(QStringLiteral("E&xit"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(win::NamedItem(save, IdSave));
    buttons->addWidget(win::NamedItem(exit, IdExit));
    grid->addLayout(buttons, 3, 0, 1, 2);
    const auto filter = [](QLineEdit* field, void (*rule)(QString&, int&)) {
        // textEdited fires for the user's edits but not for setText, so writing the corrected text
        // back does not run the rule again. The caret is restored afterwards because setText moves
        // it to the end.
        QObject::connect(field, &QLineEdit::textEdited, field, [field, rule](const QString& typed) {
            QString text = typed;
            int caret = field->cursorPosition();
            rule(text, caret);
            if (text == typed) return;
            field->setText(text);
            field->setCursorPosition(caret);
        });
    };
    filter(m_pVolatility, VolIntRate::FilterVolatilityText);
    filter(m_pRate, VolIntRate::FilterRateText);
    connect(save, &QPushButton::clicked, this, [this] {
        const QString message = OnSave();
        if (!message.isEmpty())
            win::MessageBox(0, message, QLatin1String(CalcFields::kBoxCaption), win::MB_OK);
    });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
}

// An id other than IdVolatility gives the rate field; there is no null result for an unknown id.
QLineEdit* CVolIntRateEditDlg::Field(int id) const {
    return id == IdVolatility ? m_pVolatility : m_pRate;
}

// Returns the message to show, or an empty string once the figures are accepted. Members change
// only after the last check, so a refused save leaves the starting texts in place for the next
// comparison.
QString CVolIntRateEditDlg::OnSave() {
    const QString volatility = m_pVolatility->text().left(31);
    const QString rate = m_pRate->text().left(31);
    // The comparison is of texts, not values: "12.5" in place of "12.5000" counts as a change and
    // goes on to be saved.
    if (volatility == m_strVolatility && rate == m_strRate)
        return QStringLiteral("Values have not changed.");
    if (rate.isEmpty()) return QStringLiteral("Enter Foreign Interest Rate");
    if (volatility.isEmpty()) return QStringLiteral("Enter Volatility");
    // The fields' filters leave digits and one point: a text without a value (".") is zero.
    const int32_t volatilityUnits =
        VolIntRateUnits(volatility, kVolIntRateVolatilityDecimals).value_or(0);
    const int32_t rateUnits = VolIntRateUnits(rate, kVolIntRateRateDecimals).value_or(0);
    if (volatilityUnits == 0) return QStringLiteral("Volatility cannot be zero");
    if (rateUnits == 0) return QStringLiteral("Foreign Interest Rate cannot be zero");
    m_strVolatility = volatility;
    m_strRate = rate;
    m_nVolatility = volatilityUnits;
    m_nRate = rateUnits;
    accept();
    return {};
}

// --- the settings dialog ---

CVolIntRateDlg::CVolIntRateDlg(QWidget* parent) : QDialog(parent) {
    // The dialog deletes itself when closed, so it must be created with new, and its owner must
    // not use the pointer after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Custom Settings For Volatility and Interest Rates"));
    // OnModify runs the edit dialog through this member and stores nothing when it returns false.
    m_fnRunEdit = [](CVolIntRateEditDlg& edit) { return edit.exec() == QDialog::Accepted; };

    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Asset Name"), this));
    m_pAssetName = new QLineEdit(this);
    m_pAssetName->setMaxLength(kVolIntRateNameLength);
    search->addWidget(win::NamedItem(m_pAssetName, IdAssetName));
    auto* searchButton = new QPushButton(QStringLiteral("&Search"), this);
    searchButton->setDefault(true);
    search->addWidget(win::NamedItem(searchButton, IdSearch));
    search->addStretch(1);

    m_pAssets = new QTreeWidget(this);
    win::NamedItem(m_pAssets, IdAssets);
    m_pAssets->setRootIsDecorated(false);
    m_pAssets->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pAssets->header()->setSectionsMovable(true);
    QStringList titles;
    for (const VolIntRateColumn& c : kVolIntRateColumns)
        titles << QString::fromLatin1(c.title);
    m_pAssets->setHeaderLabels(titles);
    for (int i = 0; i < int(std::size(kVolIntRateColumns)); ++i)
        m_pAssets->setColumnWidth(i, kVolIntRateColumns[i].width + 25);
    // Five columns at 95 plus 30 make 505, against 470 for the columns themselves (90 for the
    // first and 95 for the other four), which leaves 35 over.
    m_pAssets->setMinimumWidth(int(std::size(kVolIntRateColumns)) * 95 + 30);

    const auto group = [this](const char* title, int firstId, const char* first, int secondId,
                              const char* second) {
        auto* box = new QGroupBox(QString::fromLatin1(title), this);
        auto* row = new QHBoxLayout(box);
        auto* a = new QRadioButton(QString::fromLatin1(first), box);
        auto* b = new QRadioButton(QString::fromLatin1(second), box);
        auto* buttons = new QButtonGroup(box);
        buttons->addButton(a);
        buttons->addButton(b);
        row->addWidget(win::NamedItem(a, firstId));
        row->addWidget(win::NamedItem(b, secondId));
        return box;
    };
    // The doubled ampersand shows as a single one; alone it would be taken as a shortcut marker.
    auto* model =
        group("Pricing Model", IdModelBS, "Black && Scholes", IdModelGK, "Garman Kohlhagen");
    auto* volatility =
        group("Volatility", IdVolExchange, "Exchange Defined", IdVolCustom, "Custom Defined");
    auto* foreign = group("Foreign Interest Rates", IdForeignExchange, "Exchange Defined",
                          IdForeignCustom, "Custom Defined");
    auto* domestic = group("Domestic Interest Rate", IdDomesticExchange, "Exchange Defined",
                           IdDomesticCustom, "Custom Defined");
    m_pDomestic = new QLineEdit(domestic);
    m_pDomestic->setMaxLength(5);
    m_pDomestic->setFixedWidth(60);
    // The cast relies on the group helper above giving each box a QHBoxLayout; with another layout
    // there it would yield null and this call would fail.
    qobject_cast<QHBoxLayout*>(domestic->layout())
        ->addWidget(win::NamedItem(m_pDomestic, IdDomesticRate));

    auto* modify = new QPushButton(QStringLiteral("&Modify"), this);
    auto* exit = new QPushButton(QStringLiteral("E&xit"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(win::NamedItem(modify, IdModify));
    buttons->addWidget(win::NamedItem(exit, IdExit));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(m_pAssets, 1);
    layout->addWidget(model);
    layout->addWidget(volatility);
    layout->addWidget(foreign);
    layout->addWidget(domestic);
    layout->addLayout(buttons);

    connect(searchButton, &QPushButton::clicked, this, [this] { FillAssetList(); });
    connect(modify, &QPushButton::clicked, this, [this] { OnModify(); });
    connect(exit, &QPushButton::clicked, this, [this] { OnExit(); });
    connect(m_pAssets, &QTreeWidget::itemDoubleClicked, this, [this] { OnModify(); });
    // clicked fires for the user and not for setChecked, which is why LoadChoices calls the
    // matching handler itself after checking a domestic radio.
    connect(Radio(IdDomesticExchange), &QRadioButton::clicked, this,
            [this] { OnDomesticExchange(); });
    connect(Radio(IdDomesticCustom), &QRadioButton::clicked, this, [this] { OnDomesticCustom(); });
    connect(m_pDomestic, &QLineEdit::textEdited, this, [this](const QString& typed) {
        QString text = typed;
        int caret = m_pDomestic->cursorPosition();
        VolIntRate::FilterRateText(text, caret);
        if (text == typed) return;
        m_pDomestic->setText(text);
        m_pDomestic->setCursorPosition(caret);
    });
    LoadChoices();
    // Must follow LoadChoices, which also fills the domestic rate text. A snapshot taken earlier
    // would differ from the controls, and leaving would ask to save although nothing was touched.
    m_strLoadedChoices = ShownChoices();
    m_pAssetName->setText(QLatin1String(kVolIntRateDefaultAsset));
    FillAssetList();
}

CVolIntRateDlg::~CVolIntRateDlg() {
    // The child widgets are destroyed by the base class, after this class's members are gone.
    // Cutting their connections first keeps a signal sent during that teardown from reaching a
    // lambda that uses those members.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

// Callers use the result without a null check, so the id must belong to a radio button the
// constructor made.
QRadioButton* CVolIntRateDlg::Radio(int id) const {
    return qobject_cast<QRadioButton*>(win::GetDlgItem(this, id));
}

// The exchange's domestic rate, in hundredths of a percent, is kept in the asset record under
// kDomesticRateToken rather than with the user's settings. Without a database it is 0.
int32_t CVolIntRateDlg::ExchangeDomesticRate() const {
    AssetRecord general{};
    if (gLocalDB) gLocalDB->GetAssetInfoFromDB(kDomesticRateToken, &general);
    return general.domesticRate;
}

int32_t CVolIntRateDlg::CustomDomesticRate() const {
    return VolIntRateSetting(VolIrateSetting::kDomesticRate).domesticRate;
}

// Each group tests for one source value, so a stored value other than that one selects the second
// radio: Garman Kohlhagen, or Custom Defined.
void CVolIntRateDlg::LoadChoices() {
    using namespace VolIrateSetting;
    Radio(VolIntRateSetting(kModel).source == VolIrateSource::kBlackScholes ? IdModelBS : IdModelGK)
        ->setChecked(true);
    Radio(VolIntRateSetting(kVolatility).source == VolIrateSource::kExchange ? IdVolExchange
                                                                             : IdVolCustom)
        ->setChecked(true);
    Radio(VolIntRateSetting(kForeignRates).source == VolIrateSource::kExchange ? IdForeignExchange
                                                                               : IdForeignCustom)
        ->setChecked(true);
    const AssetVolIrateRecord domestic = VolIntRateSetting(kDomesticRate);
    if (domestic.source == VolIrateSource::kExchange) {
        Radio(IdDomesticExchange)->setChecked(true);
        OnDomesticExchange();
    } else {
        Radio(IdDomesticCustom)->setChecked(true);
        OnDomesticCustom();
    }
}

// Builds a text used only for comparing states. One radio of each pair is enough, since the other
// is its opposite: Black Scholes, custom volatility, exchange foreign rates and a custom domestic
// rate of 6.50 give "10106.50".
QString CVolIntRateDlg::ShownChoices() const {
    QString shown;
    for (int id : {IdModelBS, IdVolExchange, IdForeignExchange, IdDomesticExchange})
        shown += Radio(id)->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    return shown + m_pDomestic->text();
}

void CVolIntRateDlg::OnDomesticExchange() {
    m_pDomestic->setText(VolIntRateNumber(ExchangeDomesticRate() * 0.01, 2));
    m_pDomestic->setEnabled(false);
}

// Refills the field from the stored custom rate, so a rate typed but not yet saved is replaced
// when this radio is clicked.
void CVolIntRateDlg::OnDomesticCustom() {
    m_pDomestic->setText(VolIntRateNumber(CustomDomesticRate() * 0.01, 2));
    m_pDomestic->setEnabled(true);
}

// Rebuilds the list from the search text; an empty name lists every asset the database returns.
// Columns 1 and 2 come from the asset's own record, columns 3 and 4 from the user's record for
// that token, looked up once per row.
void CVolIntRateDlg::FillAssetList() {
    m_pAssets->clear();
    AssetNameText name{};
    SetFieldString(name.text, m_pAssetName->text().trimmed().left(kVolIntRateNameLength));
    std::vector<AssetRecord> list;
    if (gLocalDB)
        gLocalDB->ReadAssetsBySelection(
            name, list, name.text[0] ? AssetSelection::kByName : AssetSelection::kAll);
    for (const AssetRecord& r : list) {
        const AssetVolIrateRecord own = VolIntRateSetting(VolIrateSetting::kAssetValues, r.token);
        auto* item = new QTreeWidgetItem(m_pAssets,
                                         QStringList{QString::fromLatin1(FieldText(r.name)),
                                                     VolIntRateNumber(r.volatility * 0.0001, 4),
                                                     VolIntRateNumber(r.foreignRate * 0.01, 2),
                                                     VolIntRateNumber(own.volatility * 0.0001, 4),
                                                     VolIntRateNumber(own.foreignRate * 0.01, 2)});
        item->setData(0, kVolIntRateTokenRole, r.token);
    }
    if (list.empty()) {
        VolIntRateBox("No record Found");
        return;
    }
    // Making the first row current also selects it, so Modify works straight after a search.
    m_pAssets->setCurrentItem(m_pAssets->topLevelItem(0));
    m_pAssets->setFocus();
}

void CVolIntRateDlg::OnModify() {
    QTreeWidgetItem* item = m_pAssets->currentItem();
    // A row can stay current after its selection is cleared, so both are checked before its
    // figures are edited.
    if (!item || !item->isSelected()) {
        VolIntRateBox(m_pAssets->topLevelItemCount() > 0 ? "Please Select an item to modify"
                                                         : "There is no item to modify");
        return;
    }
    CVolIntRateEditDlg edit(item->text(0), item->text(3), item->text(4), this);
    if (!m_fnRunEdit(edit)) return;
    StoreAssetValues(m_pAssets->indexOfTopLevelItem(item), edit.VolatilityUnits(),
                     edit.RateUnits());
}

// Writes first and changes the row's texts only after success, since those texts are what the next
// edit starts from. A return of 0 from the write means stored.
void CVolIntRateDlg::StoreAssetValues(int row, int32_t volatility, int32_t rate) {
    QTreeWidgetItem* item = m_pAssets->topLevelItem(row);
    if (!item || !gLocalDB) return;
    const int32_t token = item->data(0, kVolIntRateTokenRole).toInt();
    // The asset's record is made at logon; a save never makes one, so an asset without it (or
    // a store the database refuses) keeps what is stored and shows it.
    if (gLocalDB->WriteUserAssetVolIntRateDB(volatility, rate, 0, VolIrateSetting::kAssetValues,
                                             token, VolIrateSource::kNone) != 0) {
        win::MessageBox(0,
                        QStringLiteral("The values of %1 could not be saved.").arg(item->text(0)),
                        QLatin1String(CalcFields::kBoxCaption), win::MB_OK | win::MB_ICONERROR);
        return;
    }
    TellSubscriptionWindow();
    item->setText(3, VolIntRateNumber(volatility * 0.0001, kVolIntRateVolatilityDecimals));
    item->setText(4, VolIntRateNumber(rate * 0.01, kVolIntRateRateDecimals));
}

void CVolIntRateDlg::TellSubscriptionWindow() {
    // Sent, not posted: the subscription window prices with the new settings once this returns.
    const WindowSlot slot = gApp.m_WindowKinds.Slot(kWndBcastSubscription, 0);
    if (slot.pWnd && win::IsWindow(slot.hWnd))
        win::SendMessage(slot.hWnd, Msg::ReloadRateSettings, 0, 0);
}

void CVolIntRateDlg::OnExit() {
    // Nothing to save when every choice is as loaded: the dialog closes without asking.
    if (ShownChoices() != m_strLoadedChoices &&
        VolIntRateBox("Do You Want To Save the Settings", win::MB_YESNO | win::MB_ICONQUESTION) ==
            win::IDYES &&
        gLocalDB) {
        using namespace VolIrateSetting;
        const bool customDomestic = Radio(IdDomesticCustom)->isChecked();
        // Empty only when the custom text does not parse as a number; the exchange choice supplies
        // 0. This is settled before the first write, so a bad rate leaves all four settings
        // unwritten and the dialog open.
        const std::optional<int32_t> domestic =
            customDomestic ? VolIntRateUnits(m_pDomestic->text(), kVolIntRateRateDecimals) : 0;
        if (!domestic) {
            VolIntRateBox("Enter Domestic Interest Rate");
            m_pDomestic->setFocus();
            return;
        }
        int failed = 0;
        // Counts failures instead of stopping, so one refused setting does not keep the others
        // from being written. These records use token 0 and carry no volatility or foreign rate.
        const auto write = [&failed](char kind, char source, int32_t rate = 0) {
            if (gLocalDB->WriteUserAssetVolIntRateDB(0, 0, rate, kind, 0, source) != 0) ++failed;
        };
        write(kModel, Radio(IdModelBS)->isChecked() ? VolIrateSource::kBlackScholes
                                                    : VolIrateSource::kGarmanKohlhagen);
        write(kVolatility, Radio(IdVolExchange)->isChecked() ? VolIrateSource::kExchange
                                                             : VolIrateSource::kCustom);
        write(kForeignRates, Radio(IdForeignExchange)->isChecked() ? VolIrateSource::kExchange
                                                                   : VolIrateSource::kCustom);
        write(kDomesticRate, customDomestic ? VolIrateSource::kCustom : VolIrateSource::kExchange,
              *domestic);
        // Must equal the number of write calls above. With one to three failures something was
        // still stored and the subscription window has to reload; with four nothing changed and it
        // is left alone.
        constexpr int kChoices = 4;
        if (failed < kChoices) TellSubscriptionWindow();
        if (failed > 0) {
            // The dialog stays with the user's choices, to save again or leave with No.
            VolIntRateBox("The settings could not be saved.", win::MB_OK | win::MB_ICONERROR);
            return;
        }
    }
    // Set before close(), because QDialog handles the close of a visible dialog by calling
    // reject(). Without the flag that call would lead back into OnExit and put the question again.
    m_bExiting = true;
    close();
}

void CVolIntRateDlg::reject() {
    // Escape and the close box ask as Exit does; the close that Exit makes ends the dialog.
    if (m_bExiting)
        QDialog::reject();
    else
        OnExit();
}
