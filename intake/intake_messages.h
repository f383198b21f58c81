// The message boxes of intake, all owned by the main window.
#pragma once

#include "framework/win32.h"

// The destination box is empty: the drop is refused.
void ShowEmptyDestination(HWND owner);
// The destination does not fit an item's field (1023 bytes): the drop is refused.
void ShowDestinationTooLong(HWND owner);
// Entries of one drop that were left out because a path or name did not fit.
void ShowLeftOut(HWND owner, int count);
// Memory ran out: a drop stopped after `count` entries, or a load after `count` records (the
// rest stay in the state file). The emergency reserve is given back while the box is open.
void ShowDropShortage(HWND owner, int count);
void ShowLoadShortage(HWND owner, int count);

inline constexpr char kEmptyDestinationCaption[] = "転送先を先に入力汁！";
inline constexpr char kEmptyDestinationText[] = " ∧　∧\n(゜Д゜＃)ｺﾞﾙｱ";
inline constexpr char kDestinationTooLongCaption[] = "転送先長すぎ！";
inline constexpr char kDestinationTooLongText[] =
    " ∧　∧\n(゜Д゜＃)＜転送先は1023バイトまでにしる！";
inline constexpr char kLeftOutCaption[] = "パス長すぎ！";
// %d: how many entries were left out.
inline constexpr char kLeftOutText[] = " ∧　∧\n(；゜Д゜)＜パスが長すぎて%d個取り込めなかったYO！";
inline constexpr char kShortageCaption[] = "メモリ足りないYO！";
// %d: how many entries were taken in before memory ran out.
inline constexpr char kDropShortageText[] =
    " ∧　∧\n(；゜Д゜)＜メモリが足りないから%d個取り込んだところで止めたYO！";
inline constexpr char kLoadShortageText[] =
    " ∧　∧\n(；゜Д゜)＜メモリが足りないから%d個読み込んだところで止めたYO！\n"
    "残りはinit.datに取っておくYO！";
