/*
 * Scales by the screen's current reading, or by 96 if there is none; MulDiv rounds, so 101 becomes
 * 152 at 144 DPI.
 */
#include "framework/dpi_scale.h"

int SystemDpi() {
    const HDC screen = ::GetDC(nullptr);
    const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen != nullptr) {
        ::ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

int ScaleForDpi(int pixels) {
    return ::MulDiv(pixels, SystemDpi(), USER_DEFAULT_SCREEN_DPI);
}
