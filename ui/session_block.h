// SessionBlock: the reason the system names, at a log-off or shutdown, for this window while
// a run or a save is in progress (ShutdownBlockReasonCreate). Window's thread only.
#pragma once

#include "framework/win32.h"

class SessionBlock {
public:
    explicit SessionBlock(HWND& window) : m_window(window) {}
    SessionBlock(const SessionBlock&) = delete;
    SessionBlock& operator=(const SessionBlock&) = delete;

    // The reason from now on; the same reason again costs nothing.
    void Block(const wchar_t* reason);
    void Unblock();

private:
    HWND& m_window;
    const wchar_t* m_reason = nullptr;
};

inline constexpr wchar_t kRunBlockReason[] = L"ファイルを転送中だYO！";
inline constexpr wchar_t kSaveBlockReason[] = L"init.datに保存中だYO！";
