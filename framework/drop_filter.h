// An elevated window gets no drops from the file manager, which runs at a lower integrity
// level, unless it lets the drop's messages through (UIPI).
#pragma once

#include "framework/win32.h"

// True when this process runs elevated (a full administrator token).
bool RunsElevated();

// When elevated, lets WM_DROPFILES, WM_COPYDATA and WM_COPYGLOBALDATA (0x0049) reach `window`
// from lower integrity levels; otherwise leaves the filter as it is. ChangeWindowMessageFilterEx
// is looked up at run time: Vista has only the process-wide form. True when nothing was needed
// or every message was let through.
bool LetDropsThrough(HWND window);
