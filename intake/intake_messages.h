// The message boxes of intake, all owned by the main window.
#pragma once

#include "framework/win32.h"

// The entries of one drop that were skipped, by cause.
struct LeftOutCounts {
    int tooLong = 0;  // a path or name that does not fit its buffer or field
    int twins = 0;    // a file whose target another queued file with another source writes
    int notAnsi = 0;  // a name with no exact form in the ANSI code page
    int loops = 0;    // a folder that leads back into one it lies in
    int special = 0;  // neither a file nor a folder (a pipe, a socket, a device)
    int unopened = 0; // a folder the scan could not open (no permission, gone meanwhile)
    int Total() const { return tooLong + twins + notAnsi + loops + special + unopened; }
};

// The destination box is empty: the drop is refused.
void ShowEmptyDestination(HWND owner);
// The destination does not fit an item's field (1023 bytes): the drop is refused.
void ShowDestinationTooLong(HWND owner);
// The destination box holds a folder that code page 932 cannot write ("café", "a¥b"): the
// drop (or the folder picked in the browser) is refused, never taken for another folder.
void ShowDestinationNotAnsi(HWND owner);
// One box for the entries of one drop that were skipped: a line for each cause there was,
// under that cause's caption, or under kLeftOutCaptionMixed when there were several.
void ShowLeftOut(HWND owner, const LeftOutCounts& counts);
// Memory ran out: a drop stopped after `count` entries, or a load after `count` records (the
// rest stay in the state file). The emergency reserve is given back while the box is open.
void ShowDropShortage(HWND owner, int count);
void ShowLoadShortage(HWND owner, int count);

inline constexpr char kEmptyDestinationCaption[] = "転送先を先に入力汁！";
inline constexpr char kEmptyDestinationText[] = " ∧　∧\n(゜Д゜＃)ｺﾞﾙｱ";
inline constexpr char kDestinationTooLongCaption[] = "転送先長すぎ！";
inline constexpr char kDestinationTooLongText[] =
    " ∧　∧\n(゜Д゜＃)＜転送先は1023バイトまでにしる！";
inline constexpr char kDestinationNotAnsiCaption[] = "転送先が読めない！";
inline constexpr char kDestinationNotAnsiText[] =
    " ∧　∧\n(゜Д゜＃)＜この文字コードで書けない名前のフォルダには転送できないYO！\n"
    "別のフォルダにしる！";

// The skipped entries' box: kLeftOutFace, then one line per cause (%d: how many).
inline constexpr char kLeftOutFace[] = " ∧　∧\n(；゜Д゜)";
inline constexpr char kLeftOutIndent[] = "\n　　　　　"; // about the face's width
inline constexpr char kLeftOutCaption[] = "パス長すぎ！";
inline constexpr char kLeftOutLine[] = "＜パスが長すぎて%d個取り込めなかったYO！";
inline constexpr char kTwinCaption[] = "名前がかぶってる！";
inline constexpr char kTwinLine[] =
    "＜並んでる別のファイルと同じ名前になるから%d個取り込まなかったYO！";
inline constexpr char kNotAnsiCaption[] = "読めない名前！";
inline constexpr char kNotAnsiLine[] = "＜この文字コードで書けない名前で%d個取り込めなかったYO！";
inline constexpr char kLoopCaption[] = "フォルダがループ！";
inline constexpr char kLoopLine[] = "＜自分の中に戻るフォルダを%d個飛ばしたYO！";
inline constexpr char kSpecialCaption[] = "ファイルじゃない！";
inline constexpr char kSpecialLine[] = "＜ファイルでもフォルダでもないのを%d個飛ばしたYO！";
inline constexpr char kUnopenedCaption[] = "開けないフォルダ！";
inline constexpr char kUnopenedLine[] = "＜開けないフォルダが%d個あって中身を取り込めなかったYO！";
inline constexpr char kLeftOutCaptionMixed[] = "取り込めないのがあった！";

inline constexpr char kShortageCaption[] = "メモリ足りないYO！";
// %d: how many entries were taken in before memory ran out.
inline constexpr char kDropShortageText[] =
    " ∧　∧\n(；゜Д゜)＜メモリが足りないから%d個取り込んだところで止めたYO！";
inline constexpr char kLoadShortageText[] =
    " ∧　∧\n(；゜Д゜)＜メモリが足りないから%d個読み込んだところで止めたYO！\n"
    "残りはinit.datに取っておくYO！";
