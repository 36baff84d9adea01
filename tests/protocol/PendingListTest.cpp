/*
 * Checks a first-in, first-out list of tagged 1024-byte messages: items are copied out in the
 * order they were added, and the list can be filled again after it has run empty or been deleted.
 */
#include "protocol/PendingList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {
PendingItem Item(int32_t tag, uint8_t fill) {
    PendingItem item{};
    item.tag = tag;
    std::memset(item.message, fill, sizeof item.message);
    return item;
}
} // namespace

TEST(PendingList, EmptyListGivesNothing) {
    CPendingList list;
    uint8_t message[1024] = {};
    int32_t tag = -7;
    EXPECT_EQ(list.GetMessageFromList(message, &tag), 0);
    EXPECT_EQ(list.GetCount(), 0);
    // With nothing to hand out, the caller's tag stays as it was.
    EXPECT_EQ(tag, -7);
}

TEST(PendingList, MessagesLeaveInTheOrderTheyCame) {
    CPendingList list;
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(list.AddMessageToPendingList(Item(100 + i, uint8_t(i))), 0);
    EXPECT_EQ(list.GetCount(), 3);
    auto message = std::make_unique<uint8_t[]>(1024);
    for (int i = 1; i <= 3; ++i) {
        int32_t tag = 0;
        // The result is the number of messages still waiting after this one, so it goes 2, 1, 0.
        // The last message and an empty list both give 0.
        EXPECT_EQ(list.GetMessageFromList(message.get(), &tag), 3 - i);
        EXPECT_EQ(tag, 100 + i);
        EXPECT_EQ(message[0], i);
        EXPECT_EQ(message[1023], i);
    }
    EXPECT_EQ(list.GetMessageFromList(message.get(), nullptr), 0);
    // The list works again after running empty.
    list.AddMessageToPendingList(Item(9, 9));
    EXPECT_EQ(list.GetMessageFromList(message.get(), nullptr), 0);
    // The 0 just returned does not tell whether a message came; the bytes do.
    EXPECT_EQ(message[5], 9);
}

TEST(PendingList, DeleteAndDestructionFreeEveryMessage) {
    CPendingList list;
    list.AddMessageToPendingList(Item(1, 1));
    list.AddMessageToPendingList(Item(2, 2));
    list.DeleteList();
    EXPECT_EQ(list.GetCount(), 0);
    list.AddMessageToPendingList(Item(3, 3));
    {
        CPendingList other;
        other.AddMessageToPendingList(Item(4, 4));
        other.AddMessageToPendingList(Item(5, 5));
    } // freed by the destructor (the leak checker of the sanitizer build watches this)
    EXPECT_EQ(list.GetCount(), 1);
}
