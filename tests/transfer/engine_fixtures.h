// Fixtures of the engine tests: items built from real files, a reporter that records what a
// run shows, TransferOne on a worker thread of its own with its outcome told as the run would
// show it, and file lengths and changes.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/win32.h"
#include "tests/support/item_builder.h"
#include "tests/support/patience.h"
#include "tests/support/record_count.h"
#include "tests/support/small_volume.h"
#include "tests/support/window_test.h"
#include "transfer/copy/known_folders.h"
#include "transfer/copy/transfer_one.h"
#include "transfer/queue/transfer_item.h"
#include "transfer/queue/transfer_list.h"
#include "transfer/run/transfer_reporter.h"

namespace engine_testing {

enum class Report { kCopyFailed, kDiskSpaceShort, kMemoryShort, kSourceKept, kTooBig };

struct Reported {
    Report what;
    std::string name; // the item's name field
};

// Records every report. Held, it keeps the worker in each report until the test releases
// it, as a box keeps it until the user presses OK.
class RecordingReporter : public TransferReporter {
public:
    void CopyFailed(const QueuedItem& item) override { Record(Report::kCopyFailed, item); }
    void DiskSpaceShort(const QueuedItem& item) override { Record(Report::kDiskSpaceShort, item); }
    void MemoryShort(const QueuedItem& item) override { Record(Report::kMemoryShort, item); }
    void SourceKept(const QueuedItem& item) override { Record(Report::kSourceKept, item); }
    void TooBigForVolume(const QueuedItem& item) override { Record(Report::kTooBig, item); }
    void CopyProgressed(const QueuedItem& item) override;

    // Set before the run; called after each chunk of a copy with the item's record, on the
    // thread copying it.
    std::function<void(const TransferItem&)> onProgress;

    void Hold() { m_hold = true; } // before the run
    // Lets every report made so far return.
    void ReleaseReports();
    // Waits until `count` reports have been made; false after the bound.
    bool WaitForReports(size_t count, DWORD timeoutMs = testing_support::kPatientMs);
    std::vector<Reported> Reports() const;

private:
    void Record(Report what, const QueuedItem& item);

    bool m_hold = false;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Reported> m_reports;
    size_t m_released = 0;
};

// What a run would show for the outcome of `item`'s copy: nothing, or one report.
std::vector<Reported> ReportsOf(const CopyOutcome& outcome, const TransferItem& item);

struct TransferResult {
    bool result = false; // the run goes on after the item
    std::vector<Reported> reports;
    CopyOutcome outcome;
};

// Runs TransferOne on a worker thread, as a run does, with `folders` as the run's folder
// memory (a fresh one when null) and a count of free space of its own.
// `onProgress` (if given) sees the record after each chunk on the worker thread.
TransferResult TransferOnThread(TransferItem& item, BOOL& cancel, KnownFolders* folders = nullptr,
                                std::function<void(const TransferItem&)> onProgress = nullptr);

// The file's whole length; -1 when it cannot be asked.
LONGLONG FileLength(const std::string& path);

// A copy's progress routine that sets `cancel` once `chunksLeft` chunks have gone out.
struct StopAfter {
    BOOL cancel = 0;
    int chunksLeft;
};
DWORD CALLBACK CountDownChunks(LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, DWORD,
                               DWORD reason, HANDLE, HANDLE, LPVOID data);

// Writes `bytes` at `offset` of an existing file (past its end makes it longer), then puts its
// last-write and last-access times back: its bytes change, a copy's stamp on it does not.
void OverwriteKeepingTimes(const std::string& path, LONGLONG offset, const std::string& bytes);

// A test on a size-limited volume of its own (needs root; skipped elsewhere), with a
// temporary folder on the main disk beside it.
class SmallVolumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!volume.Mounted()) {
            GTEST_SKIP() << "a size-limited volume cannot be mounted here";
        }
    }
    testing_support::SmallVolume volume{512 * 1024};
    testing_support::TempFolder temp;
};

} // namespace engine_testing
