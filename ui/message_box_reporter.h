// MessageBoxReporter: the program's answer to what a run's items came to, a message box each,
// shown by the run's worker thread.
#pragma once

#include "transfer/run/transfer_reporter.h"

class MessageBoxReporter : public TransferReporter {
public:
    void CopyFailed(const QueuedItem& item) override;
    void DiskSpaceShort(const QueuedItem& item) override;
    // Under the shortage caption of intake's boxes.
    void MemoryShort(const QueuedItem& item) override;
    void TargetTaken(const QueuedItem& item) override;
    void SourceKept(const QueuedItem& item) override;
    void TooBigForVolume(const QueuedItem& item) override;
};

inline constexpr char kRunShortageText[] = " ∧　∧\n(；゜Д゜)＜メモリが足りないから転送を止めたYO！";

// The box of an item left out at its turn (caption: intake's kTwinCaption); the item's name
// follows the text.
inline constexpr char kTargetTakenText[] =
    " ∧　∧\n(゜Д゜＃)＜並んでる別のファイルと同じ名前になるから飛ばしたYO！\n";

// The box of a move whose source could not be deleted; the source's path follows the text.
inline constexpr char kSourceKeptCaption[] = "移動元が消せないYO！";
inline constexpr char kSourceKeptText[] =
    " ∧　∧\n(；゜Д゜)＜コピーはしたけど元のファイルが消せなかったYO！\n"
    "次に実行すれば元のファイルを消しに逝くYO！\n";

// The box of a file too big for its FAT target volume; the item's name follows the text.
inline constexpr char kTooBigCaption[] = "ファイルがデカすぎるYO！";
inline constexpr char kTooBigText[] =
    " ∧　∧\n(゜Д゜＃)＜FATのドライブには4GB以上のファイルは入らないYO！\n";
