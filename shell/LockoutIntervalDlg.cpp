/*
 * Keeps a market's idle time-out settings and lets the user edit them. Settings and session hold
 * seconds while the dialog shows minutes, so Refresh divides by 60 and OnOk multiplies. The static
 * readers replace missing or unreadable values with defaults, and the dialog builds on them. OnOk
 * updates the running session as well as the settings, so a new period does not wait for the next
 * logon.
 */
#include "shell/LockoutIntervalDlg.h"

#include "platform/win/DialogItems.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/DialogParts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr char kSystemTimeOut[] = "SystemTimeOutPeriod";
constexpr char kUserTimeOut[] = "UserTimeOutPeriod";
constexpr char kUseSystemTimeOut[] = "UseSystemTimeOut";
constexpr char kPrompt[] =
    "&Time out period before temporary log off (use 0 to disable temporary log off)";
constexpr char kUseSystemText[] = "Use &system defined time out period";

QString LockoutIntervalDlgRead(const char* name, int market) {
    CAppSettings settings;
    QString text;
    settings.ReadUserValue(QLatin1String(name), text, market);
    return text;
}

int Write(const char* name, const QString& text, int market) {
    CAppSettings settings;
    return settings.WriteUserValue(QLatin1String(name), text, market);
}

// A period the session's 16-bit word can hold; -1 for anything else.
int Period(const QString& text) {
    bool ok = false;
    const int seconds = text.trimmed().toInt(&ok);
    // An empty text fails toInt, so a setting that was never written gives -1 like a damaged one.
    return ok && seconds >= 0 && seconds <= std::numeric_limits<std::int16_t>::max() ? seconds : -1;
}

int CurrentMarket() {
    // Any market other than CM is treated as CD.
    return gApp.m_nCurrentMarket == kMarketCM ? kMarketCM : kMarketCD;
}

} // namespace

int CLockoutIntervalDlg::ReadSystemTimeOut(int market) {
    // Turns the -1 of an unreadable period into 0, which the prompt describes as disabled.
    return std::max(Period(LockoutIntervalDlgRead(kSystemTimeOut, market)), 0);
}

int CLockoutIntervalDlg::WriteSystemTimeOut(int seconds, int market) {
    return Write(kSystemTimeOut, QString::number(seconds), market);
}

int CLockoutIntervalDlg::ReadUserTimeOut(int market) {
    const int seconds = Period(LockoutIntervalDlgRead(kUserTimeOut, market));
    // Only an unreadable value falls back to the system period; a stored 0 is a valid choice and
    // is kept.
    return seconds < 0 ? ReadSystemTimeOut(market) : seconds;
}

int CLockoutIntervalDlg::WriteUserTimeOut(int seconds, int market) {
    return Write(kUserTimeOut, QString::number(seconds), market);
}

int CLockoutIntervalDlg::ReadUseSystemTimeOut(int market) {
    // Only the exact text "No" turns this off, so a missing setting means the system period is
    // used.
    return LockoutIntervalDlgRead(kUseSystemTimeOut, market) == QLatin1String("No") ? 0 : 1;
}

int CLockoutIntervalDlg::WriteUseSystemTimeOut(int useSystem, int market) {
    return Write(kUseSystemTimeOut, useSystem ? QStringLiteral("Yes") : QStringLiteral("No"),
                 market);
}

CLockoutIntervalDlg::CLockoutIntervalDlg(QWidget* parent)
    : QDialog(parent), m_nMarket(CurrentMarket()) {
    setObjectName(win::DialogItemName(kIdTemplate));
    setWindowTitle(QLatin1String(kCaption));
    DialogParts::UseDialogFont(this);
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(QLatin1String(kPrompt), this);
    prompt->setWordWrap(true);
    layout->addWidget(prompt);
    auto* row = new QHBoxLayout;
    m_pPeriod = new QLineEdit(this);
    m_pPeriod->setObjectName(win::DialogItemName(kIdPeriod));
    // The pattern lets no sign through, which is why OnOk does not test for negative numbers, but
    // it does accept an empty text.
    m_pPeriod->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_pPeriod));
    prompt->setBuddy(m_pPeriod);
    row->addWidget(m_pPeriod);
    row->addWidget(new QLabel(QStringLiteral("minutes"), this));
    row->addStretch();
    layout->addLayout(row);
    m_pUseSystem = new QCheckBox(QLatin1String(kUseSystemText), this);
    m_pUseSystem->setObjectName(win::DialogItemName(kIdUseSystem));
    layout->addWidget(m_pUseSystem);
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(win::DialogItemName(kIdStatus));
    layout->addWidget(m_pStatus);
    connect(DialogParts::AddOkCancel(this, layout), &QDialogButtonBox::accepted, this,
            &CLockoutIntervalDlg::OnOk);

    m_pUseSystem->setChecked(ReadUseSystemTimeOut(m_nMarket) != 0);
    connect(m_pUseSystem, &QCheckBox::clicked, this, &CLockoutIntervalDlg::Refresh);
    // setChecked does not emit clicked, so the first fill of the period has to be called for.
    Refresh();
}

void CLockoutIntervalDlg::Refresh() {
    if (m_pUseSystem->isChecked()) {
        // Whole minutes only: 900 seconds show as 15, 90 seconds as 1. Either branch replaces what
        // was typed with the stored value, so ticking or clearing the box drops an unsaved entry.
        m_pPeriod->setText(QString::number(ReadSystemTimeOut(m_nMarket) / 60));
        m_pPeriod->setEnabled(false);
        return;
    }
    m_pPeriod->setText(QString::number(ReadUserTimeOut(m_nMarket) / 60));
    m_pPeriod->setEnabled(true);
    m_pPeriod->setFocus();
    m_pPeriod->selectAll();
}

void CLockoutIntervalDlg::OnOk() {
    m_pStatus->clear();
    // Digits only; an empty text counts as 0, and a number too long to read as too many.
    bool ok = false;
    const QString text = m_pPeriod->text();
    const int minutes = text.isEmpty() ? 0 : text.toInt(&ok);
    // ok stays false for an empty text because toInt is not called, hence the separate test.
    // kMaxMinutes must not exceed 546: 546 * 60 = 32760 fits the 16-bit session value below, 547 *
    // 60 = 32820 does not.
    if ((!text.isEmpty() && !ok) || minutes > kMaxMinutes) {
        m_pStatus->setText(QLatin1String(kTooLong));
        m_pPeriod->setFocus();
        return;
    }
    CMarketSession& session = gApp.m_Sessions[m_nMarket];
    session.m_nTradingParams[CMarketSession::kIdleTimeoutParam] = std::int16_t(minutes * 60);
    if (m_pUseSystem->isChecked()) {
        // The user's own period is left as stored, so it appears again when the box is cleared
        // later.
        WriteUseSystemTimeOut(1, m_nMarket);
    } else {
        WriteUseSystemTimeOut(0, m_nMarket);
        WriteUserTimeOut(minutes * 60, m_nMarket);
    }
    accept();
}
