// Waiting on the window's thread while still handling its messages, for waits on a thread
// that itself sends to this thread's windows (a sent WM_SETTEXT, for instance).
#pragma once

#include <functional>

#include "framework/win32.h"

// Dispatches this thread's messages until `finished` answers true. Returns false, leaving the
// wait, when WM_QUIT arrives (which is posted again for the outer loop).
bool PumpMessagesUntil(const std::function<bool()>& finished);
