// Waiting on the window's thread while still handling its messages, for waits on a thread
// that itself sends to this thread's windows (a sent WM_SETTEXT, for instance).
#pragma once

#include <functional>

#include "framework/win32.h"

// Dispatches this thread's messages until `finished` answers true, waking early when `wake`
// (if given) is signalled. A WM_QUIT that arrives meanwhile does not end the wait, because
// what is waited for may still use the window; it is posted again once the wait is over, and
// the result is then false.
bool PumpMessagesUntil(const std::function<bool()>& finished, HANDLE wake = nullptr);
