/*
 * Carries slips to the one slip printer by way of window messages. The static posting functions
 * fit a record to the length CSlipPrinter gives for its type or sub-code and post it to the relay
 * window. The handlers set up in the constructor copy the bytes out of the block, pass that copy
 * on and free the block. Both sides must agree on the parameters: the low word carries the
 * sub-code or print-now flag, the high word the byte count.
 */
#include "printing/ThreadHandlerWnd.h"

#include "platform/win/MessageQueue.h"
#include "printing/SlipPrinter.h"
#include "protocol/BlockPool.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"

#include <QByteArray>

#include <algorithm>

namespace {

// A stored derivatives trade's remarks, cleared in the copy sent to print: bytes 128 to 153.
constexpr int kRelayRemarksAt = 128;
constexpr int kRelayRemarksLength = 26;
// The most a posted copy holds (a pooled block).
constexpr int kRelayMaxCopy = 1024;

// The posted copy of a block in its expected length: zeros after a shorter copy, never more
// than the block holds.
QByteArray RelayCopy(win::WPARAM wParam, win::LPARAM lParam, int expected) {
    // Zeroed at full length first, so the early return for a missing or unlockable block still
    // yields a record of the expected size.
    QByteArray copy(expected, '\0');
    uint8_t* data = nullptr;
    if (!lParam || !gHandler.LockMessageBuffer(lParam, &data, CGlobalHandler::PoolBlock))
        return copy;
    const int blockSize = BlockOf(lParam)->blockSize;
    // The smallest of the three bounds both the read and the write: 300 bytes posted in a 512-byte
    // block with 200 expected copies 200.
    const int posted = std::min({int(win::HIWORD(wParam)), blockSize, expected});
    if (posted > 0) std::copy_n(data, posted, copy.data());
    return copy;
}

// A record cut or padded with zeros to a length.
QByteArray RelaySized(QByteArrayView record, int length) {
    // QByteArrayView::first must not be asked for more than the view holds, hence the min before
    // the padding.
    QByteArray copy(record.first(std::min<qsizetype>(record.size(), length)).toByteArray());
    copy.resize(length, '\0');
    return copy;
}

} // namespace

CThreadHandlerWnd::CThreadHandlerWnd() : m_pSlipPrinter(&CSlipPrinter::Instance()) {
    OnMessage(Msg::PrintStoredSlip, [this](win::WPARAM w, win::LPARAM l) -> win::LRESULT {
        const int subCode = win::LOWORD(w);
        const int length = CSlipPrinter::SourceLength(subCode);
        if (length > 0) m_pSlipPrinter->PrintSlip(subCode, RelayCopy(w, l, length));
        // Freed even when the sub-code has no length and nothing was printed.
        if (l) gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
        return 1;
    });
    OnMessage(Msg::PrintQueuedSlips, [this](win::WPARAM, win::LPARAM) -> win::LRESULT {
        m_pSlipPrinter->PrintQueuedSlips();
        return 1;
    });
    // Relies on the slip messages being numbered without gaps; each handler captures its own
    // message by value.
    for (uint32_t message = Msg::CmOrderSlip; message <= Msg::ExerciseSlip; ++message)
        OnMessage(message, [this, message](win::WPARAM w, win::LPARAM l) -> win::LRESULT {
            const int type = SlipTypeOf(message);
            const int result = m_pSlipPrinter->QueueSlip(
                type, RelayCopy(w, l, CSlipPrinter::MessageLength(type)), win::LOWORD(w));
            if (l) gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
            return result;
        });
}

int CThreadHandlerWnd::SlipTypeOf(uint32_t message) {
    switch (message) {
    case Msg::CmOrderSlip:
        return CSlipPrinter::kCmOrder;
    case Msg::OrderSlip:
        return CSlipPrinter::kDerivOrder;
    case Msg::CmTradeSlip:
        return CSlipPrinter::kCmTrade;
    case Msg::DerivTradeSlip:
        return CSlipPrinter::kDerivTrade;
    case Msg::SpreadOrderSlip:
        return CSlipPrinter::kSpreadOrder;
    case Msg::TradeNoticeSlip:
        return CSlipPrinter::kTradeNotice;
    case Msg::GiveUpSlip:
        return CSlipPrinter::kGiveUp;
    case Msg::ExerciseSlip:
        return CSlipPrinter::kExercise;
    default:
        return 0;
    }
}

int CThreadHandlerWnd::PostSlip(uint32_t message, QByteArrayView hostMessage) {
    const int length = CSlipPrinter::MessageLength(SlipTypeOf(message));
    if (!gApp.m_bOnlineSlipPrinting || length == 0) return 0;
    const QByteArray copy = RelaySized(hostMessage, length);
    gHandler.PostDataMessage(gApp.m_hPrintRelayWnd.load(), message, 1, copy.constData(), length);
    return 1;
}

void CThreadHandlerWnd::PostStoredSlip(int subCode, QByteArrayView record) {
    const int known = CSlipPrinter::SourceLength(subCode);
    // A sub-code without a known length travels in its own size, cut to 1024 bytes.
    const int length = known > 0 ? known : int(std::min<qsizetype>(record.size(), kRelayMaxCopy));
    QByteArray copy = RelaySized(record, length);
    // Needs a record of at least 154 bytes (128 + 26) for this sub-code.
    if (subCode == CSlipPrinter::kSubStoredDerivTrade)
        std::fill_n(copy.data() + kRelayRemarksAt, kRelayRemarksLength, '\0');
    gHandler.PostDataMessage(gApp.m_hPrintRelayWnd.load(), Msg::PrintStoredSlip,
                             uint16_t(subCode), copy.constData(), length);
}

void CThreadHandlerWnd::PostPrintQueue() {
    // Carries no block, so its handler has none to free.
    win::PostMessage(gApp.m_hPrintRelayWnd.load(), Msg::PrintQueuedSlips, 0, 0);
}
