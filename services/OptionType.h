#pragma once

// Calls and puts by a contract's option type, the one rule every window and engine prices and
// shows options by: "CE" and "CA" (European and American) are calls, "PE" and "PA" puts. Any
// other text ("XX" of a future, an empty field) is neither.

#include <QByteArrayView>
#include <QStringView>

namespace OptionType {

inline bool IsCall(QByteArrayView type) {
    return type == "CE" || type == "CA";
}
inline bool IsPut(QByteArrayView type) {
    return type == "PE" || type == "PA";
}
inline bool IsCall(QStringView type) {
    return type == u"CE" || type == u"CA";
}
inline bool IsPut(QStringView type) {
    return type == u"PE" || type == u"PA";
}

} // namespace OptionType
