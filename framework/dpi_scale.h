// Pixel sizes of the program's own (list-view columns and the like) scaled from the 96 DPI they
// were chosen at to the display's, as dialog units scale with the font. The program is
// system-DPI aware: one scale for its whole life.
#pragma once

#include "framework/win32.h"

// The system's dots per inch (96 at 100 %, 144 at 150 %).
int SystemDpi();

// `pixels` at 96 DPI in pixels at the system's DPI.
int ScaleForDpi(int pixels);
