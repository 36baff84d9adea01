#pragma once

// Window style bits the controls take at creation, with the values of the original window
// system, and the look they give a Qt widget.

#include <cstdint>

class QTreeView;
class QWidget;

namespace ctrl {

constexpr std::uint32_t WS_CHILD = 0x40000000;
constexpr std::uint32_t WS_VISIBLE = 0x10000000;
constexpr std::uint32_t WS_DISABLED = 0x08000000;
constexpr std::uint32_t WS_BORDER = 0x00800000;
constexpr std::uint32_t WS_TABSTOP = 0x00010000;
// Frames.
constexpr std::uint32_t WS_CAPTION = 0x00C00000; // a title bar (with a border)
constexpr std::uint32_t WS_DLGFRAME = 0x00400000;
constexpr std::uint32_t WS_THICKFRAME = 0x00040000; // a sizing border

// Edit fields.
constexpr std::uint32_t ES_CENTER = 0x0001;
constexpr std::uint32_t ES_RIGHT = 0x0002;
constexpr std::uint32_t ES_UPPERCASE = 0x0008;
constexpr std::uint32_t ES_PASSWORD = 0x0020;
constexpr std::uint32_t ES_AUTOHSCROLL = 0x0080;
constexpr std::uint32_t ES_READONLY = 0x0800;

// Labels.
constexpr std::uint32_t SS_CENTER = 0x0001;
constexpr std::uint32_t SS_RIGHT = 0x0002;
constexpr std::uint32_t SS_CENTERIMAGE = 0x0200; // text centred vertically, on one line
constexpr std::uint32_t SS_SUNKEN = 0x1000;

// Extended styles.
constexpr std::uint32_t WS_EX_STATICEDGE = 0x00020000; // a three-dimensional border

// Buttons: the type is the low four bits.
constexpr std::uint32_t BS_TYPEMASK = 0x000F;
constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x0001;
constexpr std::uint32_t BS_AUTOCHECKBOX = 0x0003; // a check box that toggles on a click

// Applies the WS_ bits: shown, enabled, framed (edit fields), reached by Tab.
void ApplyWindowStyle(QWidget* widget, std::uint32_t style);

// A report list with grid lines (the list-view extended style): a thin line under every row
// and right of every cell.
void ShowGridLines(QTreeView* list);

} // namespace ctrl
