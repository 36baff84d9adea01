/*
 * Shows and stores one market price protection percent per market. The market is the current one
 * when the page opens; choosing it loads the session's percent into the field, and each edit
 * passes through the numeric check as it is typed. Set tests the text, writes the percent to the
 * market's file and only then to the session, so a failed write leaves the session's percent as it
 * was. A market must be chosen before Set, since m_nMarket decides which session and file are
 * used.
 */
#include "limits/MppSave.h"

#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "platform/win/DialogItems.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/DialogParts.h"
#include "shell/LogonValues.h"
#include "shell/UserTypes.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr double kMppSaveHighest = 99.99;
// Five characters are just enough for the highest percent, 99.99: two digits, the point and two
// decimals.
constexpr int kMppSaveTextLimit = 5;
constexpr int kMppSaveDecimals = 2;

} // namespace

CMppSave::CMppSave() : CPropertyPage(kIdTemplate, QStringLiteral("MPP")) {
    setObjectName(win::DialogItemName(kIdTemplate));
    DialogParts::UseDialogFont(this);
    auto* page = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("MPP"), this);
    m_pPercent = win::NamedItem(new QLineEdit(this), kIdPercent);
    m_pPercent->setMaxLength(kMppSaveTextLimit);
    m_pPercent->setFixedWidth(
        m_pPercent->fontMetrics().horizontalAdvance(QStringLiteral("00.000")) + 12);
    label->setBuddy(m_pPercent);
    m_pSet = win::NamedItem(new QPushButton(QStringLiteral("&Set"), this), kIdSet);
    m_pSet->setDefault(true);
    row->addWidget(label);
    row->addWidget(m_pPercent);
    row->addWidget(new QLabel(QStringLiteral("%"), this));
    row->addSpacing(12);
    row->addWidget(m_pSet);
    row->addStretch();
    page->addLayout(row);

    m_pCM = win::NamedItem(new QRadioButton(QStringLiteral("CM"), this), kIdCM);
    m_pCD = win::NamedItem(new QRadioButton(QStringLiteral("CD"), this), kIdCD);
    auto* markets = new QButtonGroup(this);
    markets->addButton(m_pCM);
    markets->addButton(m_pCD);
    m_pCM->hide();
    m_pCD->hide();
    m_pStatus = win::NamedItem(new QLabel(this), kIdStatus);
    m_pStatus->setMinimumHeight(m_pStatus->fontMetrics().height() + 4);
    page->addWidget(m_pStatus);
    page->addStretch();

    connect(m_pCM, &QRadioButton::clicked, this, [this] { OnChooseCM(); });
    connect(m_pCD, &QRadioButton::clicked, this, [this] { OnChooseCD(); });
    connect(m_pSet, &QPushButton::clicked, this, [this] { OnSet(); });
    connect(m_pPercent, &QLineEdit::textEdited, this, [this] { OnPercentEdited(); });
}

void CMppSave::OnInitDialog() {
    m_pCD->setEnabled(gApp.m_Sessions[kMarketCD].m_bLoggedOn == 1);
    m_pCM->setEnabled(gApp.m_Sessions[kMarketCM].m_bLoggedOn == 1);
    if (gApp.m_nCurrentMarket == kMarketCD) {
        // setChecked does not emit clicked, so the handler that loads the percent is called by
        // hand after it.
        m_pCD->setChecked(true);
        OnChooseCD();
    } else {
        m_pCM->setChecked(true);
        OnChooseCM();
    }
}

void CMppSave::OnChooseCM() {
    m_nMarket = kMarketCM;
    m_pPercent->setText(
        QString::asprintf("%.2f", gApp.m_Sessions[kMarketCM].m_dMarketPriceProtection));
    m_pPercent->setEnabled(true);
}

void CMppSave::OnChooseCD() {
    m_nMarket = kMarketCD;
    const double percent = gApp.m_Sessions[kMarketCD].m_dMarketPriceProtection;
    // A stored 0 shows as an empty field here, where the CM handler shows 0.00; Set then answers
    // that no percent was entered.
    m_pPercent->setText(percent == 0 ? QString() : QString::asprintf("%.2f", percent));
    m_pPercent->setEnabled(true);
}

void CMppSave::OnPercentEdited() {
    QString text = m_pPercent->text();
    int caret = m_pPercent->cursorPosition();
    gHandler.ValidateNumericEdit(text, caret, 2, 2);
    // Text set by code emits no textEdited, so setText below does not come back here; an unchanged
    // text returns first and keeps the caret where it is.
    if (text == m_pPercent->text()) return;
    m_pPercent->setText(text);
    m_pPercent->setCursorPosition(caret);
}

void CMppSave::OnSet() {
    const QString text = m_pPercent->text();
    if (text.isEmpty()) return Refuse(kNotEntered);
    // Read digit for digit; a text that is no number (".") is never stored as 0 %.
    double hundredths = 0;
    if (!gHandler.DecimalTextToUnits(text.toLatin1(), kMppSaveDecimals, hundredths) ||
        hundredths < 0)
        return Refuse(kNotValid);
    // For "12.5" the reading gives 1250 hundredths and the division 12.5. The same typed text
    // yields the same double again, which lets the test for an unchanged value compare exactly.
    const double value = hundredths / 100;
    if (value > kMppSaveHighest) return Refuse(kTooHigh);
    double& stored = gApp.m_Sessions[m_nMarket].m_dMarketPriceProtection;
    if (value == stored) return Refuse(kNotChanged);
    // The percent is kept only once its file holds it.
    if (zfs::WriteWholeFile(LogonValues::MarketPriceProtectionFile(m_nMarket),
                            QByteArray::number(value, 'f', 6)) != zfs::ERROR_SUCCESS)
        return Refuse(kNotWritten);
    stored = value;
    m_pStatus->setText(QLatin1String(kUpdated));
}

// Every refusal leaves the session's percent as it was, names the reason and puts the focus back
// in the field for another try.
void CMppSave::Refuse(const char* text) {
    m_pStatus->setText(QLatin1String(text));
    m_pPercent->setFocus();
}

QString CMppSave::StatusText() const {
    return m_pStatus->text();
}
