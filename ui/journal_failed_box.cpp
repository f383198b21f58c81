/*
 * Passes fixed warning texts and the caller's owner window to ShowMessageBox.
 */
#include "ui/journal_failed_box.h"

#include "framework/shown_text.h"

void ShowJournalFailed(HWND owner) {
    ShowMessageBox(owner, kJournalFailedText, kJournalFailedCaption, MB_OK | MB_ICONEXCLAMATION);
}
