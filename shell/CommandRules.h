#pragma once

// When the main frame's commands may run and which carry a check mark: the frame asks these
// rules before it shows a menu, for its toolbar buttons, and before it runs any command (a
// command from a key included); a disabled command does not run. The rules read the two
// market sessions, the option flags and a few windows; they decide and never paint.

#include <optional>

namespace CommandRules {

// What the rules read, taken at one moment.
struct State {
    bool cmOn = false; // the capital-market session is logged on
    bool cdOn = false; // the currency-derivatives session is logged on
    int cmType = 0;    // user types of the two sessions
    int cdType = 0;
    int category = 0; // the currency-derivatives member category
    // The option flags of the application data.
    bool disablePrimary = false;
    bool defaultFromMW = false;
    bool orderConfirmation = false;
    bool orderPriceFocus = false;
    bool impVolatility = false;
    bool optionGreeks = false;
    // The frame and its windows.
    bool hasMenu = false;
    bool cdTickerExists = false; // the first window of kind 3
    bool cdTickerShown = false;
    bool cmTickerShown = false;    // the first window of kind 2
    bool assetFrameShown = false;  // the frame of the first window of kind 6
    bool fullMessageShown = false; // the frame of the first window of kind 10
    int messageFrameHeight = -1;   // the frame of the first window of kind 4; -1 for none

    // The state as the application data and the windows give it now (GUI thread).
    static State Current();
};

// A command's state: enabled, and its check mark (set or cleared; none leaves it as it is).
struct Ui {
    bool enabled = true;
    std::optional<bool> checked;
};

// The state of a command that has a rule; none for any other command, which is enabled.
std::optional<Ui> Evaluate(int id, const State& state);

// The commands that have rules, in the order of the table.
int RuleCount();
int RuleCommand(int index);

} // namespace CommandRules
