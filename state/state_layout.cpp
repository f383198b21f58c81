#include "state/state_layout.h"

#include "framework/file.h"
#include "transfer/copy/target_path.h"

namespace {

bool Exists(const std::string& path) {
    CFileStatus status;
    return CFile::GetStatus(path.c_str(), status) != FALSE;
}

} // namespace

RecordState SettleRecord(TransferItem& record, bool* settled) {
    if (MarkedRemoved(record)) {
        if (settled != nullptr) {
            *settled = false;
        }
        return RecordState::kDone; // whatever its count: a removal lost its finished mark
    }
    const bool inFlight = record.transferred == kInFlight;
    if (settled != nullptr) {
        *settled = inFlight;
    }
    if (inFlight && record.mode == kModeMove) {
        // A rename is whole or not at all, so the two paths say which took place; the target
        // is where the run put it, the typed destination resolved as the run resolves it.
        std::string target;
        if (!Exists(FieldText(record.source)) &&
            ResolveTargetPath(FieldText(record.destination).c_str(), FieldText(record.name).c_str(),
                              target) &&
            Exists(target)) {
            return RecordState::kDone;
        }
        record.transferred = 0;
        return RecordState::kToDo;
    }
    if (MarkedFinished(record)) {
        // A copy is marked finished only once its target's bytes are on the disk (the journal
        // flushes them first), so its mark is taken as it stands.
        return RecordState::kDone;
    }
    if (inFlight) {
        record.transferred = 0;
    }
    return RecordState::kToDo;
}
