#include "ui/journal_failed_box.h"

void ShowJournalFailed(HWND owner) {
    ::MessageBoxA(owner, kJournalFailedText, kJournalFailedCaption, MB_OK | MB_ICONEXCLAMATION);
}
