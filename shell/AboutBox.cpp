/*
 * Builds the About box and the progress box in code, naming their controls by resource id through
 * win::DialogItemName. The progress box keeps no pointers to its label and bar: its setter and
 * getters look them up by those names on each call, so the names given in the constructor must
 * match the ones searched for.
 */
#include "shell/AboutBox.h"

#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "shell/AppData.h"
#include "shell/ResourceIds.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const kAboutCaption = "About ZOVA-CDS";
const char* const kVersionFormat = "ZOVA-CDS Version\t\t - %1";
const char* const kTitle1 = "ZOVA-CDS";
const char* const kTitle2 = "Trader Work Station for the Currency Derivatives Market";
const char* const kLegalNotice =
    "This program is protected by copyright law. Unauthorised copying or distribution of this "
    "program, or of any part of it, may result in civil and criminal penalties.";
const char* const kTechSupportButton = "Tech Support...";
const char* const kTechSupportText =
    "For technical support please contact the ZOVA-CDS support team at +91 22 4000 0000.";
const char* const kMessageCaption = "ZOVA-CDS";

constexpr double kLegalPointSize = 6.8;
constexpr int kTitlePixelHeight = 13;

// Dialog units of the progress box and their size in pixels for the dialog font.
constexpr int kProgressWidthDlu = 194;
constexpr int kProgressHeightDlu = 38;
constexpr int kProgressRange = 1000;
constexpr int kDluX = 6;  // average character width of the dialog font, in pixels, over 4
constexpr int kDluY = 13; // character height, over 8

// The label starts without a parent; adding it to a layout already installed on the dialog makes
// the dialog its owner.
QLabel* AddLabel(QVBoxLayout* layout, int id, const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(win::DialogItemName(id));
    layout->addWidget(label);
    return label;
}

} // namespace

QString CAboutBox::VersionLine(const QString& productVersion) {
    return QString::fromLatin1(kVersionFormat).arg(productVersion);
}

CAboutBox::CAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(win::DialogItemName(kIdAboutBox));
    setWindowTitle(QString::fromLatin1(kAboutCaption));
    auto* layout = new QVBoxLayout(this);

    QFont titleFont(QStringLiteral("Verdana"));
    titleFont.setPixelSize(kTitlePixelHeight);
    titleFont.setBold(true);
    AddLabel(layout, kIdcAboutTitle1, QString::fromLatin1(kTitle1))->setFont(titleFont);
    AddLabel(layout, kIdcAboutTitle2, QString::fromLatin1(kTitle2))->setFont(titleFont);

    const QString version = VersionLine(gApp.GetVersionString());
    for (const int id : {kIdcAboutVersion1, kIdcAboutVersion2, kIdcAboutVersion3}) {
        AddLabel(layout, id, version);
    }

    QFont legalFont(QStringLiteral("Tahoma"));
    // The size is fractional, so it needs the floating-point setter; setPointSize takes whole
    // points only.
    legalFont.setPointSizeF(kLegalPointSize);
    QLabel* legal = AddLabel(layout, kIdcAboutLegal, QString::fromLatin1(kLegalNotice));
    legal->setFont(legalFont);
    // Without wrapping, the whole notice would ask for one line's width and stretch the dialog.
    legal->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName(win::DialogItemName(kIdOk));
    ok->setDefault(true);
    QPushButton* support =
        buttons->addButton(QString::fromLatin1(kTechSupportButton), QDialogButtonBox::ActionRole);
    support->setObjectName(win::DialogItemName(kIdcTechSupport));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(support, &QPushButton::clicked, this, &CAboutBox::OnTechSupport);
    layout->addWidget(buttons);
}

void CAboutBox::OnTechSupport() {
    win::MessageBox(0, QString::fromLatin1(kTechSupportText), QString::fromLatin1(kMessageCaption),
                    win::MB_OK | win::MB_ICONINFORMATION);
}

// CustomizeWindowHint without a title hint is what takes the caption away.
CProgressBox::CProgressBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint) {
    setObjectName(win::DialogItemName(kIdProgressBox));
    // Multiplying before dividing keeps the integer arithmetic close: 194 * 6 / 4 is 291 and 38 *
    // 13 / 8 is 61, where 6 / 4 taken first would give 1 and a width of 194.
    setFixedSize(kProgressWidthDlu * kDluX / 4, kProgressHeightDlu * kDluY / 8);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(this);
    text->setObjectName(win::DialogItemName(kIdcProgressText));
    text->setAlignment(Qt::AlignCenter);
    auto* bar = new QProgressBar(this);
    bar->setObjectName(win::DialogItemName(kIdcProgressBar));
    bar->setTextVisible(false);
    bar->setRange(0, kProgressRange);
    // A new QProgressBar holds a value below its minimum, so this makes Position() return 0 before
    // the first SetProgress.
    bar->setValue(0);
    layout->addWidget(text);
    layout->addWidget(bar);
}

// QProgressBar ignores a value outside its range: a position of 1200 changes the text but leaves
// the bar where it was. The lookups are used unchecked and rely on the constructor's object names.
void CProgressBox::SetProgress(const QString& text, int position) {
    findChild<QLabel*>(win::DialogItemName(kIdcProgressText))->setText(text);
    findChild<QProgressBar*>(win::DialogItemName(kIdcProgressBar))->setValue(position);
}

QString CProgressBox::Text() const {
    return findChild<QLabel*>(win::DialogItemName(kIdcProgressText))->text();
}

// Reads back what the bar holds, which after an out-of-range SetProgress is the earlier position.
int CProgressBox::Position() const {
    return findChild<QProgressBar*>(win::DialogItemName(kIdcProgressBar))->value();
}
