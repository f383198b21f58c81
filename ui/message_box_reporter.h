// MessageBoxReporter: the program's answer to the engine's errors, a message box each, shown
// by the worker thread that met the error.
#pragma once

#include "transfer/transfer_reporter.h"

class MessageBoxReporter : public TransferReporter {
public:
    void CopyFailed(const TransferItem& item) override;
    void DiskSpaceShort(const TransferItem& item) override;
    // Under the shortage caption of intake's boxes.
    void MemoryShort(const TransferItem& item) override;
    void TargetTaken(const TransferItem& item) override;
};

inline constexpr char kRunShortageText[] =
    " ∧　∧\n(；゜Д゜)＜メモリが足りないから転送を止めたYO！";

// The box of an item left out at its turn (caption: intake's kTwinCaption); the item's name
// follows the text.
inline constexpr char kTargetTakenText[] =
    " ∧　∧\n(゜Д゜＃)＜並んでる別のファイルと同じ名前になるから飛ばしたYO！\n";
