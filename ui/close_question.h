// The question a close asks when the state file could not be written.
#pragma once

#include "framework/win32.h"

// Asked after the file-error box: true when the user ends the program without saving (the
// state file stays as it was). No, the default, keeps the window.
bool AskEndWithoutSaving(HWND owner);

inline constexpr char kEndWithoutSavingCaption[] = "保存できないYO！";
inline constexpr char kEndWithoutSavingText[] = " ∧　∧\n(；゜Д゜)＜init.datに保存できなかったYO！\n"
                                                "保存しないで終わる？（今の一覧は保存されないYO）";
