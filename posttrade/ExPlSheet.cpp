/*
 * Builds the two-page window, moves the user between the inquiry page and the entry page, and runs
 * the wait for the host. Calls of the record handler and the validator arrive through the link
 * interface and go on to the inquiry page or to whichever page is shown. BeginWait opens a wait,
 * HostMessageTaken prolongs it, and EndWaitCursor closes it for a reply, for the time limit and
 * for the destructor. The maker hooks are read in the constructor alone, so they must be installed
 * before a sheet is made.
 */
#include "posttrade/ExPlSheet.h"

#include "platform/win/DialogItems.h"
#include "posttrade/ExPlEntryPage.h"
#include "posttrade/ExPlInquiryPage.h"
#include "posttrade/ExPlListLine.h"
#include "posttrade/ExPlMsgFormatter.h"
#include "posttrade/ExPlValidator.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "shell/CommandDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Selects the item of a combo box whose text is the given one.
void SelectItem(QWidget* page, int id, const QString& text) {
    if (auto* combo = page->findChild<QComboBox*>(win::DialogItemName(id))) {
        // findText matches the whole text with its case and gives -1 when the list lacks it; the
        // combo then keeps its earlier selection.
        const int index = combo->findText(text);
        if (index >= 0) combo->setCurrentIndex(index);
    }
}

void SetEditText(QWidget* page, int id, const QString& text) {
    if (auto* edit = page->findChild<QLineEdit*>(win::DialogItemName(id))) edit->setText(text);
}

constexpr int kMessageLine = 1133;

} // namespace

// --- the pages ---

CExPlSheetPage::CExPlSheetPage(int templateId, const QString& caption)
    : CPropertyPage(templateId, caption), m_pMessage(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    // The stretch is added first and takes the spare height, which keeps the message line at the
    // bottom edge.
    layout->addStretch();
    m_pMessage->setObjectName(win::DialogItemName(kMessageLine));
    layout->addWidget(m_pMessage);
}

void CExPlSheetPage::SetMessageText(const QString& text) {
    m_pMessage->setText(text);
}

QString CExPlSheetPage::MessageText() const {
    return m_pMessage->text();
}

QString CExPlSheetPage::TakeMessage() {
    return {};
}

// Null while the page sits in no sheet of this type, so the result needs a test before use.
CExPlSheet* CExPlSheetPage::Sheet() const {
    return dynamic_cast<CExPlSheet*>(GetSheet());
}

// --- the sheet ---

CExPlSheet::PageMaker CExPlSheet::s_fnMakeInquiryPage;
CExPlSheet::PageMaker CExPlSheet::s_fnMakeEntryPage;

// The handler and the validator are made before the pages, because the page makers receive this
// sheet and may ask for them. The inquiry page must be added first: the page constants are
// positions, and GetPage results are cast on that basis.
CExPlSheet::CExPlSheet(const QString& caption, QWidget* owner)
    : CPropertySheet(caption, owner, kInquiryPage),
      m_pHandler(std::make_unique<CExPlMsgFormatter>(this)),
      m_pValidator(std::make_unique<CExPlValidator>(this)) {
    AddPage(s_fnMakeInquiryPage ? s_fnMakeInquiryPage(*this)
                                : new win::Final<CExPlInquiryPage>(*this));
    AddPage(s_fnMakeEntryPage ? s_fnMakeEntryPage(*this) : MakeExPlEntryPage(*this));
    m_bPrepared = false;
    SetWizardMode();
}

CExPlSheet::~CExPlSheet() {
    // The override cursor belongs to the whole application, so a sheet destroyed during a wait
    // would leave it set for the other windows.
    if (m_bWaiting) EndWaitCursor();
}

CExPlSheetPage* CExPlSheet::InquiryPage() const {
    return static_cast<CExPlSheetPage*>(GetPage(kInquiryPage));
}

CExPlSheetPage* CExPlSheet::EntryPage() const {
    return static_cast<CExPlSheetPage*>(GetPage(kEntryPage));
}

CExPlSheetPage* CExPlSheet::ShownPage() const {
    const int index = GetActiveIndex();
    return index == kInquiryPage || index == kEntryPage
               ? static_cast<CExPlSheetPage*>(GetPage(index))
               : nullptr;
}

void CExPlSheet::EnableControlRange(bool enable, int first, int last) {
    if (CExPlSheetPage* page = ShownPage()) page->EnableControlRange(enable, first, last);
}

void CExPlSheet::AddListRecord(const ExPlListRecord& record) {
    InquiryPage()->FormatListLine(&record);
}

bool CExPlSheet::IsLocalView() const {
    return InquiryPage()->IsLocalView();
}

QByteArray CExPlSheet::GetSelectedLine() const {
    return InquiryPage()->SelectedLine();
}

int32_t CExPlSheet::GetSelectedEntryTime() const {
    return InquiryPage()->SelectedEntryTime();
}

int CExPlSheet::OpenEntryPage(bool modify) {
    ClearMessage();
    // The entry page is made active before it prepares itself, because EnableControlRange acts on
    // the active page.
    SetActivePage(kEntryPage);
    CExPlSheetPage* entry = EntryPage();
    const int prepared = modify ? entry->PrepareModify() : entry->PrepareNew();
    if (prepared) return prepared;
    // On a refusal the text is taken from the entry page first and shown on the inquiry page after
    // the switch back.
    m_strMessage = entry->TakeMessage();
    SetActivePage(kInquiryPage);
    InquiryPage()->SetMessageText(m_strMessage);
    return 0;
}

void CExPlSheet::ReturnToInquiry() {
    // Switching comes before reloading, so that a wait begun by the reload puts its message and
    // its timer on the inquiry page.
    SetActivePage(kInquiryPage);
    InquiryPage()->LoadFromSheet();
    m_bPrepared = false;
}

void CExPlSheet::PlaceSheet() {
    // Centred at the size its pages give it, not at the size of a window not yet laid out.
    adjustSize();
    const QWidget* owner = parentWidget();
    const QRect area =
        owner ? owner->geometry() : (screen() ? screen()->availableGeometry() : QRect());
    // With an area of 1000 by 800 at the origin and a sheet of 400 by 300, the centres are (499,
    // 399) and (199, 149), and the sheet moves to (300, 250).
    if (area.isValid()) move(area.center() - rect().center());
}

bool CExPlSheet::BeginWait(Qt::CursorShape cursor) {
    grabMouse();
    // Read before the new cursor is set; afterwards the answer would be true every time.
    const bool previous = QApplication::overrideCursor() != nullptr;
    QApplication::setOverrideCursor(QCursor(cursor));
    m_bWaiting = true;
    CExPlSheetPage* page = ShownPage();
    if (page) page->SetMessageText(StringTable::LoadString(IDS_QC_SENDING));
    const auto* target = dynamic_cast<const win::CMsgTarget*>(page);
    // The page's handle is kept so that a restarted time limit runs on the same page, even if
    // another one is shown by then.
    m_hWaitPage = target ? target->GetSafeHwnd() : 0;
    m_HostWait.Sent(m_hWaitPage, 0);
    return previous;
}

void CExPlSheet::OnWaitTimer(win::UINT_PTR id) {
    // Timers other than the running time limit are left alone. The handler gives up its wait
    // before the cursor goes back, and the message comes last to replace the sending text.
    if (!m_HostWait.OnTimer(id)) return;
    m_pHandler->GiveUpWait();
    EndWaitCursor();
    if (CExPlSheetPage* page = ShownPage())
        page->SetMessageText(QString::fromLatin1(CAwaitedReply::kNoReplyText));
}

void CExPlSheet::HostMessageTaken() {
    // Both tests are needed: without them a message arriving after the wait ended would start a
    // new time limit that nobody waits for.
    if (m_bWaiting && m_HostWait.Waiting()) m_HostWait.Sent(m_hWaitPage, 0);
}

bool CExPlSheet::EndWaitCursor() {
    m_HostWait.Drop();
    releaseMouse();
    // The time limit and the mouse are let go in either case, but the cursor is restored just once
    // per wait, since a further restore would remove a cursor set by someone else.
    if (!m_bWaiting) return false;
    m_bWaiting = false;
    QApplication::restoreOverrideCursor();
    return true;
}

void CExPlSheet::EndWait() {
    EndWaitCursor();
}

void CExPlSheet::SetInquiryContract(const ExPlCriteria& criteria) {
    CExPlSheetPage* page = InquiryPage();
    SelectItem(page, kInstrumentCombo, FieldString(criteria.instrument));
    SetEditText(page, ExPlControl::kSymbol, FieldString(criteria.symbol));
    SetEditText(page, kExpiryEdit, FieldString(criteria.expiry));
    SetEditText(page, kStrikeEdit, FieldString(criteria.strike));
    SelectItem(page, kOptionTypeCombo, FieldString(criteria.optionType));
}

void InstallExPlSheet() {
    CommandDialogs::SetMaker(
        CommandDialogs::Dialog::ExPlSheet,
        [](QWidget* owner, const QString& caption, int) -> QDialog* {
            auto* sheet = new CExPlSheet(
                caption.isEmpty()
                    ? QLatin1String(
                          CommandDialogs::ClassOf(CommandDialogs::Dialog::ExPlSheet).title)
                    : caption,
                owner);
            sheet->Prepare();
            // PlaceSheet centres by the sheet's size at that moment, so it follows Prepare.
            sheet->PlaceSheet();
            return sheet;
        });
}
