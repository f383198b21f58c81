/*
 * Displays the warning only; the caller itself marks the queue unkept.
 */
#include "ui/state_held_box.h"

#include "framework/shown_text.h"

void ShowStateHeld(HWND owner) {
    ShowMessageBox(owner, kStateHeldText, kStateHeldCaption, MB_OK | MB_ICONEXCLAMATION);
}
