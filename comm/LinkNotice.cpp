/*
 * Forwards a link's error text to StandInMessageBox under one fixed caption.
 */
#include "comm/LinkNotice.h"

#include "services/MessageBoxStandIn.h"

namespace {
constexpr char kCaption[] = "ZOVA-CDS";
constexpr unsigned kOkBox = 0;
} // namespace

void ShowLinkNotice(const QString& text) {
    StandInMessageBox(0, text, QString::fromLatin1(kCaption), kOkBox);
}
