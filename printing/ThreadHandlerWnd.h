#pragma once

// CThreadHandlerWnd: the print relay, a hidden window of worker thread 3 through which every
// slip reaches the one slip printer, so that printing never holds up the threads that take
// confirmations or the user interface. Other threads call its posting operations; each copies
// the record into a pooled block and posts it; the window's handlers hand the copy to the slip
// printer and give the block back.

#include "platform/win/MsgTarget.h"

#include <QByteArrayView>

#include <cstdint>

class CSlipPrinter;

class CThreadHandlerWnd : public win::CMsgTarget {
public:
    // The first relay makes the slip printer; later ones share it.
    CThreadHandlerWnd();

    // A host message to queue (2026-2033) with print-now 1, copied in its message's length
    // (zeros after a shorter one): 0 and nothing copied while online printing is off, else 1.
    // Nothing is posted while the relay does not exist.
    static int PostSlip(uint32_t message, QByteArrayView hostMessage);
    // A record printed at once whatever the online setting (2024): copied in the length of
    // its sub-code (a stored derivatives trade, 7, with its remarks cleared in the copy).
    static void PostStoredSlip(int subCode, QByteArrayView record);
    // The queue printed (2025).
    static void PostPrintQueue();

    // The queued type of a message 2026-2033; 0 for any other.
    static int SlipTypeOf(uint32_t message);

private:
    CSlipPrinter* m_pSlipPrinter;
};
