/*
 * Shows the given text in a modal-style OK box under one fixed caption.
 */
#include "protocol/LinkNotice.h"

#include "platform/win/MessageBox.h"

namespace {
constexpr char kCaption[] = "ZOVA-CDS";
} // namespace

void ShowLinkNotice(const QString& text) {
    win::MessageBox(0, text, QString::fromLatin1(kCaption), win::MB_OK);
}
