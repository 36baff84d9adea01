/*
 * Serves the main menu, keyboard shortcuts and toolbar from constant tables, with the command id
 * as the link between them. Items, AcceleratorTable and ToolbarButtons hand out read-only views of
 * whole tables; ButtonDataWord and CommandText scan a table for one id and answer a neutral value
 * when it is not there. Nothing derives one table from another, so a command that is added or
 * renumbered has to be changed in each table that names it. No state changes at run time, so the
 * calls may come in any order.
 */
#include "shell/MainMenu.h"

#include "platform/win/VirtualKeys.h"

#include <algorithm>

namespace MainMenu {
namespace {

using namespace win;

// A flat list in display order: an item belongs to the nearest kPopup entry above it, so moving a
// line can move the command to another popup, and the list has to begin with a popup. In a text, &
// marks the mnemonic letter and the part after the tab is the shortcut shown to the user. That
// part is only text: "Market &Watch\tF4" works by key because kSession binds F4 to 7007, so both
// places change together. Separators carry a null text, which a reader must not use as a string.
constexpr Item kMainMenuItems[] = {
    {kPopup, "&Market"},
    {7007, "Market &Watch\tF4"},
    {7002, "Market By &Price \tF6"},
    {7001, "Market By &Order\tF5"},
    {32789, "&Spread MBP\tCtrl+F7"},
    {32874, "Market By Aggregate\tCtrl+Shift+F6"},
    {32876, "91 Day TBill MBP\tCtrl+Alt+F6 "},
    {32879, "Options Chain\tCtrl+Shift+F7"},
    {kSeparator, nullptr},
    {7004, "Market &Inquiry\tF11"},
    {7005, "&Auction Inquiry\tShift+F11"},
    {7006, "Snap &Quote\tF9"},
    {7003, "Mar&ket Movement\tShift+F10"},
    {32814, "&Liquidity Schedule\tShift+PgDn"},
    {kSeparator, nullptr},
    {32860, "&Graphs and Charting Tool\tCtrl+Shift+S"},
    {32895, "I&ndex Graph"},

    {kPopup, "&Orders"},
    {7008, "&Buy Order Entry\tF1"},
    {7009, "&Sell Order Entry\tF2"},
    {7010, "Order &Modification \tShift+F2"},
    {7011, "Order &Cancellation\tShift+F1"},
    {32822, "Q&uick Order Cancellation\tShift+F3"},
    {7024, "S&pread Order\tCtrl+F3"},
    {32817, "Offline Order Entr&y\tShift+F9"},
    {32868, "Closeout Order E&ntry\tCtrl+Shift+X"},
    {kSeparator, nullptr},
    {32881, "&Kill Switch\tCtrl+K"},
    {32882, "Trading Member Kill S&witch\tCtrl+Shift+K"},
    {kSeparator, nullptr},
    {32809, "Order &Entry Default\tCtrl+E"},
    {32852, "&Ord Entry Default From Market Watch\tCtrl+D"},
    {32856, "En&able Warning Check for Ord Entry/Mod/Cxl\tCtrl+Shift+C"},
    {32858, "Limit Price &Focus\tCtrl+Shift+P"},
    {32850, "&Disable Inquiry\tCtrl+P"},

    {kPopup, "&Books"},
    {7012, "&Outstanding Orders\tF3"},
    {32818, "Sp&read Outstanding Orders\tCtrl+F11"},
    {7013, "Ord&er Status\tShift+F12"},
    {32823, "Spre&ad Order Status\tCtrl+F8"},
    {7014, "Activity &Log\tF7"},
    {32821, "Spread Activit&y Log\tAlt+F2"},
    {7015, "Pre&vious Trades\tF8"},
    {kSeparator, nullptr},
    {32812, "Tra&de Modification \tShift+F5"},
    {32813, "&Trade Cancellation \tShift+F4"},
    {32869, "Multiple Trade Cxl/ Mod\tShift+F6"},
    {222, "Trade Mod / COL / Trade Cxl Status\tCtrl+Shift+N"},
    {32829, "&Give Up Trades\tCtrl+G"},

    {kPopup, "&Information"},
    {7019, "&Security List\tShift+F7"},
    {32851, "Spread &Combination List\tCtrl+F12"},
    {208, "Asset L&ist\tCtrl+Shift+A"},
    {32819, "Acti&ve Security List\tCtrl+S"},
    {32788, "Short &Descriptor\tCtrl+F9"},
    {32805, "Co&ntract Descriptor\tShift+F8"},
    {32806, "So&rt Market Watch\tAlt+F5"},
    {32807, "DBSnapS&hot\tCtrl+PgDn"},
    {kSeparator, nullptr},
    {7016, "Net &Position\tAlt+F6"},
    {32877, "Portfolio &Monitor\tCtrl+Shift+E"},
    {32886, "Buy Back Trades"},

    {kPopup, "&Calculators"},
    {7025, "Options Calculator\tCtrl+PgUp"},
    {32870, "Advanced Option Calculator\tShift+PgUp"},
    {32871, "Volatility and Interest Rates\tCtrl+Shift+V"},
    {32875, "Yield Calculato&r\tCtrl+Shift+Y"},
    {32884, "Future Price/Yield Calculator\tCtrl+Y"},
    {32885, "Zero Coupon Yield Curve"},
    {kSeparator, nullptr},
    {32864, "Enable Implied &Volatility\tCtrl+Shift+I"},
    {32865, "Enable Option &Greeks\tCtrl+Shift+G"},

    {kPopup, "&Limits"},
    {32834, "Order Li&mits\tCtrl+Shift+O"},
    {32835, "User/&Branch/CollateralLimits\tCtrl+Shift+L"},
    {32808, "Client M&aster\tCtrl+Shift+M"},
    {32859, "Debarred Clie&nt Master\tCtrl+Shift+D"},
    {kSeparator, nullptr},
    {32848, "&Reset User ID\tCtrl+Shift+R"},
    {32872, "Reset Password\tCtrl+Shift+T"},
    {32878, "Unlock User\tCtrl+Shift+U"},

    {kPopup, "&Print"},
    {32815, "O&ffLine Print\tCtrl+F"},
    {32816, "&Online Print\tCtrl+O"},
    {32820, "&Report Reprint"},
    {7017, "Online Back&up \t Alt+F7"},

    {kPopup, "&Setup"},
    {32771, "&Sys Config\tCtrl+SpaceBar"},
    {32828, "&Auto-lock Interval\tCtrl+L"},
    {32786, "&Ticker Selection\tAlt+F8"},
    {32839, "&Configure Alerts"},

    {kPopup, "&Window"},
    {32791, "&Message Window\tF10"},
    {32787, "&Full Message Window\tCtrl+F10"},
    {32790, "On&line Filter\tCtrl+Shift+F"},
    {32836, "&Offline Filter\tShift+F"},
    {kSeparator, nullptr},
    {32780, "Me&nu Bar\tCtrl+M"},
    {32782, "CD Tic&ker\tCtrl+Q"},
    {32827, "Asse&t Window\tCtrl+I"},

    {kPopup, "&Help"},
    {7026, "&Help\tAlt+F1"},
    {32798, "&About"},
    {kSeparator, nullptr},
    {32803, "Log&out\tAlt+F4"},
};

// The virtual-key code of a letter is its upper-case ASCII code, so the character itself serves as
// the code: VK('S') is 83. Pass capitals only, because lower-case characters have the codes of
// other keys; 'a' is 97, which is numeric keypad 0.
constexpr int VK(char letter) {
    return static_cast<int>(letter);
}

// Keys of the logon screen.
constexpr Accelerator kStartup[] = {
    {VK('O'), kAlt, 32773},
    {VK('N'), kAlt, 32774},
    {VK('X'), kAlt, 32775},
    {VK('U'), kAlt, 32777},
};

// Function keys have consecutive codes, so the number on the key is an offset from VK_F1, counted
// from 1: F(1) is 112 and F(12) is 112 + 12 - 1 = 123. F(0) would give 111, the keypad's divide
// key, which kSession binds to a command of its own.
constexpr int F(int n) {
    return VK_F1 + n - 1;
}

// Keys of a session: those the menu shows, and those that only keys reach.
constexpr Accelerator kSession[] = {
    {F(4), kNone, 7007},
    {F(6), kNone, 7002},
    {F(5), kNone, 7001},
    {F(7), kCtrl, 32789},
    {F(6), kCtrl | kShift, 32874},
    {F(6), kCtrl | kAlt, 32876},
    {F(7), kCtrl | kShift, 32879},
    {F(11), kNone, 7004},
    {F(11), kShift, 7005},
    {F(9), kNone, 7006},
    {F(10), kShift, 7003},
    {VK_NEXT, kShift, 32814},
    {VK('S'), kCtrl | kShift, 32860},
    {F(1), kNone, 7008},
    {VK_ADD, kNone, 7008},
    {F(2), kNone, 7009},
    {VK_SUBTRACT, kNone, 32853},
    {F(2), kShift, 7010},
    {F(1), kShift, 7011},
    {F(3), kShift, 32822},
    {F(3), kCtrl, 7024},
    {F(9), kShift, 32817},
    {VK('X'), kCtrl | kShift, 32868},
    {VK('K'), kCtrl, 32881},
    {VK('K'), kCtrl | kShift, 32882},
    {VK('E'), kCtrl, 32809},
    {VK('D'), kCtrl, 32852},
    {VK('C'), kCtrl | kShift, 32856},
    {VK('P'), kCtrl | kShift, 32858},
    {VK('P'), kCtrl, 32850},
    {F(3), kNone, 7012},
    {F(11), kCtrl, 32818},
    {F(12), kShift, 7013},
    {F(8), kCtrl, 32823},
    {F(7), kNone, 7014},
    {F(2), kAlt, 32821},
    {F(8), kNone, 7015},
    {F(5), kShift, 32812},
    {F(4), kShift, 32813},
    {F(6), kShift, 32869},
    {VK('N'), kCtrl | kShift, 222},
    {VK('G'), kCtrl, 32829},
    {F(7), kShift, 7019},
    {F(12), kCtrl, 32851},
    {VK('A'), kCtrl | kShift, 208},
    {VK('S'), kCtrl, 32819},
    {F(9), kCtrl, 32788},
    {F(8), kShift, 32805},
    {F(5), kAlt, 32806},
    {VK_NEXT, kCtrl, 32807},
    {F(6), kAlt, 7016},
    {VK('E'), kCtrl | kShift, 32877},
    {VK_PRIOR, kCtrl, 7025},
    {VK_PRIOR, kShift, 32870},
    {VK('V'), kCtrl | kShift, 32871},
    {VK('Y'), kCtrl | kShift, 32875},
    {VK('Y'), kCtrl, 32884},
    {VK('I'), kCtrl | kShift, 32864},
    {VK('G'), kCtrl | kShift, 32865},
    {VK('O'), kCtrl | kShift, 32834},
    {VK('L'), kCtrl | kShift, 32835},
    {VK('M'), kCtrl | kShift, 32808},
    {VK('D'), kCtrl | kShift, 32859},
    {VK('R'), kCtrl | kShift, 32848},
    {VK('T'), kCtrl | kShift, 32872},
    {VK('U'), kCtrl | kShift, 32878},
    {VK('F'), kCtrl, 32815},
    {VK('O'), kCtrl, 32816},
    {F(7), kAlt, 7017},
    {VK_SPACE, kCtrl, 32771},
    {VK('L'), kCtrl, 32828},
    {F(8), kAlt, 32786},
    {F(10), kNone, 32791},
    {F(10), kCtrl, 32787},
    {VK('F'), kCtrl | kShift, 32790},
    {VK('F'), kShift, 32836},
    {VK('M'), kCtrl, 32780},
    {VK('Q'), kCtrl, 32782},
    {VK('I'), kCtrl, 32827},
    {F(1), kAlt, 7026},
    {F(4), kAlt, 32803},
    {VK_TAB, kCtrl, 32841},
    {F(9), kAlt, 32843},
    {F(10), kAlt, 32843},
    {F(11), kAlt, 32843},
    {F(12), kAlt, 32843},
    {VK_SPACE, kAlt, 32843},
    {VK('R'), kShift, 32838},
    {F(3), kAlt, 7020},
    {F(4), kCtrl, 7021},
    {F(6), kCtrl, 7022},
    {F(1), kCtrl, 7023},
    {VK('L'), kShift, 32778},
    {VK('W'), kCtrl, 32781},
    {VK('P'), kAlt, 32785},
    {VK_PRIOR, kAlt, 32792},
    {VK('T'), kCtrl | kShift | kAlt, 32831},
    {F(2), kCtrl, 32837},
    {VK('T'), kCtrl, 32804},
    {VK('Q'), kAlt, 32833},
    {VK_DIVIDE, kNone, 32810},
    {VK_MULTIPLY, kNone, 32811},
};

// The array order is the order on the toolbar. Separators have id 0 and a null label, whereas 7018
// is a real button with an empty label, so tell the two apart by id. Each button here also has an
// entry in kDataWords; one added without it gets the data word 0, with neither flag and no
// right-click command.
constexpr Button kMainMenuButtons[] = {
    {7002, "MBP"},   {7003, "MM"},   {7004, "MI"},  {7006, "SQ"},  {7007, "MW"},    {0, nullptr},
    {7008, "Buy"},   {7009, "Sell"}, {7010, "Mod"}, {7011, "Cxl"}, {0, nullptr},    {7012, "OO"},
    {7013, "OS"},    {7014, "AL"},   {7015, "PT"},  {0, nullptr},  {7016, "NP"},    {7017, "Bkp"},
    {7018, ""},      {7019, "SL"},   {0, nullptr},  {7024, "Spd"}, {7025, "Calc"},  {0, nullptr},
    {32807, "Snap"}, {0, nullptr},   {32881, "KS"}, {32879, "OC"}, {32882, "TMKS"}, {7026, "Help"},
};

// Pairs a button's command id with its packed flags and right-click command.
struct DataWord {
    int id;
    std::uint32_t word;
};
// Flags and command share one word without overlap because the command ids fit in 16 bits. For
// 7012 the word is 0x40000000 | 32818 = 0x40008032: customisable, not carried, right-click command
// 32818. Take the low half as unsigned, since ids from 32768 up have bit 15 set and would turn
// negative in a signed 16-bit value. Entries with flags alone have 0 there, meaning no right-click
// command.
constexpr DataWord kDataWords[] = {
    {7002, kDataCustomisable | 32789},
    {7003, kDataCarried | kDataCustomisable | 32814},
    {7012, kDataCustomisable | 32818},
    {7013, kDataCustomisable | 32823},
    {7014, kDataCustomisable | 32821},
    {7004, kDataCustomisable},
    {7006, kDataCustomisable},
    {7007, kDataCustomisable},
    {7008, kDataCustomisable},
    {7009, kDataCustomisable},
    {7010, kDataCustomisable},
    {7011, kDataCustomisable},
    {7015, kDataCustomisable},
    {7024, kDataCustomisable},
    {32879, kDataCustomisable},
    {7016, kDataCarried | kDataCustomisable},
    {7017, kDataCarried | kDataCustomisable},
    {7019, kDataCarried | kDataCustomisable},
    {7025, kDataCarried | kDataCustomisable},
    {7026, kDataCarried | kDataCustomisable},
    {32807, kDataCarried | kDataCustomisable},
    {32881, kDataCarried | kDataCustomisable},
    {32882, kDataCarried | kDataCustomisable},
    {7018, kDataCarried},
};

} // namespace

// The view stays valid for the whole run, as the table has static storage; the same holds for the
// other spans returned here.
std::span<const Item> Items() {
    return kMainMenuItems;
}

// Compare the whole modifier set when matching a key: in the session table T with Ctrl, with
// Ctrl+Shift and with Ctrl+Shift+Alt are three different commands. Several keys may also lead to
// one command, as F1 and the keypad's plus both give 7008.
std::span<const Accelerator> AcceleratorTable(int tableId) {
    if (tableId == kAccelStartup) return kStartup;
    if (tableId == kAccelSession) return kSession;
    return {};
}

std::span<const Button> ToolbarButtons() {
    return kMainMenuButtons;
}

// A linear search is enough for a table this short. A separator's id 0 has no entry and so gives 0
// as well.
std::uint32_t ButtonDataWord(int id) {
    for (const DataWord& d : kDataWords)
        if (d.id == id) return d.word;
    return 0;
}

// The id > 0 test keeps structural entries from matching. Without it, 0 would find a separator and
// return its null text, and -1 would return the first popup's title, "&Market". The result is
// therefore never null. The mnemonic mark and the shortcut after the tab are still in the text, so
// a caller that wants a bare name has to strip them.
const char* CommandText(int id) {
    for (const Item& item : kMainMenuItems)
        if (item.id == id && item.id > 0) return item.text;
    // Also reached by commands that exist only as a key or button, such as 7020 or 7018.
    return "";
}

} // namespace MainMenu
