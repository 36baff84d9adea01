/*
 * Holds the decision rules of the order entry steps as functions that keep no state: the caller
 * passes in the operation, the step state and the key, and gets back texts, a field index or an
 * action to carry out. StatusLines picks a table by operation, then a row by state, and turns its
 * ids into text. ErrorFieldIndex maps an error code to a field, by table first and by its own
 * value second. ConfirmStepKey and GateFieldKey sort key presses, and the order of their tests
 * decides the outcome.
 */
#include "orders/OrderSteps.h"

#include "orders/PresetCodes.h"
#include "platform/win/VirtualKeys.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace OrderSteps {
namespace {

// Line texts: a string id, or one of these marks.
constexpr std::uint16_t kEmpty = 0;
// The marks share one number range with the string ids and are tested first, so a real string id
// of 0 to 3 could never be loaded through these tables.
constexpr std::uint16_t kTitle = 1;         // the operation's title
constexpr std::uint16_t kConfirmPrompt = 2; // the request's confirm prompt
// A modification's confirm prompt, a cancellation's "Press Confirm".
constexpr std::uint16_t kChangeConfirm = 3;

struct LineIds {
    std::uint16_t status;
    std::uint16_t prompt;
};
using StateLines = std::array<LineIds, 7>; // by StepState; Rejected writes nothing

// Rows are picked by the numeric state, so their order must follow StepState. The blank third row
// holds a place that keeps the later states aligned.
constexpr StateLines kEntryLines = {{
    {IDS_STEP_ORDER_ENTRY, IDS_STEP_PRESS_ENTER},
    {IDS_STEP_VALIDATING, kEmpty},
    {kEmpty, kEmpty},
    {IDS_STEP_EDITING, IDS_STEP_PRESS_ENTER},
    {IDS_STEP_ORDER_ENTRY, kConfirmPrompt},
    {IDS_STEP_SENDING, kEmpty},
    {IDS_STEP_COMPLETE, kEmpty},
}};
// Modification and cancellation while the order number is asked for, and once its details
// fill the fields.
constexpr StateLines kFetchLines = {{
    {kEmpty, IDS_STEP_PRESS_ENTER_FOR_DETAILS},
    {IDS_STEP_RETRIEVING, kEmpty},
    {kEmpty, kEmpty},
    {kEmpty, IDS_STEP_PRESS_ENTER_FOR_DETAILS},
    {kTitle, kChangeConfirm},
    {IDS_STEP_SENDING, kEmpty},
    {IDS_STEP_COMPLETE, kEmpty},
}};
constexpr StateLines kDetailsLines = {{
    {kTitle, IDS_STEP_PRESS_ENTER},
    {IDS_STEP_VALIDATING, kEmpty},
    {kEmpty, kEmpty},
    {IDS_STEP_EDITING, IDS_STEP_PRESS_ENTER},
    {kTitle, kChangeConfirm},
    {IDS_STEP_SENDING, kEmpty},
    {IDS_STEP_COMPLETE, kEmpty},
}};
constexpr StateLines kQuickCancelLines = {{
    {kEmpty, IDS_STEP_PRESS_ENTER},
    {IDS_STEP_RETRIEVING, kEmpty},
    {kEmpty, kEmpty},
    {IDS_STEP_EDITING, IDS_STEP_PRESS_ENTER},
    {kEmpty, IDS_STEP_PRESS_CONFIRM},
    {IDS_STEP_SENDING, kEmpty},
    {IDS_STEP_COMPLETE, kEmpty},
}};

// The fields the error codes other than their own index name.
struct ErrorField {
    std::initializer_list<int> codes;
    int field;
};
// A code listed here takes its row's field even when it is itself a valid index: code 2 gives
// field 4, not 2. The first matching row wins, so a code should stand in one row only.
const ErrorField kErrorFields[] = {
    {{1, 28}, 1},
    {{2}, 4},
    {{3}, 5},
    {{4}, 6},
    {{5}, 7},
    {{6}, 8},
    {{7}, 9},
    {{8, 72}, 10},
    {{9}, 12},
    {{10}, 13},
    {{11}, 28},
    {{12, 61, 62}, 29},
    {{13, 14, 17}, 15},
    {{15}, 16},
    {{16}, 17},
    {{18}, 19},
    {{19, 63, 64}, 30},
    {{20}, 31},
    {{21}, 26},
    {{22}, 20},
    {{23}, 21},
    {{24}, 22},
    {{25}, 18},
    {{26}, 24},
    {{68, 70, 71, 73, 74, 75, 76, 77, 78, 79, 80, 81, 100}, 33},
    {{104}, 34},
    {{105}, 35},
};
// One more than the highest field index in the table, 35; it also bounds the codes that stand for
// themselves.
constexpr int kFieldCount = 36;

} // namespace

Lines StatusLines(int operation, int state, int detailsShown, const QString& confirmPrompt) {
    const StateLines* table = nullptr;
    std::uint16_t title = kEmpty;
    switch (operation) {
    case PresetOp::kOrderEntry:
        table = &kEntryLines;
        break;
    case PresetOp::kOrderModification:
    case PresetOp::kOrderCancellation:
        table = detailsShown ? &kDetailsLines : &kFetchLines;
        title = operation == PresetOp::kOrderModification ? IDS_STEP_ORDER_MODIFICATION
                                                          : IDS_STEP_ORDER_CANCELLATION;
        break;
    case PresetOp::kQuickCancellation:
        table = &kQuickCancelLines;
        break;
    default:
        return {};
    }
    // This check keeps the row index below inside the table. The default result differs from a row
    // of blanks, which comes back with its first member true.
    if (state < Ready || state > Complete || state == Rejected) return {};
    const auto text = [&](std::uint16_t id) {
        switch (id) {
        case kEmpty:
            return QString();
        case kTitle:
            return StringTable::LoadString(title);
        case kConfirmPrompt:
            return confirmPrompt;
        // With details shown and the state AwaitingConfirm, a modification gets the caller's
        // prompt and a cancellation gets the fixed string, though both use the same row.
        case kChangeConfirm:
            return operation == PresetOp::kOrderModification
                       ? confirmPrompt
                       : StringTable::LoadString(IDS_STEP_PRESS_CONFIRM);
        default:
            return StringTable::LoadString(id);
        }
    };
    const LineIds ids = (*table)[std::size_t(state)];
    return {true, text(ids.status), text(ids.prompt)};
}

int ErrorFieldIndex(int errorFieldCode) {
    for (const ErrorField& e : kErrorFields)
        if (std::find(e.codes.begin(), e.codes.end(), errorFieldCode) != e.codes.end())
            return e.field;
    // Unlisted codes from 0 to 35 are their own field, so 27 gives 27, while an unlisted 65 gives
    // -1.
    return errorFieldCode >= 0 && errorFieldCode < kFieldCount ? errorFieldCode : -1;
}

ConfirmKey ConfirmStepKey(int operation, int key, std::uint16_t flags, bool rightControlDown,
                          bool warningChecks) {
    // Must run before the Tab test: Enter is treated as Tab unless its flags mark the keypad key,
    // which stays VK_RETURN and falls through to End.
    if (key == win::VK_RETURN && flags != kKeypadEnterFlags) key = win::VK_TAB;
    if (key == win::VK_CONTROL)
        return rightControlDown || !warningChecks ? ConfirmKey::Confirm : ConfirmKey::End;
    // When warningChecks is set, Control without the right key down ends the step; when it is not,
    // either Control key confirms.
    if (key == win::VK_TAB)
        return operation == PresetOp::kOrderCancellation ? ConfirmKey::Pass : ConfirmKey::Leave;
    return ConfirmKey::End;
}

FieldKey GateFieldKey(int operation, int state, int lastFillKind, int key, bool rightControlDown) {
    constexpr int kAuctionDetailsFill = 4;
    // Control is settled first, so it never reaches the field: it confirms only in AwaitingConfirm
    // with the right key down, and is dropped otherwise.
    if (key == win::VK_CONTROL)
        return state == AwaitingConfirm && rightControlDown ? FieldKey::Confirm : FieldKey::Drop;
    const bool escape = key == win::VK_ESCAPE;
    // Has to precede the fill kind test, which would let keys through while a quick cancellation
    // is being sent. Escape is let past here, but is handled only if the last fill was kind 4;
    // otherwise the Sending case below drops it.
    if (operation == PresetOp::kQuickCancellation && state == Sending && !escape)
        return FieldKey::Drop;
    // After this kind of fill the state no longer matters, so keys are handled even in Validating
    // or Complete.
    if (lastFillKind == kAuctionDetailsFill) return FieldKey::Handle;
    switch (state) {
    case Validating:
    case Sending:
        return FieldKey::Drop;
    case Rejected:
        return FieldKey::EditThenHandle;
    case Complete:
        // A completed step reacts to Escape alone; other keys are dropped.
        return escape ? FieldKey::ReadyThenHandle : FieldKey::Drop;
    default:
        return FieldKey::Handle;
    }
}

} // namespace OrderSteps
