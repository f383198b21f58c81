// CopyRecord: TransferOne for an item held as a TransferItem record, as tests and benchmarks
// keep their items: the record's texts are the copy's, and its `transferred` follows the copy's
// count as a queued item's does in a run.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "tests/support/record_count.h"
#include "transfer/copy/transfer_one.h"
#include "transfer/queue/transfer_item.h"

namespace testing_support {

class RecordWatch : public CopyWatch {
public:
    // `onProgress` (if given) sees the record after each chunk, on the copying thread.
    explicit RecordWatch(TransferItem& item,
                         std::function<void(const TransferItem&)> onProgress = nullptr)
        : m_item(item), m_onProgress(std::move(onProgress)) {}

    void Progressed(int32_t transferred) override {
        StoreTransferred(m_item, transferred);
        if (m_onProgress) {
            m_onProgress(m_item);
        }
    }
    void Recounted(int32_t transferred) override { StoreTransferred(m_item, transferred); }

private:
    TransferItem& m_item;
    std::function<void(const TransferItem&)> m_onProgress;
};

// A field's text, cut at its end when it has no terminator.
template <size_t N> std::string FieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

inline CopyOutcome CopyRecord(TransferItem& item, OneCopyContext& context,
                              std::function<void(const TransferItem&)> onProgress = nullptr) {
    const std::string source = FieldText(item.source);
    const std::string destination = FieldText(item.destination);
    const std::string name = FieldText(item.name);
    const OneCopy copy{source.c_str(), destination.c_str(),   name.c_str(),
                       item.size,      LoadTransferred(item), item.mode == kModeMove};
    RecordWatch watch(item, std::move(onProgress));
    return TransferOne(copy, context, watch);
}

// What the run would show for the outcome: true when the run goes on after it.
inline bool GoesOn(const CopyOutcome& outcome) {
    return outcome.end != CopyEnd::kFailed || outcome.fault == CopyFault::kSourceKept;
}

} // namespace testing_support
