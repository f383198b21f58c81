/*
 * Opens the message filter of an elevated process for the three messages a file drop uses, and
 * leaves any other process alone.
 */
#include "framework/drop_filter.h"

#include <initializer_list>

#include "framework/scoped_handles.h"

namespace {

constexpr UINT kCopyGlobalData = 0x0049; // carries the drop's data across the boundary

using ChangeFilterEx = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);

} // namespace

bool RunsElevated() {
    HANDLE token = nullptr;
    // A token that cannot be opened counts as not elevated, so the filter then stays untouched.
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return false;
    }
    const EventHandle owned(token); // a kernel handle, closed as any
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    return ::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated != 0;
}

bool LetDropsThrough(HWND window) {
    if (!RunsElevated()) {
        return true;
    }
    // user32.dll is already loaded in a process with windows, so no reference is taken or
    // released.
    const HMODULE user = ::GetModuleHandleW(L"user32.dll");
    const auto change = reinterpret_cast<ChangeFilterEx>(
        user != nullptr ? ::GetProcAddress(user, "ChangeWindowMessageFilterEx") : nullptr);
    bool all = true;
    for (const UINT message :
         {static_cast<UINT>(WM_DROPFILES), static_cast<UINT>(WM_COPYDATA), kCopyGlobalData}) {
        const BOOL done = change != nullptr ? change(window, message, MSGFLT_ALLOW, nullptr)
                                            : ::ChangeWindowMessageFilter(message, MSGFLT_ADD);
        // A refusal is remembered but does not end the loop, so the remaining messages still get
        // their turn.
        all = all && done != FALSE;
    }
    return all;
}
