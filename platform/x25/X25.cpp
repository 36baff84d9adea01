#include "platform/x25/X25.h"

namespace x25 {

namespace {
thread_local int t_x25Error = 0;
int X25Fail(int code) {
    t_x25Error = code;
    return -1;
}
} // namespace

int Init(int mode, win::UINT) {
    return mode == kNotifyByMessage ? 0 : 1;
}

int Call(const char*, const char*, const UserData&, int, const void*, int* circuit, win::HWND) {
    if (circuit) *circuit = -1;
    return X25Fail(kNotInitialised);
}

int CallServer(int* circuit, int, const CallOptions*, int, int, const UserData&, const ServerName&,
               const char*, const char*, win::HWND) {
    if (circuit) *circuit = -1;
    return X25Fail(kNotInitialised);
}

int Done(win::WPARAM, int, Completion*) {
    return X25Fail(kNothingWaiting);
}

int Error() {
    return t_x25Error;
}

void ErrorText(char* buffer, std::size_t size) {
    if (buffer && size) buffer[0] = 0;
}

void* Alloc(int) {
    t_x25Error = kNoMemory;
    return nullptr;
}

int Free(void*) {
    return X25Fail(kBadArgument);
}

int Recv(int, void*, int, int, win::HWND) {
    return X25Fail(kNotConnected);
}

int Send(int, void*, int, int, win::HWND) {
    return X25Fail(kNotConnected);
}

void HangUp(int, const ClearCause*, int, win::HWND) {}

} // namespace x25
