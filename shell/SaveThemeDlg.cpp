/*
 * Asks for a theme name in a modal dialog and hands it over in m_strName once it has passed the
 * character check.
 */
#include "shell/SaveThemeDlg.h"

#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "shell/DialogParts.h"
#include "shell/ResourceIds.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr char kSaveThemeDlgCaption[] = "Save Theme";
constexpr char kRefused[] = "Theme Name cannot contain ";
constexpr char kRefusedCaption[] = "Theme Name";
} // namespace

CSaveThemeDlg::CSaveThemeDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(win::DialogItemName(kIdSaveThemeDlg));
    setWindowTitle(QLatin1String(kSaveThemeDlgCaption));
    DialogParts::UseDialogFont(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Save Theme As:"), this));
    m_pName = new QLineEdit(this);
    m_pName->setObjectName(win::DialogItemName(kIdcThemeName));
    m_pName->setMaxLength(kMaxName);
    m_pName->setMinimumWidth(200);
    layout->addWidget(m_pName);
    QDialogButtonBox* buttons = DialogParts::AddOkCancel(this, layout);
    // The signal goes to the override below, so OK cannot close the dialog without the check.
    connect(buttons, &QDialogButtonBox::accepted, this, &CSaveThemeDlg::accept);
}

void CSaveThemeDlg::accept() {
    const QString name = m_pName->text();
    // The string_view ends before the terminating null, so just the visible characters of
    // kForbidden are tested.
    for (const char c : std::string_view(kForbidden))
        if (name.contains(QLatin1Char(c))) {
            win::MessageBox(0, QLatin1String(kRefused) + QLatin1String(kForbidden),
                            QLatin1String(kRefusedCaption), win::MB_OK | win::MB_ICONSTOP);
            return;
        }
    // Stored after the check has passed; a refused or cancelled name leaves m_strName as it was.
    m_strName = name;
    QDialog::accept();
}
