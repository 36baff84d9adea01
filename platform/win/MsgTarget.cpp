#include "platform/win/MsgTarget.h"

#include "platform/win/ThreadState.h"
#include "platform/win/WinMessages.h"

namespace win {

CMsgTarget::~CMsgTarget() {
    DestroyHandle(); // already done by Final<T>; kept for a target whose T part failed to build
}

HWND CMsgTarget::CreateHandle() {
    if (m_hwnd && IsWindow(m_hwnd)) return m_hwnd;
    m_hwnd = detail::RegisterHandle(this, detail::ThreadState::Current());
    WindowProc(WM_CREATE, 0, 0);
    return m_hwnd;
}

void CMsgTarget::DestroyHandle() {
    const HWND hwnd = m_hwnd;
    if (!hwnd || m_bDestroying) return;
    const detail::HandleEntry entry = detail::LookupHandle(hwnd);
    const bool own = entry.owner && entry.owner == detail::ThreadState::Current();
    // The target's last message, while its handle still names it; only its own thread runs it.
    if (own) {
        m_bDestroying = true;
        WindowProc(WM_DESTROY, 0, 0);
        m_bDestroying = false;
    }
    m_hwnd = 0;
    detail::UnregisterHandle(hwnd);
    if (own) entry.owner->StopTimersOf(hwnd);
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
