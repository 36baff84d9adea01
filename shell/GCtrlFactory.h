#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include <cstdint>

class CGButton;
class CGEdit;
class CGLabel;
class QWidget;

// Makes the labels, typed edit fields and buttons of a view's input strip and counts the
// creations asked for (each counter moves before the control is made). The caller owns what it
// gets; a null answer means the control could not be allocated.
class CGCtrlFactory {
public:
    // A label in the font of the application's font table at fontNumber (the default font
    // for a number outside the table).
    CGLabel* CreateLabel(const QString& text, std::uint32_t style, const QRect& rect,
                         QWidget* parent, int fontNumber, const QColor& textColor,
                         const QColor& backColor, int id);
    CGEdit* CreateEdit(const QString& items, std::uint32_t style, const QRect& rect,
                       QWidget* parent, int id, int kind, int keyNotify, int listMode, int subKind);
    CGButton* CreateButton(const QString& text, std::uint32_t style, const QRect& rect,
                           QWidget* parent, int id);

    int GetLabelCount() const { return m_nLabels; }
    int GetEditCount() const { return m_nEdits; }
    int GetButtonCount() const { return m_nButtons; }

private:
    int m_nLabels = 0;
    int m_nEdits = 0;
    int m_nButtons = 0;
};
