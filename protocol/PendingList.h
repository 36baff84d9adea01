#pragma once

#include <cstddef>
#include <cstdint>

// One waiting request: the sender's tag (the message length) and the message bytes.
#pragma pack(push, 1)
struct PendingItem {
    int32_t tag;
    uint8_t message[1024];
};
#pragma pack(pop)
static_assert(sizeof(PendingItem) == 1028);
static_assert(offsetof(PendingItem, message) == 4);

// Requests of a bulk-sending window that wait for send invitations, oldest first. Used by the
// thread of the window that owns it; no lock.
class CPendingList {
public:
    CPendingList() = default;
    virtual ~CPendingList();
    CPendingList(const CPendingList&) = delete;
    CPendingList& operator=(const CPendingList&) = delete;

    // Appends a copy; 0 when added, non-zero (after the notice "Error in allocating memory in
    // AddMessageToPendingList ") when no memory could be had.
    int AddMessageToPendingList(const PendingItem& item);
    // Takes the oldest message into message (1024 bytes) and its tag; answers the number left
    // (0 for an empty list, when nothing is taken).
    int GetMessageFromList(uint8_t* message, int32_t* tag);
    // The oldest message, left in the list; null when it is empty.
    const PendingItem* Front() const { return m_head ? &m_head->item : nullptr; }
    // Takes the oldest message off the list; nothing when it is empty.
    void RemoveFront();
    void DeleteList();
    int GetCount() const { return m_count; }

private:
    struct Block {
        PendingItem item;
        Block* next;
    };
    Block* m_head = nullptr;
    Block* m_tail = nullptr;
    int32_t m_count = 0;
};
