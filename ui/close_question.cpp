#include "ui/close_question.h"

bool AskEndWithoutSaving(HWND owner) {
    return ::MessageBoxA(owner, kEndWithoutSavingText, kEndWithoutSavingCaption,
                         MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
}
