// The order window's step decisions: the status and prompt lines of every operation and step,
// the field an error code names, what a key does in the confirm step, and which field keys a
// running step lets through.

#include "orders/OrderSteps.h"
#include "orders/PresetCodes.h"
#include "platform/win/VirtualKeys.h"

#include <gtest/gtest.h>

using namespace OrderSteps;

// StatusLines is a pure lookup here: the row's operation, state and details flag go in, and the
// two texts come back with a flag that says whether to write them at all. The rows differ in one
// argument at a time, so a change to one step shows up in its own row.
TEST(OrderSteps, StatusAndPromptLinesOfEveryStep) {
    // The caller supplies the confirm prompt. Entry and modification must hand it back word for
    // word while they wait, whereas both kinds of cancellation must ignore it.
    const QString confirm = QStringLiteral("Order Qty will cause Freeze. Press Confirm.");
    const struct {
        int operation;
        int state;
        // 0 before the order to change has been fetched, 1 after. A modification in Ready prompts
        // for the order details at 0 and for validation at 1; order entry has nothing to fetch and
        // stays at 0.
        int details;
        const char* status;
        const char* prompt;
    } cases[] = {
        {PresetOp::kOrderEntry, Ready, 0, "ORDER ENTRY", "Press Enter to Validate the Order."},
        {PresetOp::kOrderEntry, Validating, 0, "Validating...", ""},
        {PresetOp::kOrderEntry, Editing, 0, "Editing...", "Press Enter to Validate the Order."},
        {PresetOp::kOrderEntry, AwaitingConfirm, 0, "ORDER ENTRY",
         "Order Qty will cause Freeze. Press Confirm."},
        {PresetOp::kOrderEntry, Sending, 0, "Sending to Host...", ""},
        {PresetOp::kOrderEntry, Complete, 0, "Order Complete...", ""},
        {PresetOp::kOrderModification, Ready, 0, "", "Press Enter to Get Order Details."},
        {PresetOp::kOrderModification, Validating, 0, "Retrieving...", ""},
        {PresetOp::kOrderCancellation, Editing, 0, "", "Press Enter to Get Order Details."},
        {PresetOp::kOrderModification, Ready, 1, "ORDER MODIFICATION",
         "Press Enter to Validate the Order."},
        {PresetOp::kOrderCancellation, Ready, 1, "ORDER CANCELLATION",
         "Press Enter to Validate the Order."},
        {PresetOp::kOrderModification, Validating, 1, "Validating...", ""},
        {PresetOp::kOrderCancellation, Editing, 1, "Editing...",
         "Press Enter to Validate the Order."},
        {PresetOp::kOrderModification, AwaitingConfirm, 0, "ORDER MODIFICATION",
         "Order Qty will cause Freeze. Press Confirm."},
        // A cancellation always asks for the confirm key in its own words.
        {PresetOp::kOrderCancellation, AwaitingConfirm, 1, "ORDER CANCELLATION",
         "Press Confirm to Confirm the Order."},
        {PresetOp::kOrderCancellation, Sending, 1, "Sending to Host...", ""},
        {PresetOp::kOrderModification, Complete, 0, "Order Complete...", ""},
        {PresetOp::kQuickCancellation, Ready, 0, "", "Press Enter to Validate the Order."},
        {PresetOp::kQuickCancellation, Validating, 0, "Retrieving...", ""},
        {PresetOp::kQuickCancellation, AwaitingConfirm, 0, "",
         "Press Confirm to Confirm the Order."},
        {PresetOp::kQuickCancellation, Complete, 0, "Order Complete...", ""},
    };
    for (const auto& c : cases) {
        // Names the failing row as operation/state/details, since every row shares the same
        // assertions.
        SCOPED_TRACE(testing::Message() << c.operation << "/" << c.state << "/" << c.details);
        const Lines lines = StatusLines(c.operation, c.state, c.details, confirm);
        // An empty text still counts as a line to write. Validating expects the prompt "" with
        // write set, which clears the old prompt; a rejection has write unset and keeps what is
        // there.
        EXPECT_TRUE(lines.write);
        EXPECT_EQ(lines.status, QString::fromLatin1(c.status));
        EXPECT_EQ(lines.prompt, QString::fromLatin1(c.prompt));
    }
    // A rejection leaves the lines (the error line shows), and so does an unknown operation.
    EXPECT_FALSE(StatusLines(PresetOp::kOrderEntry, Rejected, 0, confirm).write);
    EXPECT_FALSE(StatusLines(PresetOp::kTradeModification, Ready, 0, confirm).write);
}

TEST(OrderSteps, ErrorCodesNameTheirFields) {
    // Pairs of error code and field index. Several codes may share a field, as 13 and 17 both give
    // 15. Some listed codes lie above 35, such as 62 for field 29, so the listed codes have to be
    // matched before the general rule for the rest.
    const std::pair<int, int> cases[] = {
        {1, 1},
        {28, 1},
        {2, 4},
        {8, 10},
        {72, 10},
        {9, 12},
        {10, 13},
        {11, 28},
        {62, 29},
        {13, 15},
        {17, 15},
        {15, 16},
        {16, 17},
        {19, 30},
        {64, 30},
        {21, 26},
        {22, 20},
        {23, 21},
        {24, 22},
        {25, 18},
        {26, 24},
        {68, 33},
        {71, 33},
        {81, 33},
        {100, 33},
        {104, 34},
        {105, 35},
        // Another code up to 35 names the field of its index; above, none.
        {0, 0},
        {27, 27},
        {35, 35},
        {36, -1},
        {82, -1},
        {-1, -1},
    };
    for (const auto& [code, field] : cases)
        EXPECT_EQ(ErrorFieldIndex(code), field) << code;
}

TEST(OrderSteps, KeysOfTheConfirmStep) {
    // Both Enter keys arrive as VK_RETURN, so only the flags tell them apart: this value makes the
    // key leave the step, kKeypadEnterFlags makes it end there.
    constexpr std::uint16_t kMainEnter = 0x1C;
    const struct {
        const char* name;
        int operation;
        int key;
        std::uint16_t flags;
        // VK_CONTROL does not say which side was pressed, hence a flag of its own. It counts only
        // together with the Ctrl key: the row for 'A' has it set and still gets End.
        bool rightControl;
        // With this false the side no longer matters, and a Ctrl with rightControl false confirms
        // too.
        bool warnings;
        ConfirmKey want;
    } cases[] = {
        {"right Ctrl confirms", PresetOp::kOrderEntry, win::VK_CONTROL, 0, true, true,
         ConfirmKey::Confirm},
        {"left Ctrl does not", PresetOp::kOrderEntry, win::VK_CONTROL, 0, false, true,
         ConfirmKey::End},
        {"without warnings any Ctrl confirms", PresetOp::kOrderEntry, win::VK_CONTROL, 0, false,
         false, ConfirmKey::Confirm},
        {"Tab leaves", PresetOp::kOrderEntry, win::VK_TAB, 0, false, true, ConfirmKey::Leave},
        {"the main Enter is a Tab", PresetOp::kOrderModification, win::VK_RETURN, kMainEnter, false,
         true, ConfirmKey::Leave},
        {"the keypad Enter is not", PresetOp::kOrderEntry, win::VK_RETURN, kKeypadEnterFlags, false,
         true, ConfirmKey::End},
        {"a cancellation is not left by Tab", PresetOp::kOrderCancellation, win::VK_TAB, 0, false,
         true, ConfirmKey::Pass},
        {"another key ends there", PresetOp::kOrderEntry, 'A', 0, true, true, ConfirmKey::End},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConfirmStepKey(c.operation, c.key, c.flags, c.rightControl, c.warnings), c.want)
            << c.name;
}

TEST(OrderSteps, FieldKeysWhileAStepRuns) {
    // The fill is the kind of details the window was last filled with. Auction details let a key
    // through during validation (Handle instead of Drop), but not during the sending of a quick
    // cancellation.
    constexpr int kNoFill = -1, kAuctionFill = 4;
    const struct {
        const char* name;
        int operation;
        int state;
        int fill;
        int key;
        bool rightControl;
        // Two of the results change the step before the key is handled: a rejection goes back to
        // editing, and Escape on a completed order goes back to ready. Drop means the field never
        // sees the key.
        FieldKey want;
    } cases[] = {
        {"validating drops Escape too", PresetOp::kOrderEntry, Validating, kNoFill, win::VK_ESCAPE,
         false, FieldKey::Drop},
        {"sending drops", PresetOp::kOrderEntry, Sending, kNoFill, 'A', false, FieldKey::Drop},
        {"a rejection is edited", PresetOp::kOrderEntry, Rejected, kNoFill, '1', false,
         FieldKey::EditThenHandle},
        {"complete takes only Escape", PresetOp::kOrderEntry, Complete, kNoFill, win::VK_RETURN,
         false, FieldKey::Drop},
        {"Escape when complete", PresetOp::kOrderEntry, Complete, kNoFill, win::VK_ESCAPE, false,
         FieldKey::ReadyThenHandle},
        {"editing", PresetOp::kOrderEntry, Editing, kNoFill, win::VK_RETURN, false,
         FieldKey::Handle},
        {"after auction details a step takes keys", PresetOp::kOrderEntry, Validating, kAuctionFill,
         win::VK_RETURN, false, FieldKey::Handle},
        {"a quick cancellation sending takes only Escape, auction details or not",
         PresetOp::kQuickCancellation, Sending, kAuctionFill, 'A', false, FieldKey::Drop},
        {"right Ctrl from a field confirms", PresetOp::kOrderEntry, AwaitingConfirm, kNoFill,
         win::VK_CONTROL, true, FieldKey::Confirm},
        {"left Ctrl from a field does not", PresetOp::kOrderEntry, AwaitingConfirm, kNoFill,
         win::VK_CONTROL, false, FieldKey::Drop},
        {"Ctrl in another step", PresetOp::kOrderEntry, Editing, kNoFill, win::VK_CONTROL, true,
         FieldKey::Drop},
    };
    // The rows cross state, key and fill, because the same key has different results: Escape is
    // dropped in Validating but handled in Complete, and the right Ctrl confirms in
    // AwaitingConfirm but is dropped in Editing.
    for (const auto& c : cases)
        EXPECT_EQ(GateFieldKey(c.operation, c.state, c.fill, c.key, c.rightControl), c.want)
            << c.name;
}
