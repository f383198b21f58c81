#include "intake/intake_messages.h"

#include <cstdio>

void ShowEmptyDestination(HWND owner) {
    ::MessageBoxA(owner, kEmptyDestinationText, kEmptyDestinationCaption, MB_OK | MB_ICONERROR);
}

void ShowDestinationTooLong(HWND owner) {
    ::MessageBoxA(owner, kDestinationTooLongText, kDestinationTooLongCaption, MB_OK | MB_ICONERROR);
}

void ShowLeftOut(HWND owner, int count) {
    char text[sizeof kLeftOutText + 16];
    snprintf(text, sizeof text, kLeftOutText, count);
    ::MessageBoxA(owner, text, kLeftOutCaption, MB_OK | MB_ICONEXCLAMATION);
}
