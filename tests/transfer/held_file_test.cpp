// A file held for a moment is waited out, not failed: sharing and lock violations are tried
// again after a growing wait, a file released meanwhile is carried out with no box, one held
// for good fails after the waits, a stop ends a wait at once, and a permanent error is told at
// once. A move whose source stays is told, and left for a later run that only deletes it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "framework/scoped_handles.h"
#include "framework/test_hooks.h"
#include "tests/support/record_copy.h"
#include "tests/support/window_test.h"
#include "tests/transfer/engine_fixtures.h"
#include "transfer/copy/transfer_one.h"

using namespace testing_support;
using namespace engine_testing;

namespace {

constexpr size_t kMiB = 1 << 20;

// Another program holding a file open, on a thread of its own, until Release.
class Holder {
public:
    Holder(const std::string& path, DWORD share)
        : m_release(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          m_file(
              CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr)) {
        m_thread = std::thread([this] {
            WaitForSingleObject(m_release.Get(), kPatientMs);
            m_file.Close();
        });
    }
    ~Holder() { Release(); }
    bool Holding() const { return m_file.Valid(); }
    // The program lets go; the file is closed on return.
    void Release() {
        SetEvent(m_release.Get());
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    EventHandle m_release;
    FileHandle m_file;
    std::thread m_thread;
};

const char* ModeName(int32_t mode) {
    return mode == kModeCopy ? "copy" : "move";
}

} // namespace

TEST(HeldFile, ReleasedDuringTheWaitIsCarriedOutWithNoBox) {
    for (const int32_t mode : {kModeCopy, kModeMove}) {
        SCOPED_TRACE(ModeName(mode));
        TempFolder temp;
        const std::string source = temp / "src\\held.bin";
        WriteFileOfSize(source, 3 * kMiB + 7);
        const std::string contents = ReadFileBytes(source);
        Holder holder(source, 0); // no sharing: not even a read gets in
        ASSERT_TRUE(holder.Holding());
        // The holder lets go during the first wait, which then runs its whole length.
        std::atomic<int> waits{0};
        const ScopedTestHook release(test_hooks::Place::kHeldWait, [&] {
            if (waits++ == 0) {
                holder.Release();
            }
            return false;
        });
        TransferItem item = MakeFileItem(source, "held.bin", temp / "dest", mode);
        BOOL cancel = 0;
        const TransferResult run = TransferOnThread(item, cancel);
        EXPECT_TRUE(run.result);
        EXPECT_TRUE(run.reports.empty());
        EXPECT_GE(waits.load(), 1);
        EXPECT_EQ(ReadFileBytes(temp / "dest\\held.bin"), contents);
        EXPECT_EQ(item.transferred, item.size);
        EXPECT_EQ(FileExists(source), mode == kModeCopy);
    }
}

TEST(HeldFile, HeldForGoodFailsAfterTheWaitsAndAStopEndsAWaitAtOnce) {
    for (const bool stop : {false, true}) {
        for (const int32_t mode : {kModeCopy, kModeMove}) {
            SCOPED_TRACE(std::string(ModeName(mode)) + (stop ? ", stopped" : ", held for good"));
            TempFolder temp;
            const std::string source = temp / "src\\held.bin";
            WriteFileOfSize(source, kMiB);
            const std::string contents = ReadFileBytes(source);
            Holder holder(source, 0);
            ASSERT_TRUE(holder.Holding());
            BOOL cancel = 0;
            std::atomic<int> waits{0};
            // Held for good: the whole schedule, its waits cut to nothing. Stopped: the first
            // wait as long as it is, ended by the stop alone.
            const ScopedTestHook hook(test_hooks::Place::kHeldWait, [&] {
                ++waits;
                if (stop) {
                    std::atomic_ref<BOOL>(cancel).store(1);
                }
                return !stop;
            });
            TransferItem item = MakeFileItem(source, "held.bin", temp / "dest", mode);
            const TransferResult run = TransferOnThread(item, cancel);
            if (stop) {
                EXPECT_TRUE(run.result);
                EXPECT_TRUE(run.reports.empty());
                EXPECT_EQ(waits.load(), 1) << "the step was not tried again after the stop";
            } else {
                EXPECT_FALSE(run.result);
                ASSERT_EQ(run.reports.size(), 1u);
                EXPECT_EQ(run.reports[0].what, Report::kCopyFailed);
                EXPECT_GT(waits.load(), 1);
            }
            holder.Release();
            EXPECT_EQ(ReadFileBytes(source), contents);
            EXPECT_NE(item.transferred, item.size);
        }
    }
}

TEST(HeldFile, PermanentErrorsAreToldAtOnce) {
    enum Fault { kVanished, kReadOnlyTarget, kSelf };
    for (const Fault fault : {kVanished, kReadOnlyTarget, kSelf}) {
        SCOPED_TRACE(fault);
        TempFolder temp;
        const std::string source = temp / "src\\f.bin";
        WriteFileOfSize(source, 1000);
        std::string destination = temp / "dest";
        if (fault == kVanished) {
            DeleteFileA(source.c_str());
        } else if (fault == kReadOnlyTarget) {
            WriteFileBytes(temp / "dest\\f.bin", "old");
            SetFileAttributesA((temp / "dest\\f.bin").c_str(), FILE_ATTRIBUTE_READONLY);
        } else {
            destination = temp / "src"; // a copy onto itself fails as a sharing violation
        }
        std::atomic<int> waits{0};
        const ScopedTestHook hook(test_hooks::Place::kHeldWait, [&] {
            ++waits;
            return true;
        });
        TransferItem item = MakeItem(source, "f.bin", destination, 1000, 0, kModeCopy);
        BOOL cancel = 0;
        const TransferResult run = TransferOnThread(item, cancel);
        EXPECT_FALSE(run.result);
        EXPECT_EQ(run.reports.size(), 1u);
        EXPECT_EQ(waits.load(), 0);
        SetFileAttributesA((temp / "dest\\f.bin").c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// The test holds the source as a reader that lets others read but not delete: the move's copy
// goes through, its delete does not.
TEST(HeldFile, MoveWhoseSourceStaysIsToldAndALaterRunOnlyDeletesIt) {
    TempFolder temp;
    const std::string source = temp / "src\\kept.bin";
    WriteFileOfSize(source, 3 * kMiB + 1);
    const std::string contents = ReadFileBytes(source);
    const std::string target = temp / "dest\\kept.bin";
    {
        Holder holder(source, FILE_SHARE_READ);
        ASSERT_TRUE(holder.Holding());
        const ScopedTestHook noWaits(test_hooks::Place::kHeldWait, [] { return true; });
        TransferItem item = MakeFileItem(source, "kept.bin", temp / "dest", kModeMove);
        BOOL cancel = 0;
        const TransferResult run = TransferOnThread(item, cancel);
        EXPECT_TRUE(run.result) << "not an error that ends the run";
        ASSERT_EQ(run.reports.size(), 1u);
        EXPECT_EQ(run.reports[0].what, Report::kSourceKept);
        EXPECT_EQ(run.reports[0].name, "kept.bin");
        EXPECT_NE(item.transferred, item.size) << "the row stays unfinished";
        EXPECT_EQ(ReadFileBytes(source), contents);
        EXPECT_EQ(ReadFileBytes(target), contents);
    }
    // Released: a fresh item, as after a restart, takes up the target at its end and deletes
    // the source. The target's first byte is the witness that nothing was written again.
    OverwriteKeepingTimes(target, 0, "#");
    TransferItem again = MakeFileItem(source, "kept.bin", temp / "dest", kModeMove);
    BOOL cancel = 0;
    const TransferResult run = TransferOnThread(again, cancel);
    EXPECT_TRUE(run.result);
    EXPECT_TRUE(run.reports.empty());
    EXPECT_FALSE(FileExists(source));
    EXPECT_EQ(again.transferred, again.size);
    std::string witnessed = contents;
    witnessed[0] = '#';
    EXPECT_EQ(ReadFileBytes(target), witnessed);
}

// A copy that may not wait (a helper's, beside the worker) gives a held file up at once and says
// so, with the system's error, so that whoever can wait carries it out again: nothing is shown,
// and the next attempt with waits finishes the item.
TEST(HeldFile, WithoutWaitsAHeldFileEndsTheCopyAtOnceAsHeld) {
    for (const int32_t mode : {kModeCopy, kModeMove}) {
        SCOPED_TRACE(ModeName(mode));
        TempFolder temp;
        const std::string source = temp / "src\\held.bin";
        WriteFileOfSize(source, kMiB + 3);
        const std::string contents = ReadFileBytes(source);
        TransferItem item = MakeFileItem(source, "held.bin", temp / "dest", mode);
        Holder holder(source, 0);
        ASSERT_TRUE(holder.Holding());
        std::atomic<int> waits{0};
        const ScopedTestHook counted(test_hooks::Place::kHeldWait, [&] {
            ++waits;
            return true;
        });
        BOOL cancel = 0;
        KnownFolders folders;
        OneCopyContext quick{cancel, folders, nullptr, nullptr, false};
        CopyOutcome outcome;
        std::thread([&] { outcome = CopyRecord(item, quick); }).join();
        EXPECT_EQ(outcome.end, CopyEnd::kHeld);
        EXPECT_EQ(outcome.error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(waits.load(), 0) << "a copy that may not wait waited";
        EXPECT_TRUE(FileExists(source));
        EXPECT_NE(item.transferred, item.size);

        holder.Release();
        const TransferResult again = TransferOnThread(item, cancel, &folders);
        EXPECT_EQ(again.outcome.end, CopyEnd::kDone);
        EXPECT_TRUE(again.reports.empty());
        EXPECT_EQ(ReadFileBytes(temp / "dest\\held.bin"), contents);
        EXPECT_EQ(FileExists(source), mode == kModeCopy);
    }
}
