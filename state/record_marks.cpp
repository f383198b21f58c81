#include "state/record_marks.h"

#include <string>

#include "framework/file.h"
#include "state/copy_recheck.h"
#include "state/field_text.h"

namespace {

template <size_t N> std::string FieldText(const char (&field)[N]) {
    return std::string(field, FieldTextLength(field));
}

bool Exists(const std::string& path) {
    CFileStatus status;
    return CFile::GetStatus(path.c_str(), status) != FALSE;
}

} // namespace

RecordState SettleRecord(TransferItem& record) {
    if (MarkedFinished(record)) {
        if (record.mode == kModeCopy && !CopiedTargetIsWhole(record)) {
            record.transferred = 0; // its bytes never reached the disk: copied again
            return RecordState::kToDo;
        }
        return RecordState::kDone;
    }
    if (record.transferred != kInFlight) {
        return RecordState::kToDo;
    }
    // A rename is whole or not at all, so the two paths say which took place.
    if (record.mode == kModeMove && !Exists(FieldText(record.source)) &&
        Exists(FieldText(record.destination) + "\\" + FieldText(record.name))) {
        return RecordState::kDone;
    }
    record.transferred = 0;
    return RecordState::kToDo;
}
