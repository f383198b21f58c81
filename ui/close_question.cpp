/*
 * Shows a yes-or-no box with No preselected; only Yes gives true.
 */
#include "ui/close_question.h"

#include "framework/shown_text.h"

bool AskEndWithoutSaving(HWND owner) {
    return ShowMessageBox(owner, kEndWithoutSavingText, kEndWithoutSavingCaption,
                          MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
}
