// The Windows SDK headers the framework sits on, included in one place and one order.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
