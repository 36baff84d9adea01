#include "comm/HostMessage.h"

#include <QTime>
#include <algorithm>
#include <cstring>

namespace HostMessage {

void SwapHeader(uint8_t* message) {
    std::reverse(message + LogTimeOffset, message + LogTimeOffset + 4);
    std::reverse(message + TransCodeOffset, message + TransCodeOffset + 2);
    std::reverse(message + ErrorCodeOffset, message + ErrorCodeOffset + 2);
    std::reverse(message + LengthOffset, message + LengthOffset + 2);
}

void PrepareRequest(uint8_t* message) {
    SwapHeader(message);
    // Hundredths since midnight, split as the host expects.
    // Stand-in for the global handler's time-stamp parts until that operation exists.
    const int t = QTime::currentTime().msecsSinceStartOfDay() / 10;
    const uint8_t parts[4] = {uint8_t(t / 360000 % 24), uint8_t(t / 6000 % 60),
                              uint8_t(t / 100 % 60), uint8_t(t % 100)};
    for (int i = 0; i < 4; ++i) {
        message[TimeStampOffset + 2 * i] = 0;
        message[TimeStampOffset + 2 * i + 1] = parts[i];
    }
    std::memset(message + ReservedOffset, 0, ReservedSize);
}

} // namespace HostMessage
