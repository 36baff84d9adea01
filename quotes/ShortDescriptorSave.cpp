/*
 * Decides what an edited short name means for one contract and carries it out in the local
 * database. ALL is refused, an empty name deletes the entry, and another name is checked for use
 * before it is written. The result's flags tell the caller what to refresh.
 */
#include "quotes/ShortDescriptorSave.h"

#include "localdb/LocalDB.h"
#include "protocol/FieldText.h"

namespace {

constexpr int16_t kDone = 0;
constexpr int16_t kReplaced = 6;
constexpr int16_t kShortDescriptorSaveNotFound = 5;
constexpr int16_t kFree = -2;

} // namespace

ShortDescSaveResult SaveShortDescriptor(const QString& name, int16_t code, int32_t token,
                                        int16_t slot) {
    ShortDescSaveResult r;
    if (name == QLatin1String("ALL")) {
        r.status = QStringLiteral("Invalid Short Descriptor");
        return r;
    }
    if (name.isEmpty()) {
        const int16_t result = gLocalDB->DeleteLDBSecDes(code, token, slot);
        if (result == kShortDescriptorSaveNotFound) {
            r.status = QStringLiteral("Enter Valid Short Descriptor ");
        } else if (result == kDone) {
            r.status = QStringLiteral("Short Descriptor has been Deleted ");
            r.writeName = r.refillNames = true;
        }
        return r;
    }
    ShortDescText text{};
    SetFieldText(text.text, name.toLatin1());
    // kFree alone goes on to the write; the other answers return with writeName false, so the
    // caller leaves its row unchanged.
    switch (gLocalDB->GetShortDescList(text, code, token, slot)) {
    case kFree:
        break;
    case kShortDescriptorSaveNotFound:
        r.status = QStringLiteral("Short Descriptor already in use ");
        return r;
    case kDone:
        r.status = QStringLiteral("Short Descriptor has been Modified ");
        return r;
    default:
        return r;
    }
    const int16_t result = gLocalDB->AddOrRewriteSecDes(code, token, text, slot);
    if (result != kDone && result != kReplaced) return r;
    r.status = result == kDone ? QStringLiteral("Short Descriptor has been Added ")
                               : QStringLiteral("Short Descriptor has been Modified ");
    // Marks a new entry, not a replacement: result 0 sets it, 6 does not.
    r.added = result == kDone;
    r.writeName = r.refillNames = true;
    return r;
}
