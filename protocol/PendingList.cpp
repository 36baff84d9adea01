/*
 * Keeps copies of waiting messages in a singly linked queue, appending at the tail and taking from
 * the head. The list owns its blocks and frees them on removal or destruction. Head and tail are
 * both null when it is empty.
 */
#include "protocol/PendingList.h"

#include "protocol/LinkNotice.h"

#include <cstring>
#include <new>

CPendingList::~CPendingList() {
    if (m_count != 0) DeleteList();
}

int CPendingList::AddMessageToPendingList(const PendingItem& item) {
    auto* block = new (std::nothrow) Block;
    if (!block) {
        ShowLinkNotice(QStringLiteral("Error in allocating memory in AddMessageToPendingList "));
        return 1;
    }
    block->item = item;
    block->next = nullptr;
    if (m_head)
        m_tail->next = block;
    else
        m_head = block;
    m_tail = block;
    ++m_count;
    return 0;
}

int CPendingList::GetMessageFromList(uint8_t* message, int32_t* tag) {
    const PendingItem* first = Front();
    if (!first) {
        m_count = 0;
        return 0;
    }
    // Copy before RemoveFront, which deletes the block that first points into.
    std::memcpy(message, first->message, sizeof first->message);
    if (tag) *tag = first->tag;
    RemoveFront();
    // Taking the last message also answers 0, the same as an empty list.
    return m_count;
}

void CPendingList::RemoveFront() {
    Block* block = m_head;
    if (!block) return;
    m_head = block->next;
    if (!m_head) m_tail = nullptr;
    delete block;
    --m_count;
}

void CPendingList::DeleteList() {
    while (Block* block = m_head) {
        m_head = block->next;
        delete block;
    }
    m_tail = nullptr;
    m_count = 0;
}
