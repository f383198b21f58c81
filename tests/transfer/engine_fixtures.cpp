/*
 * Runs one transfer on a worker thread and turns its outcome into the reports a run would show, so
 * that tests can compare plain lists. TransferOnThread joins the worker before it reads the
 * outcome and asks ReportsOf for the matching report. RecordingReporter keeps its list behind one
 * mutex and one condition variable, through which the reporting thread and the test wait for each
 * other. The remaining functions measure or change files and stop a copy after a number of chunks.
 */
#include "tests/transfer/engine_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "framework/wide_file.h"
#include "tests/support/record_copy.h"
#include "transfer/copy/free_space_budget.h"

namespace engine_testing {

namespace {

// A report held longer than any test takes goes on by itself, so a failing test cannot hang.
constexpr auto kHoldBound = std::chrono::milliseconds(testing_support::kPatientMs);

} // namespace

void RecordingReporter::CopyProgressed(const QueuedItem& item) {
    if (onProgress) {
        onProgress(item.Record());
    }
}

void RecordingReporter::Record(Report what, const QueuedItem& item) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_reports.push_back({what, item.Name()});
    // This report's number, counted from 1. ReleaseReports raises m_released to the count so far,
    // so after a release at three the fourth report waits again. The notice goes out before the
    // wait, so WaitForReports can see a report that is still held.
    const size_t mine = m_reports.size();
    m_changed.notify_all();
    if (m_hold) {
        m_changed.wait_for(lock, kHoldBound, [&] { return m_released >= mine; });
    }
}

void RecordingReporter::ReleaseReports() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_released = m_reports.size();
    m_changed.notify_all();
}

bool RecordingReporter::WaitForReports(size_t count, DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_reports.size() >= count; });
}

std::vector<Reported> RecordingReporter::Reports() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_reports;
}

std::vector<Reported> ReportsOf(const CopyOutcome& outcome, const TransferItem& item) {
    if (outcome.end != CopyEnd::kFailed) {
        return {};
    }
    // The answer for kNone and kCopyError too. The switch has no default, so a compiler that warns
    // of unhandled values points at a new fault.
    Report what = Report::kCopyFailed;
    switch (outcome.fault) {
    case CopyFault::kDiskSpaceShort:
        what = Report::kDiskSpaceShort;
        break;
    case CopyFault::kTooBigForVolume:
        what = Report::kTooBig;
        break;
    case CopyFault::kSourceKept:
        what = Report::kSourceKept;
        break;
    case CopyFault::kMemoryShort:
        what = Report::kMemoryShort;
        break;
    case CopyFault::kNone:
    case CopyFault::kCopyError:
        break;
    }
    return {{what, testing_support::FieldText(item.name)}};
}

TransferResult TransferOnThread(TransferItem& item, BOOL& cancel, KnownFolders* folders,
                                std::function<void(const TransferItem&)> onProgress) {
    TransferResult result;
    KnownFolders fresh;
    FreeSpaceBudget space; // a run's, for this one item
    OneCopyContext context{cancel, folders != nullptr ? *folders : fresh, &space};
    std::thread worker([&] {
        result.outcome = testing_support::CopyRecord(item, context, std::move(onProgress));
    });
    // The worker uses `context` and `result` by reference, so it has to end before they are read
    // or go out of scope.
    worker.join();
    result.result = testing_support::GoesOn(result.outcome);
    result.reports = ReportsOf(result.outcome, item);
    return result;
}

LONGLONG FileLength(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!wide_file::GetAttributes(path.c_str(), data)) {
        return -1;
    }
    // Widened before the shift, which would otherwise lose the high half: 1 and 1 give
    // 4,294,967,297.
    return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void OverwriteKeepingTimes(const std::string& path, LONGLONG offset, const std::string& bytes) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    FILE_BASIC_INFO times{};
    // Read before the write and put back after it through the same handle, as the write itself
    // moves the last-write time.
    EXPECT_TRUE(GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times));
    LARGE_INTEGER at;
    at.QuadPart = offset;
    DWORD written = 0;
    EXPECT_TRUE(SetFilePointerEx(file, at, nullptr, FILE_BEGIN));
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    FILE_BASIC_INFO back{}; // zero fields are left as they are
    back.LastWriteTime = times.LastWriteTime;
    back.LastAccessTime = times.LastAccessTime;
    EXPECT_TRUE(SetFileInformationByHandle(file, FileBasicInfo, &back, sizeof back));
    CloseHandle(file);
}

DWORD CALLBACK CountDownChunks(LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, DWORD,
                               DWORD reason, HANDLE, HANDLE, LPVOID data) {
    auto* stop = static_cast<StopAfter*>(data);
    // `chunksLeft` has to start at 1 or more: from 0 it goes to -1 and moves away from the stop.
    // Other reports leave it alone.
    if (reason == CALLBACK_CHUNK_FINISHED && --stop->chunksLeft == 0) {
        stop->cancel = 1;
    }
    return PROGRESS_CONTINUE;
}

} // namespace engine_testing
