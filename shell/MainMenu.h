#pragma once

// The main frame's resources as data: the main menu (menu 143), the two accelerator tables (143
// while nobody is logged on, 128 in a session) and the main toolbar (toolbar 128) with the data
// word of each button.

#include <cstdint>
#include <span>

namespace MainMenu {

constexpr int kMenuMain = 143;
constexpr int kAccelStartup = 143;
constexpr int kAccelSession = 128;
constexpr int kToolbarMain = 128;

// One item of the main menu: a command, a separator (id 0, no text) or the start of a popup
// (id -1) whose items follow up to the next popup.
struct Item {
    int id;
    const char* text;
};
constexpr int kSeparator = 0;
constexpr int kPopup = -1;
std::span<const Item> Items();

// One accelerator: key (virtual-key code), modifiers and command.
enum Modifier : std::uint8_t { kNone = 0, kShift = 1, kCtrl = 2, kAlt = 4 };
struct Accelerator {
    int vk;
    std::uint8_t modifiers;
    int id;
};
// The entries of an accelerator table; empty for an unknown id.
std::span<const Accelerator> AcceleratorTable(int tableId);

// The buttons of the main toolbar in order (0 is a separator) with their short labels.
struct Button {
    int id;
    const char* label;
};
std::span<const Button> ToolbarButtons();

// The data word of a toolbar button: bit 31 carried for the Customize Toolbar dialog, bit 30
// customisable (the dialog lists it, logon completion shows it), low 16 bits the right-click
// command. 0 for any other id.
constexpr std::uint32_t kDataCarried = 1u << 31;
constexpr std::uint32_t kDataCustomisable = 1u << 30;
std::uint32_t ButtonDataWord(int id);

// The text of a command in the main menu, as written there ("Market By &Price \tF6"); empty
// for a command the menu does not have.
const char* CommandText(int id);

} // namespace MainMenu
