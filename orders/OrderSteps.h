#pragma once

// The steps an order window takes one order through: what each step shows on the status and
// prompt lines, which field an error names, and what a key does in the confirm step and to the
// fields while a step runs. Plain decisions; COrderWindow acts on them.

#include <QString>

#include <cstdint>

// StepState: where the window is with its order.
enum StepState : std::int32_t {
    Ready = 0,           // waits for the first Enter
    Validating = 1,      // an Enter step runs, or a host answer is awaited
    Rejected = 2,        // validation failed; the error line shows why
    Editing = 3,         // the user changes fields after a rejection or the confirm step
    AwaitingConfirm = 4, // validated; the fields are disabled until the confirm key
    Sending = 5,         // the request is being handed to the host
    Complete = 6,        // the request has been sent
};

namespace OrderSteps {

// The status line (label 0) and the prompt line (label 1) of a step. In Rejected nothing is
// written: the error line stays.
struct Lines {
    bool write = false;
    QString status;
    QString prompt;
};
// operation: the preset's (5 entry, 3 modification, 4 cancellation, 6 quick cancellation);
// detailsShown: 1 once a fetched order fills the fields; confirmPrompt: the request's.
Lines StatusLines(int operation, int state, int detailsShown, const QString& confirmPrompt);

// The field index an ErrorFieldCode names; -1 for a code that names none.
int ErrorFieldIndex(int errorFieldCode);

// The key flags of the keypad's Enter: the extended bit and scan code 0x1C.
inline constexpr std::uint16_t kKeypadEnterFlags = 0x11C;
// The key flags of the main keyboard's Enter: scan code 0x1C without the extended bit.
inline constexpr std::uint16_t kMainEnterFlags = 0x1C;

// What a key-down does in AwaitingConfirm.
enum class ConfirmKey {
    Confirm, // send the request
    Leave,   // back to editing (Tab, or the main keyboard's Enter)
    Pass,    // nothing here; the keys of every state follow
    End,     // nothing at all
};
// rightControlDown: the right-hand Ctrl key is held; warningChecks: the user's
// OrderWarningChecks setting.
ConfirmKey ConfirmStepKey(int operation, int key, std::uint16_t flags, bool rightControlDown,
                          bool warningChecks);

// What a field's key notification does while a step runs.
enum class FieldKey {
    Drop,            // the key is not handled
    Handle,          // handled as ever
    EditThenHandle,  // Rejected: the state becomes Editing first
    ReadyThenHandle, // Escape in Complete: the state becomes Ready first
    Confirm,         // right-hand Ctrl in AwaitingConfirm: send the request
};
// lastFillKind: the last 1250 sub-code (4 after auction details).
FieldKey GateFieldKey(int operation, int state, int lastFillKind, int key, bool rightControlDown);

} // namespace OrderSteps
