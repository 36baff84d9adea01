/*
 * Creates the controls of an input strip, counting each request and then passing the arguments on
 * to GCtrlFactoryMake, which allocates the control. A counter can therefore run ahead of the
 * controls that exist.
 */
#include "shell/GCtrlFactory.h"

#include "controls/GButton.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "shell/AppData.h"

#include <new>

namespace {

template <class T, class... Args> T* GCtrlFactoryMake(Args&&... args) {
    // Just a failed allocation becomes null; another exception from a constructor passes through
    // to the caller.
    try {
        return new win::Final<T>(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

CGLabel* CGCtrlFactory::CreateLabel(const QString& text, std::uint32_t style, const QRect& rect,
                                    QWidget* parent, int fontNumber, const QColor& textColor,
                                    const QColor& backColor, int id) {
    ++m_nLabels;
    // The number is tested before it indexes the table; a font slot that is empty gives null too,
    // as a number outside the table does.
    const QFont* font = fontNumber >= 0 && fontNumber < CAppData::kFontSlots
                            ? gApp.m_pFonts[static_cast<std::size_t>(fontNumber)].get()
                            : nullptr;
    return GCtrlFactoryMake<CGLabel>(text, style, rect, parent, font, textColor, backColor, id);
}

CGEdit* CGCtrlFactory::CreateEdit(const QString& items, std::uint32_t style, const QRect& rect,
                                  QWidget* parent, int id, int kind, int keyNotify, int listMode,
                                  int subKind) {
    ++m_nEdits;
    return GCtrlFactoryMake<CGEdit>(items, style, rect, parent, id, kind, keyNotify, listMode,
                                    subKind);
}

CGButton* CGCtrlFactory::CreateButton(const QString& text, std::uint32_t style, const QRect& rect,
                                      QWidget* parent, int id) {
    ++m_nButtons;
    return GCtrlFactoryMake<CGButton>(text, style, rect, parent, id);
}
