// The box a program shows when another program started in the same folder holds "init.dat"
// (each holds it from its start to its close): this one works on, but its queue is not kept.
#pragma once

#include "framework/win32.h"

void ShowStateHeld(HWND owner);

inline constexpr char kStateHeldCaption[] = "init.datは使用中だYO！";
inline constexpr char kStateHeldText[] =
    " ∧　∧\n(；゜Д゜)＜このフォルダのinit.datは別の青亀が使ってるYO！\n"
    "こっちの一覧は保存されないYO";
