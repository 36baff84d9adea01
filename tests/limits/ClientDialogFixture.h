/*
 * Puts a client dialog on screen and works it through its real controls, so that tests see what a
 * user would. Open makes the dialog and keeps it; the helpers that fill, click and read look their
 * controls up in it, so Open comes first. Click delivers posted messages before it returns, and a
 * test can check the outcome at once. The file choosers are static members of the dialog class:
 * they are replaced for each test by one that notes the folder it was given and answers
 * chosenFile, then put back.
 */
#pragma once

// The client dialogs driven as a user drives them: the dialog on screen and active, its
// controls found by their ids, message boxes answered by the fixture's responder (m_boxes),
// file dialogs answered by the test.

#include "controls/GEdit.h"
#include "limits/ClientMasterDlg.h"
#include "platform/win/DialogItems.h"
#include "services/GlobalHandler.h"
#include "tests/controls/ControlsTestSupport.h"
#include "tests/limits/ClientsFixture.h"
#include "tests/platform/WinTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

class ClientDialogFixture : public ClientsFixture {
protected:
    using D = CClientMasterDlg;

    void SetUp() override {
        ClientsFixture::SetUp();
        savedChoosers = {D::s_fnChooseSaveFile, D::s_fnChooseUploadFile};
        // The replacement captures this fixture, so it must not stay in the static member after
        // the test; TearDown restores the saved one.
        D::s_fnChooseSaveFile = [this](QWidget*, const QString& folder) {
            chooserFolders.push_back(folder);
            return chosenFile;
        };
        D::s_fnChooseUploadFile = D::s_fnChooseSaveFile;
    }
    void TearDown() override {
        // The dialog goes first, while the replaced choosers and the base fixture it was opened
        // under are still in place.
        dialog.reset();
        D::s_fnChooseSaveFile = savedChoosers.first;
        D::s_fnChooseUploadFile = savedChoosers.second;
        ClientsFixture::TearDown();
    }

    // Opens a dialog of the class on screen, as a run of it starts.
    template <class Dialog = CClientMasterDlg>
    Dialog& Open(const std::function<void(CClientMasterDlg&)>& beforeInit = {}) {
        // beforeInit runs when the handle exists but OnInitDialog has not, the moment to set what
        // the initialisation reads. The reference returned lasts until the next Open or TearDown,
        // as the fixture owns the dialog.
        auto* made = new win::Final<Dialog>();
        made->CreateHandle();
        dialog.reset(made);
        if (beforeInit) beforeInit(*made);
        made->OnInitDialog();
        ShowActive(*made);
        return *made;
    }

    // Gives null when no child has both the id and the type T. The helpers below use the result
    // unchecked, so the id must exist in the open dialog.
    template <class T = QWidget> T* Ctl(int id) const {
        return dialog->findChild<T*>(win::DialogItemName(id));
    }
    CGEdit* Edit(int id) const { return Ctl<CGEdit>(id); }
    QTreeWidget* List() const { return Ctl<QTreeWidget>(D::kIdList); }
    QString Status() const { return Ctl<QLabel>(D::kIdStatus)->text(); }
    bool Enabled(int id) const { return Ctl(id)->isEnabled(); }
    // Controls carry their id as object name. The result is -1 when nothing has the focus and 0
    // when the name is not a number.
    int FocusId() const {
        const QWidget* focus = QApplication::focusWidget();
        return focus ? focus->objectName().toInt() : -1;
    }

    void Click(int id) {
        Ctl<QPushButton>(id)->click();
        wintest::DeliverPosted();
    }
    // Arguments left out clear their fields: Fill("A1") also empties name, participant and PAN, so
    // nothing remains from an earlier search.
    void Fill(const char* account, const char* name = "", const char* participant = "",
              const char* pan = "") {
        Edit(D::kIdAccount)->setText(QLatin1String(account));
        Edit(D::kIdName)->setText(QLatin1String(name));
        Edit(D::kIdParticipant)->setText(QLatin1String(participant));
        Edit(D::kIdPan)->setText(QLatin1String(pan));
    }
    void Search(const char* account = "") {
        Fill(account);
        Click(D::kIdSearch);
    }
    // The accounts the list shows, in order.
    std::vector<std::string> Rows() const {
        std::vector<std::string> out;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            out.push_back(List()->topLevelItem(i)->text(D::kColAccount).toStdString());
        return out;
    }
    std::vector<std::string> SelectedRows() const {
        std::vector<std::string> out;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            if (List()->topLevelItem(i)->isSelected())
                out.push_back(List()->topLevelItem(i)->text(D::kColAccount).toStdString());
        return out;
    }
    // A click on a row, as the mouse gives it.
    void ClickRow(int row) {
        // The row must exist. Its rectangle is in viewport coordinates, which is why the events go
        // to the viewport and not to the tree itself.
        QTreeWidgetItem* item = List()->topLevelItem(row);
        const QPoint at = List()->visualItemRect(item).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // The last button argument is the set still held down: the left one during the press,
            // none once it is released.
            QMouseEvent e(type, at, List()->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
            QCoreApplication::sendEvent(List()->viewport(), &e);
        }
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const win::MessageBoxRecord& b : m_boxes->Boxes())
            out.push_back(b.text.toStdString());
        return out;
    }

    std::unique_ptr<QDialog> dialog;
    // The save chooser first, then the upload chooser.
    std::pair<D::FileChooser, D::FileChooser> savedChoosers;
    QString chosenFile;
    QStringList chooserFolders;
};
