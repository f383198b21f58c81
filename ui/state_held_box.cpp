#include "ui/state_held_box.h"

void ShowStateHeld(HWND owner) {
    ::MessageBoxA(owner, kStateHeldText, kStateHeldCaption, MB_OK | MB_ICONEXCLAMATION);
}
