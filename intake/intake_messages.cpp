#include "intake/intake_messages.h"

#include <cstdio>

#include "framework/memory_reserve.h"

namespace {

// `format` holds one %d for the count.
template <size_t N>
void ShowCounted(HWND owner, const char (&format)[N], int count, const char* caption, UINT icon) {
    char text[N + 16];
    snprintf(text, sizeof text, format, count);
    ::MessageBoxA(owner, text, caption, MB_OK | icon);
}

} // namespace

void ShowEmptyDestination(HWND owner) {
    ::MessageBoxA(owner, kEmptyDestinationText, kEmptyDestinationCaption, MB_OK | MB_ICONERROR);
}

void ShowDestinationTooLong(HWND owner) {
    ::MessageBoxA(owner, kDestinationTooLongText, kDestinationTooLongCaption, MB_OK | MB_ICONERROR);
}

void ShowLeftOut(HWND owner, int count) {
    ShowCounted(owner, kLeftOutText, count, kLeftOutCaption, MB_ICONEXCLAMATION);
}

void ShowDropShortage(HWND owner, int count) {
    const ShortageRoom room;
    ShowCounted(owner, kDropShortageText, count, kShortageCaption, MB_ICONEXCLAMATION);
}

void ShowLoadShortage(HWND owner, int count) {
    const ShortageRoom room;
    ShowCounted(owner, kLoadShortageText, count, kShortageCaption, MB_ICONEXCLAMATION);
}
