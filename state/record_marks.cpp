#include "state/record_marks.h"

#include <string>

#include "framework/file.h"
#include "state/copy_recheck.h"
#include "state/field_text.h"
#include "transfer/copy/target_path.h"

namespace {

template <size_t N> std::string FieldText(const char (&field)[N]) {
    return std::string(field, FieldTextLength(field));
}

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
        if (record.mode == kModeCopy && !CopiedTargetIsWhole(record)) {
            record.transferred = 0; // its bytes never reached the disk: copied again
            return RecordState::kToDo;
        }
        return RecordState::kDone;
    }
    if (inFlight) {
        record.transferred = 0;
    }
    return RecordState::kToDo;
}
