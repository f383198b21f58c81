// The box shown once when init.dat stops following the queue (a write or flush failed, or
// the journal could not start): the queue is still saved by the close, as before.
#pragma once

#include "framework/win32.h"

void ShowJournalFailed(HWND owner);

inline constexpr char kJournalFailedCaption[] = "init.datに書けないYO！";
inline constexpr char kJournalFailedText[] =
    " ∧　∧\n(；゜Д゜)＜init.datに書き込めなくなったYO！\n"
    "一覧は閉じるときにまとめて保存するけど、それまでに落ちたら変わった分は消えるYO";
