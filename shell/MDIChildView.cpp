/*
 * Provides the base behaviour of a view inside a child frame: its input and label slots, keyboard
 * and focus handling, colours, saved layout and place in the registry of window kinds. Controls
 * are created into numbered slots, and the slot number doubles as the control id, so a WM_NOTIFY
 * or WM_COMMAND message leads back to its slot. OnNotify and OnCommand turn these messages into
 * calls of small operations, such as OnEnterKey and OnFieldChanged, whose versions here do little
 * or nothing. SetSlotCounts has to run before controls are created. Work on the frame or its tabs
 * goes through m_pFrame, which may be null.
 */
#include "shell/MDIChildView.h"

#include "controls/ControlNotify.h"
#include "controls/GButton.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "platform/win/Keys.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/LayoutValue.h"
#include "shell/MDIChild.h"
#include "shell/MainFrameAccess.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>

namespace {

const QColor kMDIChildViewWhite(255, 255, 255);
const QColor kMDIChildViewBlack(0, 0, 0);
const QColor kDisabledLabelBack(192, 192, 192);
const char* const kLayoutNotStored = "Couldn't store column settings!";
const char* const kMDIChildViewMessageCaption = "ZOVA-CDS";
const QString kBlankValue = QStringLiteral(" ");

// Codes of the notifications the view routes besides letters and digits.
constexpr std::uint32_t kCodeTab = 9;
constexpr std::uint32_t kCodeEnter = 13;
constexpr std::uint32_t kCodeEscape = 27;
// 38 and 40 are the virtual key codes of the arrows. As characters they are "&" and "(", so
// IsLetterOrDigit does not match them and an arrow is not reported twice.
constexpr std::uint32_t kCodeUp = 38;
constexpr std::uint32_t kCodeDown = 40;

bool IsLetterOrDigit(std::uint32_t code) {
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
           (code >= 'a' && code <= 'z');
}

// How far the saved screen rectangles of the layout values lie below the frame's place: the
// toolbar's height when it is hidden and the menu's when the main window has none.
int MainFrameShift() {
    // Without a main window nothing is shifted.
    const CMainFrameAccess* main = gApp.m_pMainFrame;
    if (!main) return 0;
    int shift = 0;
    if (!main->IsToolbarVisible()) shift += gApp.GetToolbarHeight();
    if (!main->HasMenu()) shift += gApp.GetMenuHeight();
    return shift;
}

} // namespace

// Lets a frame create a view without knowing its type; CMDIChild::AddPane falls back on this entry
// when its creation data names no class.
const ViewClass CMDIChildView::kClass{"CMDIChildView",
                                      [] { return new win::Final<CMDIChildView>; }};

CMDIChildView::CMDIChildView()
    : m_TabBkColor(QApplication::palette().color(QPalette::Button)),
      m_TabTextColor(kMDIChildViewBlack) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, kMDIChildViewWhite);
    setPalette(p);
    setFocusPolicy(Qt::StrongFocus);
    // Both handlers are set up in the constructor, so messages from controls created later find
    // them in place.
    OnMessage(win::WM_NOTIFY, [this](win::WPARAM w, win::LPARAM l) { return OnNotify(w, l); });
    OnMessage(win::WM_COMMAND, [this](win::WPARAM w, win::LPARAM l) { return OnCommand(w, l); });
}

CMDIChildView::~CMDIChildView() {
    // A view that goes leaves no entry of its kind behind.
    const int slot = gApp.m_WindowKinds.FindWindowIndex(m_nWindowKind, this);
    if (slot >= 0) gApp.m_WindowKinds.Unregister(m_nWindowKind, slot);
    // The controls may have been created under another parent, so the view deletes them itself
    // instead of relying on Qt's parent chain. A QPointer whose widget is already gone is null,
    // and deleting null does nothing.
    for (QPointer<QWidget>& input : m_Inputs)
        delete input.data();
    for (QPointer<CGLabel>& label : m_Labels)
        delete label.data();
}

int CMDIChildView::RegisterAsKind(int kind) {
    // The first kind sticks: a later registration under another kind does not change the one that
    // CloseView, MakeWindowId and the destructor use.
    if (m_nWindowKind < 0) m_nWindowKind = kind;
    return gApp.m_WindowKinds.Register(kind, this);
}

void CMDIChildView::SetSlotCounts(int inputs, int extraInputs, int labels) {
    m_nInputCount = inputs;
    m_nExtraInputCount = extraInputs;
    m_nLabelCount = labels;
    // The counts are stored first because GetInputCount() is asked for the size. Until this has
    // run the lists are empty, so the Create functions find no slot and return 0. Negative counts
    // are treated as 0.
    m_Inputs.resize(static_cast<std::size_t>(std::max(0, GetInputCount())));
    m_Labels.resize(static_cast<std::size_t>(std::max(0, labels)));
}

// --- virtual operations ---

int CMDIChildView::SetCaption(const QString& text) {
    // The result tells the frame whether a title is accepted: CMDIChild::FinishPaneTitleEdit reads
    // 0 as a refusal. The tab's own text is set by the frame, not here.
    m_strCaption = text;
    return 1;
}

void CMDIChildView::SetPresetSourceFlag(int flag) {
    // The flag belongs to the application, not to this view: the last view to write it decides for
    // all.
    gApp.m_bPresetFromMarketWatch = flag;
}

int CMDIChildView::ShowView(int, const void*) {
    show();
    return 1;
}

int CMDIChildView::GetOrderDefaults(OrderPreset*) {
    return 1;
}

void CMDIChildView::SetDefaultPlacement() {
    if (m_pFrame) m_pFrame->Placement().displayMode = kDisplayNever;
}

void CMDIChildView::ApplyThemeState(const QByteArray*) {
    ApplyDisplayMode();
    // ApplyDisplayMode may just have shown this view. If another pane is the frame's current one,
    // it has to go back behind it.
    if (m_pFrame && m_pFrame->GetView() != this) hide();
}

QByteArray CMDIChildView::GetThemeState() {
    return {};
}

int CMDIChildView::RestoreLayout() {
    return 1;
}

int CMDIChildView::SaveLayout(int) {
    return 1;
}

int CMDIChildView::GetWindowId() {
    return -1;
}

void CMDIChildView::OnFrameLayoutChanged() {}

int CMDIChildView::OnEnterKey(int, win::LPARAM) {
    return Submit();
}

void CMDIChildView::OnInputKey(int index) {
    OnFieldChanged(index);
}

void CMDIChildView::OnInputNotify(int, std::uint32_t, std::uint32_t) {}

int CMDIChildView::Submit() {
    return 0;
}

// Closing hides the frame and marks the view's slots as free; the object itself stays alive. A
// view that is already hidden just has its slots freed.
void CMDIChildView::CloseView() {
    CMDIChild* frame = m_pFrame;
    const bool stays = frame && frame->Placement().displayMode == kDisplayStays;
    if (!stays && isVisible()) {
        if (frame) {
            frame->ShowFrame(0);
            // The flag is set when a normally displayed frame closes, was not in the
            // kFocusMarketWatch mode and leaves no earlier window in the focus history to go back
            // to.
            if (frame->GetFocusMode() != kFocusMarketWatch &&
                frame->Placement().displayMode == kDisplayNormal && gApp.m_FocusHistory.empty())
                gApp.m_bPresetFromMarketWatch = 1;
        }
    } else if (isVisible()) {
        return; // a window that stays shown keeps its slot
    }
    gApp.m_WindowKinds.SetFreeAll(m_nWindowKind, this, true);
}

void CMDIChildView::HandKeysBack() {
    // Focus moves when it lies inside this frame and is otherwise left alone, so closing one
    // window does not pull the keys from another. A missing focus widget counts as outside.
    if (m_pFrame && m_pFrame->isAncestorOf(window()->focusWidget()))
        gApp.ActivatePreviousWindow(m_pFrame->GetSafeHwnd());
}

void CMDIChildView::OnFieldChanged(int) {}

// The base view treats a click on a label like one on its own surface and drops the flags; an
// override can tell the two apart.
void CMDIChildView::OnLabelClick(std::uint32_t, int x, int y) {
    OnClickAt(x, y);
}

void CMDIChildView::OnClickAt(int, int) {}

// --- identity ---

int CMDIChildView::MakeWindowId() const {
    // Kind 12 with 3 open windows gives 12003. The kinds' ranges stay apart while fewer than 1000
    // windows of a kind are open.
    return m_nWindowKind * 1000 + gApp.m_WindowKinds.OpenCount(m_nWindowKind);
}

CMDIChildView* CMDIChildView::InSlot(int kind, int index) {
    const WindowSlot slot = gApp.m_WindowKinds.Slot(kind, index);
    // The handle is tested before the pointer is touched, because dynamic_cast reads the object
    // and must not run on a window that is gone. An entry of another class gives null too.
    return win::IsWindow(slot.hWnd) ? dynamic_cast<CMDIChildView*>(slot.pWnd) : nullptr;
}

void CMDIChildView::SetTabColors(const QColor& back, const QColor& text) {
    m_TabBkColor = back;
    m_TabTextColor = text;
    if (m_pFrame) m_pFrame->RepaintTabs();
}

// --- controls ---

bool CMDIChildView::InputSlotFree(int index) const {
    // The slots are QPointers, so one whose control was deleted reads as null and can be filled
    // again. The range is tested first, as the last term indexes the list.
    return index >= 0 && index < static_cast<int>(m_Inputs.size()) && !m_Inputs[index];
}

QWidget* CMDIChildView::GetInput(int index) const {
    if (index < 0 || index >= static_cast<int>(m_Inputs.size())) return nullptr;
    return m_Inputs[index];
}

CGLabel* CMDIChildView::GetLabel(int index) const {
    if (index < 0 || index >= static_cast<int>(m_Labels.size())) return nullptr;
    return m_Labels[index];
}

template <class T> T* CMDIChildView::InputAs(int index) const {
    // Null for an index out of range, an empty slot or a control of another type, so the edit
    // functions below need just one test.
    return qobject_cast<T*>(GetInput(index));
}

int CMDIChildView::CreateLabel(const QString& text, std::uint32_t style, const QRect& rect,
                               QWidget* parent, int fontNumber, const QColor& textColor,
                               const QColor& backColor, int index) {
    if (index < 0 || index >= static_cast<int>(m_Labels.size()) || m_Labels[index]) return 0;
    CGLabel* label = m_CtrlFactory.CreateLabel(text, style, rect, parent, fontNumber, textColor,
                                               backColor, index);
    if (!label) return 0;
    m_Labels[index] = label;
    // The filter watches for a change of the enabled state, on which a label's colours depend.
    // Edits keep the same colours either way and need no filter.
    label->installEventFilter(this);
    PaintControl(label);
    return 1;
}

int CMDIChildView::CreateEdit(const QString& text, std::uint32_t style, const QRect& rect,
                              QWidget* parent, int index, int kind, int keyNotify, int listMode,
                              int subKind) {
    // An occupied slot is refused, not replaced: overwriting it would lose the old control, which
    // the destructor then could not delete.
    if (!InputSlotFree(index)) return 0;
    CGEdit* edit = m_CtrlFactory.CreateEdit(text, style, rect, parent, index, kind, keyNotify,
                                            listMode, subKind);
    if (!edit) return 0;
    m_Inputs[index] = edit;
    PaintControl(edit);
    return 1;
}

int CMDIChildView::CreateButton(const QString& text, std::uint32_t style, const QRect& rect,
                                QWidget* parent, int index) {
    if (!InputSlotFree(index)) return 0;
    CGButton* button = m_CtrlFactory.CreateButton(text, style, rect, parent, index);
    if (!button) return 0;
    m_Inputs[index] = button;
    // A click reaches the view as the button's command: its id in the low word, 0 above it.
    connect(button, &QPushButton::clicked, this, [this, button, index] {
        // Button 5 sends 5 in the low word and 0 in the high one, so OnCommand calls OnEnterKey(5,
        // handle): a click and Enter in an input end in the same operation.
        win::SendMessage(GetSafeHwnd(), win::WM_COMMAND, win::MAKELONG(win::WORD(index), 0),
                         static_cast<win::LPARAM>(button->GetSafeHwnd()));
    });
    return 1;
}

void CMDIChildView::SetEditType(int index, int kind) {
    if (CGEdit* edit = InputAs<CGEdit>(index)) edit->SetInputType(kind);
}

int CMDIChildView::AddEditItem(int index, const QString& text, unsigned id) {
    CGEdit* edit = InputAs<CGEdit>(index);
    // -1 says that the slot holds no edit, which keeps it apart from a valid index of 0.
    return edit ? edit->AddListItem(text, id) : -1;
}

void CMDIChildView::ClearEdit(int index) {
    if (CGEdit* edit = InputAs<CGEdit>(index)) {
        // The list and the typed text are separate; clearing one would leave the other standing.
        edit->ClearList();
        edit->clear();
    }
}

int CMDIChildView::SelectEditItem(int index, const QString& text, unsigned id, int add) {
    CGEdit* edit = InputAs<CGEdit>(index);
    return edit ? edit->SelectListItem(text, id, add) : 0;
}

void CMDIChildView::SetEditListWrap(int index, int wrap) {
    if (CGEdit* edit = InputAs<CGEdit>(index)) edit->SetListWrap(wrap);
}

void CMDIChildView::LimitEditText(int index, int length) {
    if (CGEdit* edit = InputAs<CGEdit>(index)) edit->SetLimitText(length);
}

// --- keys, clicks and focus ---

win::LRESULT CMDIChildView::OnNotify(win::WPARAM wParam, win::LPARAM lParam) {
    const auto* nm = reinterpret_cast<const ctrl::NMGEDIT*>(lParam);
    if (!nm) return 0;
    const int id = static_cast<int>(wParam);
    const std::uint32_t code = nm->code;
    // Letters and digits share OnInputKey with the arrows below, so by default both end in
    // OnFieldChanged.
    if (IsLetterOrDigit(code)) OnInputKey(id);
    switch (code) {
    case kCodeTab:
        FocusNextInput(id);
        break;
    case kCodeEnter:
        OnEnterKey(id, static_cast<win::LPARAM>(nm->flags));
        break;
    case kCodeEscape:
        // Escape does not close a view whose frame is set to stay; without a frame there is no
        // such setting and CloseView runs.
        if (!m_pFrame || m_pFrame->Placement().displayMode != kDisplayStays) CloseView();
        break;
    case kCodeUp:
    case kCodeDown:
        OnInputKey(id);
        break;
    case ctrl::kNotifyLabelClick: {
        // Labels send the longer block with the point of the click.
        const auto* click = reinterpret_cast<const ctrl::NMGPOINT*>(lParam);
        OnLabelClick(nm->flags, click->x, click->y);
        break;
    }
    default:
        break;
    }
    // The block is read again after the handlers have run. An override must therefore not delete
    // the sending control on the spot, since the block may lie inside it.
    if (nm->userValue != 0) OnInputNotify(id, code, nm->flags);
    return 0;
}

bool CMDIChildView::OnCmdMsg(int) {
    return false;
}

win::LRESULT CMDIChildView::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    const int id = win::LOWORD(wParam);
    // A high word of 0 marks a plain click; other commands, and ids beyond the input slots, are
    // ignored.
    if (win::HIWORD(wParam) == 0 && id < static_cast<int>(m_Inputs.size())) OnEnterKey(id, lParam);
    return 0;
}

bool CMDIChildView::Eligible(int index) const {
    const QWidget* input = GetInput(index);
    // isVisibleTo(this) leaves out whether the view itself is shown, so inputs can be chosen
    // before the view appears.
    return input && input->isEnabled() && input->isVisibleTo(this);
}

void CMDIChildView::FocusNextInput(int index) {
    const int count = static_cast<int>(m_Inputs.size());
    int found = -1;
    // GetKeyState is negative while the key is down, so this branch is the plain Tab. With four
    // slots it tries 3, 0, 1, 2 from slot 2; with Shift, from slot 1, it tries 0, 3, 2, 1.
    if (win::GetKeyState(win::VK_SHIFT) >= 0) {
        for (int i = index + 1; i < count && found < 0; ++i)
            if (Eligible(i)) found = i;
        for (int i = 0; i <= index && i < count && found < 0; ++i)
            if (Eligible(i)) found = i;
    } else {
        // The smaller of index and count keeps the start inside the list when the sender's id lies
        // beyond it.
        for (int i = std::min(index, count) - 1; i >= 0 && found < 0; --i)
            if (Eligible(i)) found = i;
        for (int i = count - 1; i >= index && i >= 0 && found < 0; --i)
            if (Eligible(i)) found = i;
    }
    // The search ends at the starting slot, so finding that one means there is no other to go to
    // and the focus stays.
    if (found >= 0 && found != index) m_Inputs[found]->setFocus(Qt::TabFocusReason);
}

void CMDIChildView::OnSetFocus() {
    SetPresetSourceFlag(0);
    // Chooses the starting input. With two slots it is the first; from three on it is the first
    // usable one, with the last slot left out of the search: four slots are tried as 0, 1, 2. A
    // view with fewer than two slots keeps the focus itself.
    const int count = static_cast<int>(m_Inputs.size());
    if (count >= 2 && m_Inputs[0]) m_Inputs[0]->setFocus(Qt::OtherFocusReason);
    if (count >= 3) {
        for (int i = 0; i <= count - 2; ++i) {
            if (Eligible(i)) {
                m_Inputs[i]->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
}

void CMDIChildView::TakeFocus() {
    // Qt tells the view of its focus only while its window is active; the view's own steps run
    // once either way.
    const CMDIChild::ProgramFocus programFocus;
    // setFocus may call focusInEvent at once. The flag holds OnSetFocus back there, so that the
    // call below is the one that runs.
    m_bTakingFocus = true;
    setFocus(Qt::OtherFocusReason);
    m_bTakingFocus = false;
    OnSetFocus();
}

void CMDIChildView::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    if (!m_bTakingFocus) OnSetFocus();
}

void CMDIChildView::keyPressEvent(QKeyEvent* e) {
    QWidget::keyPressEvent(e);
    // Covers Escape while the view itself has the focus; an input reports the key through OnNotify
    // instead.
    if (win::TranslateKeyEvent(*e).vk == static_cast<win::WPARAM>(win::VK_ESCAPE)) CloseView();
}

void CMDIChildView::mousePressEvent(QMouseEvent* e) {
    // With Ctrl and Shift held the view is transparent, so that its frame can be dragged by it.
    if ((e->modifiers() & Qt::ControlModifier) && (e->modifiers() & Qt::ShiftModifier)) {
        // An ignored press travels on to the parent widget, which is how the frame gets it.
        e->ignore();
        return;
    }
    if (e->button() == Qt::LeftButton) SetPresetSourceFlag(0);
    QWidget::mousePressEvent(e);
}

void CMDIChildView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) ToggleCaption(0);
    // QWidget's handler passes a double click on to mousePressEvent, so the rules for a press
    // apply to it as well.
    QWidget::mouseDoubleClickEvent(e);
}

// --- colours ---

CMDIChildView::ControlColors CMDIChildView::OnCtlColor(const QWidget* control) const {
    if (const auto* label = qobject_cast<const CGLabel*>(control)) {
        if (!label->isEnabled()) return {kMDIChildViewBlack, kDisabledLabelBack};
        return {label->GetTextColor(), label->GetBkColor()};
    }
    if (qobject_cast<const CGEdit*>(control)) return {kMDIChildViewBlack, kMDIChildViewWhite};
    return {control->palette().color(QPalette::Text), control->palette().color(QPalette::Base)};
}

void CMDIChildView::PaintControl(QWidget* control) const {
    const ControlColors colors = OnCtlColor(control);
    QPalette p = control->palette();
    const bool label = qobject_cast<CGLabel*>(control) != nullptr;
    // Labels and edits draw from different palette roles. Setting a role without a group covers
    // the disabled state too, so Qt's greyed colours do not come through.
    p.setColor(label ? QPalette::WindowText : QPalette::Text, colors.text);
    p.setColor(label ? QPalette::Window : QPalette::Base, colors.back);
    control->setPalette(p);
}

bool CMDIChildView::eventFilter(QObject* watched, QEvent* e) {
    // The event arrives after the state has changed, so PaintControl sees the new one. It is not
    // consumed, and the label still handles it.
    if (e->type() == QEvent::EnabledChange)
        if (auto* label = qobject_cast<CGLabel*>(watched)) PaintControl(label);
    return QWidget::eventFilter(watched, e);
}

// --- frame state ---

void CMDIChildView::ApplyDisplayMode() {
    if (!m_pFrame) return;
    // Two modes bring a hidden view and its frame up, two hide the frame, and other values leave
    // everything as it is.
    switch (m_pFrame->Placement().displayMode) {
    case kDisplayThemeShown:
    case kDisplayStays:
        if (isHidden()) {
            ShowView(0, nullptr);
            m_pFrame->show();
        }
        break;
    case kDisplayNormal:
    case kDisplayNever:
        m_pFrame->hide();
        break;
    default:
        break;
    }
}

void CMDIChildView::ToggleCaption(int extraHeight) {
    if (m_pFrame) m_pFrame->ToggleCaption(extraHeight);
}

// --- layout values ---

QString CMDIChildView::FormatLayoutValue(const QStringList& ownFields) const {
    LayoutValue value;
    if (m_pFrame) {
        FrameRect rect = m_pFrame->WindowRect();
        // The saved rectangle does not depend on which bars are shown. With a hidden toolbar 30
        // high, a frame at 100 is saved as 130; ApplyLayoutValue takes off the 30 if the toolbar
        // is still hidden, and nothing if it is back.
        rect.Offset(0, MainFrameShift());
        value.rect = rect;
        value.caption = m_pFrame->HasCaption();
        value.title = m_pFrame->windowTitle();
    }
    value.fields = ownFields;
    return value.Format();
}

// Counterpart of FormatLayoutValue: applies the frame's part of the text and returns the view's
// own fields for the caller to read. Without a frame the text is just parsed.
QStringList CMDIChildView::ApplyLayoutValue(const QString& text) {
    const LayoutValue value = LayoutValue::Parse(text);
    if (m_pFrame) {
        // The rectangle is the frame's with its caption: the caption is set first.
        if (value.caption && *value.caption != m_pFrame->HasCaption()) ToggleCaption(0);
        // Caption and rectangle are optional in a saved value, and a missing one leaves the frame
        // as it is. The title is set regardless.
        if (value.rect) {
            FrameRect rect = *value.rect;
            rect.Offset(0, -MainFrameShift());
            m_pFrame->MoveToScreenRect(rect);
        }
        m_pFrame->setWindowTitle(value.title);
    }
    return value.fields;
}

// Returns 1 when the value was written. A failure is shown to the user here, so callers need no
// message of their own.
int CMDIChildView::StoreLayoutValue(const QString& name, const QString& value) {
    CAppSettings settings;
    if (settings.WriteCurrentUserValue(name, value)) return 1;
    win::MessageBox(GetSafeHwnd(), QString::fromLatin1(kLayoutNotStored),
                    QString::fromLatin1(kMDIChildViewMessageCaption), win::MB_OK);
    return 0;
}

QString CMDIChildView::LoadLayoutValue(const QString& name, const QString& defaultValue) {
    CAppSettings settings;
    QString value;
    // A missing, empty or single-blank value counts as not set: the default is then written back,
    // so the next call finds it. The default is returned even if that write fails.
    if (settings.ReadCurrentUserValue(name, value) && !value.isEmpty() && value != kBlankValue)
        return value;
    StoreLayoutValue(name, defaultValue);
    return defaultValue;
}

// --- the frame's pane tabs ---

int CMDIChildView::AreTabsVisible() const {
    // This and the functions below pass the request on to the frame. Without one, questions and
    // actions give 0, while those that return an index or id give -1, since 0 is a valid tab.
    return m_pFrame ? m_pFrame->AreTabsVisible() : 0;
}

int CMDIChildView::ShowTabs() {
    return m_pFrame ? m_pFrame->ShowTabs() : 0;
}

int CMDIChildView::HideTabs(int keepSize) {
    return m_pFrame ? m_pFrame->HideTabs(keepSize) : 0;
}

int CMDIChildView::AddPane(int select) {
    // The new pane's class comes from the frame's creation data, so it need not be the class of
    // this view.
    return m_pFrame ? m_pFrame->AddPane(select) : 0;
}

int CMDIChildView::RemovePane(int paneId, int destroy) {
    // With destroy set and this view's own id, the object is deleted before the call returns; the
    // caller must not touch the view afterwards.
    return m_pFrame ? m_pFrame->RemovePane(paneId, destroy) : 0;
}

int CMDIChildView::GetCurrentTab() const {
    return m_pFrame ? m_pFrame->GetCurrentTab() : -1;
}

int CMDIChildView::SelectAdjacentTab(int direction, int wrap) {
    return m_pFrame ? m_pFrame->SelectAdjacentTab(direction, wrap) : -1;
}

int CMDIChildView::GetContextTabIndex() const {
    return m_pFrame ? m_pFrame->GetContextTabIndex() : -1;
}

int CMDIChildView::GetPaneIdAt(int index) const {
    return m_pFrame ? m_pFrame->GetPaneIdAt(index) : -1;
}

int CMDIChildView::EditPaneTitle(int index) {
    // The special indexes -1 and -2 pass through unchanged and are resolved by the frame.
    return m_pFrame ? m_pFrame->EditPaneTitle(index) : 0;
}

int CMDIChildView::GetTabsFlag() const {
    return m_pFrame ? m_pFrame->GetTabsFlag() : 0;
}

int CMDIChildView::SetFrameFlag(int value) {
    return m_pFrame ? m_pFrame->SetFrameFlag(value) : 0;
}

bool CMDIChildView::FrameHasCaption() const {
    return m_pFrame && m_pFrame->HasCaption();
}
