#pragma once

#include "platform/win/MsgTarget.h"
#include "shell/GCtrlFactory.h"
#include "shell/MDIWindowCreateInfo.h"

#include <QByteArray>
#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <vector>

class CGEdit;
class CGLabel;
class CMDIChild;
struct OrderPreset;

// The base of nearly every child window: a plain child window that fills its CMDIChild frame.
// It gives all windows one shape: a fixed set of virtual operations through which the main
// frame, the commands, the themes and the frame drive a window without knowing its class; two
// slot arrays of input controls and labels made through the control factory, addressed by slot
// index (a control's id is its slot index); one routing of the keys and clicks the controls
// report; colours, focus placement, caption toggling and forwarders to the frame's pane tabs.
//
// A derived constructor sets the window kind and the slot counts (SetSlotCounts). The view gets
// its handle from whoever creates its window (the frame, or a worker thread for a view that
// lives there) and owns every control in its arrays.
class CMDIChildView : public QWidget, public win::CMsgTarget {
    Q_OBJECT
public:
    // The class by which frames create a plain view.
    static const ViewClass kClass;

    CMDIChildView();
    ~CMDIChildView() override;

    // --- virtual operations, in their order ---
    // Stores the pane's title; 0 refuses it.
    virtual int SetCaption(const QString& text);
    // Stores the preset-source flag of the application data. Called with 0 when the view gets
    // the focus or a click and when its frame is shown.
    virtual void SetPresetSourceFlag(int flag);
    // Opens the view for a purpose, with the record posted for it; 1 when shown.
    virtual int ShowView(int mode, const void* record);
    // Fills an order preset from the view's selection; 0 makes the order command give up.
    virtual int GetOrderDefaults(OrderPreset* preset);
    // Fills the frame's placement; the base only makes the frame never shown.
    virtual void SetDefaultPlacement();
    // Applies the state a theme saved for the window (null: none), then the frame's display mode.
    virtual void ApplyThemeState(const QByteArray* state);
    // The window's own state for a saved theme; empty for none.
    virtual QByteArray GetThemeState();
    virtual int RestoreLayout();
    virtual int SaveLayout(int n);
    // The window id (kind x 1000 + instance); -1 for a window that keeps none.
    virtual int GetWindowId();
    // The frame moved the view because tabs, the tab scroll bar or the caption changed.
    virtual void OnFrameLayoutChanged();
    virtual int OnEnterKey(int index, win::LPARAM value);
    virtual void OnInputKey(int index);
    // Every notification whose user value is non-zero.
    virtual void OnInputNotify(int index, std::uint32_t code, std::uint32_t value);
    // The Enter step: validate the inputs and send or start the request.
    virtual int Submit();
    // Escape: hides the frame and frees the window's slot of its kind.
    virtual void CloseView();
    // Escape in a strip that stays shown: the keys, when it has them, go back to the window that
    // had them before.
    void HandKeysBack();
    virtual void OnFieldChanged(int index);
    virtual void OnLabelClick(std::uint32_t flags, int x, int y);
    virtual void OnClickAt(int x, int y);

    // A command of the menu, an accelerator or the toolbar, offered to the active window's view
    // before its frame, the main frame and the application; true when the view handled it. The
    // base handles none.
    virtual bool OnCmdMsg(int id);

    // --- identity ---
    int GetWindowKind() const { return m_nWindowKind; }
    std::int16_t GetPaneId() const { return m_nPaneId; }
    void SetPaneId(std::int16_t id) { m_nPaneId = id; }
    const QString& GetCaption() const { return m_strCaption; }
    CMDIChild* GetFrame() const { return m_pFrame; }
    void SetFrame(CMDIChild* frame) { m_pFrame = frame; }
    // kind x 1000 + the open windows of the kind, for the derived windows' GetWindowId.
    int MakeWindowId() const;
    // The view in a slot of the window-kind table while its window is live, else null.
    static CMDIChildView* InSlot(int kind, int index);
    // Enters the view in the window-kind table under its frame's kind: the slot index, -1 when
    // the kind's row is full. A view of a class that names no kind takes the frame's, so that
    // it leaves the table when it goes.
    int RegisterAsKind(int kind);
    // The colours of this view's tab; the tab strip reads them at every paint.
    const QColor* TabBackColor() const { return &m_TabBkColor; }
    const QColor* TabTextColor() const { return &m_TabTextColor; }
    void SetTabColors(const QColor& back, const QColor& text);

    // --- controls by slot ---
    int GetInputCount() const { return m_nInputCount + m_nExtraInputCount; }
    int CreateLabel(const QString& text, std::uint32_t style, const QRect& rect, QWidget* parent,
                    int fontNumber, const QColor& textColor, const QColor& backColor, int index);
    int CreateEdit(const QString& text, std::uint32_t style, const QRect& rect, QWidget* parent,
                   int index, int kind, int keyNotify, int listMode, int subKind);
    int CreateButton(const QString& text, std::uint32_t style, const QRect& rect, QWidget* parent,
                     int index);
    QWidget* GetInput(int index) const;
    CGLabel* GetLabel(int index) const;
    void SetEditType(int index, int kind);
    int AddEditItem(int index, const QString& text, unsigned id);
    void ClearEdit(int index);
    int SelectEditItem(int index, const QString& text, unsigned id, int add);
    void SetEditListWrap(int index, int wrap);
    void LimitEditText(int index, int length);

    // Moves the focus from input slot index to the next enabled, visible input (backwards with
    // Shift held), wrapping around; the focus stays when no other input qualifies.
    void FocusNextInput(int index);
    // The view takes the focus: its first usable input gets it.
    void TakeFocus();

    // Text and back colour of a control as the view paints it: edits black on white, labels
    // in their own colours, disabled labels black on grey.
    struct ControlColors {
        QColor text;
        QColor back;
    };
    ControlColors OnCtlColor(const QWidget* control) const;

    // Shows or hides the frame by its display mode (1 or 3 shown, 0 or 2 hidden).
    void ApplyDisplayMode();
    // Removes or adds the frame's caption.
    void ToggleCaption(int extraHeight);

    // --- layout values ---
    // The frame's part of this window's layout value followed by the window's own fields.
    QString FormatLayoutValue(const QStringList& ownFields) const;
    // Applies the frame's part of a layout value (a damaged field leaves its aspect unchanged)
    // and answers the window's own fields.
    QStringList ApplyLayoutValue(const QString& text);
    // Writes a layout value into the current user's settings; on failure tells the user
    // "Couldn't store column settings!" and answers 0.
    int StoreLayoutValue(const QString& name, const QString& value);
    // Reads a layout value; a missing or blank one is written with the default and the default
    // used.
    QString LoadLayoutValue(const QString& name, const QString& defaultValue);

    // --- the frame's pane tabs ---
    int AreTabsVisible() const;
    int ShowTabs();
    int HideTabs(int keepSize);
    int AddPane(int select);
    int RemovePane(int paneId, int destroy);
    int GetCurrentTab() const;
    int SelectAdjacentTab(int direction, int wrap);
    int GetContextTabIndex() const;
    int GetPaneIdAt(int index) const;
    int EditPaneTitle(int index);
    int GetTabsFlag() const;
    int SetFrameFlag(int value);
    bool FrameHasCaption() const;

protected:
    // Declares the slot counts and sizes the arrays.
    void SetSlotCounts(int inputs, int extraInputs, int labels);

    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    int m_nWindowKind = -1;

    // The keys and clicks the inputs report (WM_NOTIFY); a window that filters them first takes
    // the message and passes on what it lets through.
    win::LRESULT OnNotify(win::WPARAM wParam, win::LPARAM lParam);
    // The view takes the focus: its first input that may take it gets it.
    virtual void OnSetFocus();

private:
    win::LRESULT OnCommand(win::WPARAM wParam, win::LPARAM lParam);
    bool InputSlotFree(int index) const;
    bool Eligible(int index) const;
    void PaintControl(QWidget* control) const;
    template <class T> T* InputAs(int index) const;

    CMDIChild* m_pFrame = nullptr;
    std::int16_t m_nPaneId = 0;
    QString m_strCaption;
    QColor m_TabBkColor;
    QColor m_TabTextColor;
    CGCtrlFactory m_CtrlFactory;
    int m_nInputCount = 0;
    int m_nExtraInputCount = 0;
    int m_nLabelCount = 0;
    std::vector<QPointer<QWidget>> m_Inputs; // a CGEdit or CGButton per slot, or null
    std::vector<QPointer<CGLabel>> m_Labels;
    bool m_bTakingFocus = false;
};
