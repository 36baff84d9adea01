#include "platform/win/MsgTarget.h"

#include "platform/win/ThreadState.h"

namespace win {

CMsgTarget::~CMsgTarget() {
    DestroyHandle(); // already done by Final<T>; kept for a target whose T part failed to build
}

HWND CMsgTarget::CreateHandle() {
    if (m_hwnd && IsWindow(m_hwnd)) return m_hwnd;
    m_hwnd = detail::RegisterHandle(this, detail::ThreadState::Current());
    return m_hwnd;
}

void CMsgTarget::DestroyHandle() {
    const HWND hwnd = m_hwnd;
    if (!hwnd) return;
    m_hwnd = 0;
    const detail::HandleEntry entry = detail::LookupHandle(hwnd);
    detail::UnregisterHandle(hwnd);
    if (entry.owner && entry.owner == detail::ThreadState::Current())
        entry.owner->StopTimersOf(hwnd);
}

LRESULT CMsgTarget::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    auto it = m_handlers.find(message);
    return it == m_handlers.end() ? 0 : it->second(wParam, lParam);
}

void CMsgTarget::OnMessage(UINT message, Handler handler) {
    m_handlers[message] = std::move(handler);
}

CMsgTarget* CMsgTarget::FromHandle(HWND hwnd) {
    return detail::LookupHandle(hwnd).target;
}

bool IsWindow(HWND hwnd) {
    return hwnd && detail::LookupHandle(hwnd).target != nullptr;
}

bool IsLiveTarget(const CMsgTarget* target) {
    return target && detail::HasTarget(target);
}

DWORD GetWindowThreadId(HWND hwnd) {
    const detail::HandleEntry entry = detail::LookupHandle(hwnd);
    return entry.owner ? entry.owner->Id() : 0;
}

} // namespace win
