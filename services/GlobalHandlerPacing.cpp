#include "protocol/PendingList.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"

#include <cstring>

int CGlobalHandler::CanSendElseQueue(const void* message, CPendingList* list, int length,
                                     int market, bool queue) {
    const bool mustWait = (list && list->GetCount() > 0) || GetInvitationCount(market) < 1;
    if (!mustWait) return 1;
    // A request longer than a message block could never be posted: it is not kept either.
    if (queue && message && list && length >= 0 && length <= int(sizeof PendingItem::message)) {
        PendingItem item{};
        item.tag = length;
        std::memcpy(item.message, message, size_t(length));
        list->AddMessageToPendingList(item);
    }
    return 0;
}

int CGlobalHandler::SendPendingMessages(CPendingList* list, int market) {
    if (!list) return 1;
    while (list->GetCount() > 0 && GetInvitationCount(market) > 0) {
        const PendingItem* first = list->Front();
        // Taken off the list only once posted, so a request that cannot go now is not lost.
        if (!PostDataMessage(GetInteractiveWindow(market), Msg::SendRequest, 0, first->message,
                             first->tag))
            return 0;
        list->RemoveFront();
    }
    return 1;
}
