#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/test_hooks.h"
#include "tests/support/copy_gate.h"
#include "tests/support/small_volume.h"
#include "tests/support/window_test.h"
#include "tests/transfer/engine_fixtures.h"
#include "transfer/copy/copy_file.h"
#include "transfer/copy/transfer_one.h"

using namespace testing_support;
using namespace engine_testing;

namespace {

constexpr size_t kMiB = 1 << 20;

void ExpectNoReport(const TransferResult& run) {
    for (const Reported& report : run.reports) {
        ADD_FAILURE() << "unexpected report " << static_cast<int>(report.what) << " for "
                      << report.name;
    }
}

void ExpectOneReport(const TransferResult& run, Report what, const TransferItem& item) {
    ASSERT_EQ(run.reports.size(), 1u);
    EXPECT_EQ(run.reports[0].what, what);
    EXPECT_EQ(run.reports[0].name, item.name);
}

TEST(TransferOne, CopyMakesFoldersAndReplaces) {
    TempFolder temp;
    WriteFileOfSize(temp / "src\\a.bin", 5 * kMiB + 3);
    WriteFileBytes(temp / "dest\\x\\y\\a.bin", std::string(7 * kMiB, 'z')); // replaced
    WriteFileBytes(temp / "src\\empty.txt", "");
    struct Case {
        std::string source;
        std::string name;
    };
    const Case cases[] = {
        {temp / "src\\a.bin", "x\\y\\a.bin"},      // the target exists
        {temp / "src\\a.bin", "n\\e\\w\\a.bin"},   // the folders do not
        {temp / "src\\empty.txt", "x\\empty.txt"}, // a zero-byte file is copied too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransferItem item = MakeFileItem(c.source, c.name, temp / "dest", kModeCopy);
        BOOL cancel = 0;
        const TransferResult run = TransferOnThread(item, cancel);
        EXPECT_TRUE(run.result);
        ExpectNoReport(run);
        EXPECT_EQ(ReadFileBytes(temp / ("dest\\" + c.name)), ReadFileBytes(c.source));
        EXPECT_EQ(item.transferred, item.size);
        EXPECT_TRUE(FileExists(c.source));
    }
}

TEST(TransferOne, MoveRenamesOrCopiesAndDeletes) {
    struct Case {
        const char* what;
        bool targetExists;
        bool sourceReadOnly;
        bool sourceRemains;
    };
    const Case cases[] = {
        {"rename", false, false, false},
        {"rename into missing folders", false, false, false},
        {"target exists: copy over it, then delete", true, false, false},
        {"source cannot be deleted: both stay, reported", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const std::string source = temp / "src\\m.bin";
        WriteFileOfSize(source, 3 * kMiB + 1);
        const std::string contents = ReadFileBytes(source);
        const std::string target = temp / "dest\\sub\\m.bin";
        if (c.targetExists) {
            WriteFileBytes(target, "old");
        }
        if (c.sourceReadOnly) {
            SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_READONLY);
        }
        TransferItem item = MakeFileItem(source, "sub\\m.bin", temp / "dest", kModeMove);
        BOOL cancel = 0;
        const TransferResult run = TransferOnThread(item, cancel);
        EXPECT_TRUE(run.result);
        if (c.sourceRemains) {
            // A read-only source is no passing fault: told at once, and left for later.
            ExpectOneReport(run, Report::kSourceKept, item);
            EXPECT_NE(item.transferred, item.size);
        } else {
            ExpectNoReport(run);
            EXPECT_EQ(item.transferred, item.size);
        }
        EXPECT_EQ(ReadFileBytes(target), contents);
        EXPECT_EQ(FileExists(source), c.sourceRemains);
        SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST(TransferOne, FailuresShowTheCopyErrorAndKeepTheSource) {
    enum Fault { kVanished, kHeldOpen, kFileInTheWay, kReadOnlyTarget, kSelf, kTooLong };
    struct Case {
        const char* what;
        Fault fault;
    };
    const Case cases[] = {
        {"vanished source", kVanished},
        {"source held open without sharing", kHeldOpen},
        {"a file where the folder must be", kFileInTheWay},
        {"read-only existing target", kReadOnlyTarget},
        {"target is the source", kSelf},
        {"a folder name longer than a file system takes", kTooLong},
    };
    // A source held without sharing is waited out before it fails; the waits are cut to nothing
    // here (tests/transfer/held_file_test.cpp waits for real).
    const ScopedTestHook noWaits(test_hooks::Place::kHeldWait, [] { return true; });
    for (const Case& c : cases) {
        for (const int32_t mode : {kModeCopy, kModeMove}) {
            SCOPED_TRACE(std::string(c.what) + (mode == kModeCopy ? " (copy)" : " (move)"));
            TempFolder temp;
            std::string source = temp / "src\\f.bin";
            WriteFileOfSize(source, kMiB + 5);
            const std::string contents = ReadFileBytes(source);
            std::string destination = temp / "dest";
            std::string name = "sub\\f.bin";
            HANDLE held = INVALID_HANDLE_VALUE;
            switch (c.fault) {
            case kVanished:
                break;
            case kHeldOpen:
                held = CreateFileA(source.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                   nullptr);
                ASSERT_NE(held, INVALID_HANDLE_VALUE);
                break;
            case kFileInTheWay:
                WriteFileBytes(temp / "dest\\sub", "a file");
                break;
            case kReadOnlyTarget:
                WriteFileBytes(temp / "dest\\sub\\f.bin", "old");
                SetFileAttributesA((temp / "dest\\sub\\f.bin").c_str(), FILE_ATTRIBUTE_READONLY);
                break;
            case kSelf:
                destination = temp / "src";
                name = "f.bin";
                break;
            case kTooLong:
                destination = temp / std::string(1000 - temp.Path().size(), 'd');
                name = std::string(100, 'n');
                break;
            }
            TransferItem item = MakeFileItem(source, name, destination, mode);
            if (c.fault == kVanished) {
                ASSERT_TRUE(DeleteFileA(source.c_str()));
            }
            BOOL cancel = 0;
            const TransferResult run = TransferOnThread(item, cancel);
            if (held != INVALID_HANDLE_VALUE) {
                CloseHandle(held);
            }
            if (c.fault == kSelf && mode == kModeMove && run.result) {
                ExpectNoReport(run); // renaming a file onto its own name may simply succeed
            } else {
                EXPECT_FALSE(run.result);
                ExpectOneReport(run, Report::kCopyFailed, item);
                EXPECT_NE(run.outcome.error, static_cast<DWORD>(ERROR_SUCCESS))
                    << "the outcome names no system error";
            }
            if (c.fault != kVanished) {
                EXPECT_EQ(ReadFileBytes(source), contents);
            }
            if (c.fault == kReadOnlyTarget) {
                EXPECT_EQ(ReadFileBytes(temp / "dest\\sub\\f.bin"), "old");
                SetFileAttributesA((temp / "dest\\sub\\f.bin").c_str(), FILE_ATTRIBUTE_NORMAL);
            }
            if (c.fault == kTooLong) {
                EXPECT_FALSE(FolderExists(destination));
            }
        }
    }
}

// A move carried out before a crash took its mark: the source is gone, the target whole.
// Whatever the record's count says, the move is done, and only a target of another size is
// the copy error of a vanished source.
TEST(TransferOne, MoveWhoseSourceIsGoneAndTargetWholeIsDone) {
    struct Case {
        const char* what;
        size_t size;
        int32_t transferred; // as the record left it
        size_t targetSize;
        bool folderGone; // the source's folder went with it
        bool done;
    };
    const Case cases[] = {
        {"a count part way", kMiB + 5, 4096, kMiB + 5, false, true},
        {"no count", kMiB + 5, 0, kMiB + 5, false, true},
        {"the source's folder gone too", 9000, 4096, 9000, true, true},
        {"an empty file", 0, 0, 0, false, true},
        {"a target short of the size", kMiB + 5, 4096, kMiB, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const std::string source = temp / "src\\m.bin";
        WriteFileOfSize(source, c.size);
        const std::string target = temp / "dest\\m.bin";
        WriteFileBytes(target, ReadFileBytes(source).substr(0, c.targetSize));
        const std::string kept = ReadFileBytes(target);
        TransferItem item = MakeFileItem(source, "m.bin", temp / "dest", kModeMove);
        item.transferred = c.transferred;
        ASSERT_TRUE(DeleteFileA(source.c_str()));
        if (c.folderGone) {
            ASSERT_TRUE(RemoveDirectoryA((temp / "src").c_str()));
        }
        BOOL cancel = 0;
        const TransferResult run = TransferOnThread(item, cancel);
        EXPECT_EQ(run.result, c.done);
        if (c.done) {
            ExpectNoReport(run);
            EXPECT_EQ(item.transferred, item.size);
        } else {
            ExpectOneReport(run, Report::kCopyFailed, item);
        }
        EXPECT_EQ(ReadFileBytes(target), kept);
    }
}

TEST(TransferOne, StopDuringACopyLeavesTheItemForTheNextRun) {
    for (const int32_t mode : {kModeCopy, kModeMove}) {
        SCOPED_TRACE(mode == kModeCopy ? "copy" : "move");
        TempFolder temp;
        const std::string source = temp / "big.bin";
        WriteFileOfSize(source, 256 * kMiB);
        // In move mode a partial target from an earlier attempt makes the rename fail.
        WriteFileBytes(temp / "dest\\big.bin", "partial");
        TransferItem item = MakeFileItem(source, "big.bin", temp / "dest", mode);
        BOOL cancel = 0;
        // The copy is held after its first chunk until the stop is in.
        CopyGate gate;
        gate.Arm("big.bin");
        std::thread stopper([&] {
            if (gate.WaitHeld()) {
                std::atomic_ref<BOOL>(cancel).store(1); // as Stop does, from the window's thread
            }
            gate.Release();
        });
        const TransferResult stopped =
            TransferOnThread(item, cancel, nullptr, [&](const TransferItem& at) { gate.Pass(at); });
        stopper.join();
        EXPECT_TRUE(stopped.result);
        ExpectNoReport(stopped);
        EXPECT_GT(item.transferred, 0);
        EXPECT_LT(item.transferred, item.size);
        EXPECT_TRUE(FileExists(source));

        cancel = 0;
        const TransferResult again = TransferOnThread(item, cancel);
        EXPECT_TRUE(again.result);
        ExpectNoReport(again);
        EXPECT_EQ(item.transferred, item.size);
        EXPECT_EQ(FileExists(source), mode == kModeCopy);
        WIN32_FILE_ATTRIBUTE_DATA data{};
        ASSERT_TRUE(
            GetFileAttributesExA((temp / "dest\\big.bin").c_str(), GetFileExInfoStandard, &data));
        EXPECT_EQ(data.nFileSizeLow, 256 * kMiB);
    }
}

// A copy that wrote every byte and then failed in its flush or close is a copy error: the item
// stays unfinished, so a save keeps it, a move keeps its source, and the next attempt copies it
// whole. The hook stands in for a disk that fails the write-back, which no file system here
// does on demand.
TEST(TransferOne, FailureAfterTheLastByteLeavesTheItemUnfinished) {
    for (const int32_t mode : {kModeCopy, kModeMove}) {
        SCOPED_TRACE(mode == kModeCopy ? "copy" : "move");
        TempFolder temp;
        const std::string source = temp / "f.bin";
        WriteFileOfSize(source, 2 * kMiB + 3);
        const std::string contents = ReadFileBytes(source);
        // In move mode an earlier target makes the rename fail, so the file is copied.
        WriteFileBytes(temp / "dest\\f.bin", "earlier");
        TransferItem item = MakeFileItem(source, "f.bin", temp / "dest", mode);
        BOOL cancel = 0;
        {
            ScopedTestHook failing(test_hooks::Place::kCopyWrittenOut, [] { return true; });
            const TransferResult failed = TransferOnThread(item, cancel);
            EXPECT_FALSE(failed.result);
            ExpectOneReport(failed, Report::kCopyFailed, item);
        }
        EXPECT_NE(item.transferred, item.size) << "would pass for finished";
        EXPECT_EQ(ReadFileBytes(source), contents);

        const TransferResult again = TransferOnThread(item, cancel);
        EXPECT_TRUE(again.result);
        ExpectNoReport(again);
        EXPECT_EQ(item.transferred, item.size);
        EXPECT_EQ(ReadFileBytes(temp / "dest\\f.bin"), contents);
        EXPECT_EQ(FileExists(source), mode == kModeCopy);
    }
}

TEST(TransferOne, FolderThatVanishedIsMadeAgain) {
    // The second file goes to the folder the run made for the first, or to a new folder below
    // the ones it made: both vanished meanwhile.
    for (const char* secondName : {"a\\b\\2.txt", "a\\c\\2.txt"}) {
        for (const int32_t mode : {kModeCopy, kModeMove}) {
            SCOPED_TRACE(std::string(secondName) + (mode == kModeCopy ? " copy" : " move"));
            KnownFolders known; // one run's memory
            TempFolder temp;
            WriteFileBytes(temp / "src\\1.txt", "one");
            WriteFileBytes(temp / "src\\2.txt", "two");
            BOOL cancel = 0;
            TransferItem first =
                MakeFileItem(temp / "src\\1.txt", "a\\b\\1.txt", temp / "dest", mode);
            EXPECT_TRUE(TransferOnThread(first, cancel, &known).result);
            RemoveTree(temp / "dest\\a");
            TransferItem second =
                MakeFileItem(temp / "src\\2.txt", secondName, temp / "dest", mode);
            const TransferResult run = TransferOnThread(second, cancel, &known);
            EXPECT_TRUE(run.result);
            ExpectNoReport(run);
            EXPECT_EQ(ReadFileBytes(temp / (std::string("dest\\") + secondName)), "two");
        }
    }
}

TEST(TransferOne, FreeSpaceRule) {
    constexpr ULONGLONG k4GiB = 1ull << 32;
    constexpr ULONGLONG kAll = ~0ull;
    struct Case {
        ULONGLONG free;
        ULONGLONG reused; // the existing target's length
        int32_t size;
        bool passes;
    };
    const Case cases[] = {
        {1001, 0, 1000, true},
        {1000, 0, 1000, false}, // strictly greater
        {999, 0, 1000, false},
        {k4GiB, 0, INT32_MAX, true},
        {k4GiB + 1, 0, -1, true}, // 4 GiB or more passes whatever the size
        {100ull * k4GiB, 0, 5, true},
        {3221225473ull, 0, -1073741824, true}, // a 3 GiB file compared unsigned
        {3221225472ull, 0, -1073741824, false},
        {2000000000ull, 0, -1073741824, false}, // negative size is not small
        {1, 0, 0, true},
        {0, 0, 0, false},
        {k4GiB - 1, 0, -1, false},
        // A stopped 1.5 GiB move, 1.2 GiB of it on a 2 GiB volume: the target is reused.
        {858993459ull, 1288490189ull, 1610612736, true},
        {858993459ull, 0, 1610612736, false},
        {600, 400, 1000, false}, // strictly greater still
        {601, 400, 1000, true},
        {3ull << 30, 1ull << 30, -1, true}, // together 4 GiB: the high-word rule
        {kAll, kAll, 5, true},              // the sum saturates instead of wrapping
        {k4GiB - 2, 1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.free) + " + " + std::to_string(c.reused) + " for " +
                     std::to_string(c.size));
        // A file under 4 GiB: its length is the record's size taken as unsigned.
        EXPECT_EQ(FreeSpaceSuffices(c.free, c.reused, static_cast<uint32_t>(c.size)), c.passes);
    }
}

TEST(TransferOne, FreeSpaceRuleTakesAFileOver4GiBWhole) {
    constexpr ULONGLONG k4GiB = 1ull << 32;
    struct Case {
        ULONGLONG free;
        ULONGLONG reused;
        ULONGLONG length; // its record's size says 100
        bool passes;
    };
    const Case cases[] = {
        {k4GiB, 0, k4GiB + 100, false}, // 4 GiB free is no longer enough whatever the size
        {k4GiB + 100, 0, k4GiB + 100, false},
        {k4GiB + 101, 0, k4GiB + 100, true},
        {3ull << 30, 2ull << 30, 5ull << 30, false}, // room and length both 5 GiB
        {3ull << 30, 2ull << 30, (5ull << 30) - 1, true},
        {~0ull, ~0ull, 1ull << 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.free) + " + " + std::to_string(c.reused) + " for " +
                     std::to_string(c.length));
        EXPECT_EQ(FreeSpaceSuffices(c.free, c.reused, c.length), c.passes);
    }
}

TEST(TransferOne, ProgressRoutineStoresStreamBytesAndTellsTheWatch) {
    struct Told : CopyWatch {
        void Progressed(int32_t transferred) override { counts.push_back(transferred); }
        void Recounted(int32_t) override { ADD_FAILURE() << "a chunk is no recount"; }
        std::vector<int32_t> counts;
    } watch;
    int32_t transferred = 0;
    CopyProgressTarget target{transferred, watch};
    LARGE_INTEGER total, done, streamSize, streamDone;
    total.QuadPart = 10ll << 32;
    done.QuadPart = 9ll << 32;
    streamSize.QuadPart = (5ll << 32) + 7;
    streamDone.QuadPart = (4ll << 32) + 0x80000001ll; // low 32 bits only, read signed
    EXPECT_EQ(CopyProgressRoutine(total, done, streamSize, streamDone, 2, CALLBACK_CHUNK_FINISHED,
                                  nullptr, nullptr, &target),
              static_cast<DWORD>(PROGRESS_CONTINUE));
    EXPECT_EQ(transferred, static_cast<int32_t>(0x80000001u));
    EXPECT_EQ(watch.counts, std::vector<int32_t>{static_cast<int32_t>(0x80000001u)});
}

TEST_F(SmallVolumeTest, TooLittleFreeSpaceShowsTheDiskMessage) {
    for (const int32_t mode : {kModeCopy, kModeMove}) {
        SCOPED_TRACE(mode == kModeCopy ? "copy" : "move");
        WriteFileOfSize(temp / "big.bin", 2 * kMiB);
        TransferItem item =
            MakeFileItem(temp / "big.bin", "big.bin", volume.Path() + "\\dest", mode);
        BOOL cancel = 0;
        const TransferResult run = TransferOnThread(item, cancel);
        EXPECT_FALSE(run.result);
        ExpectOneReport(run, Report::kDiskSpaceShort, item);
        EXPECT_FALSE(FileExists(volume.Path() + "\\dest\\big.bin"));
        EXPECT_TRUE(FileExists(temp / "big.bin"));
    }
}

TEST_F(SmallVolumeTest, FolderThatVanishedIsCheckedForSpaceAgain) {
    WriteFileBytes(temp / "small.txt", "small");
    WriteFileOfSize(temp / "big.bin", 2 * kMiB);
    BOOL cancel = 0;
    KnownFolders known; // one run's memory
    TransferItem small =
        MakeFileItem(temp / "small.txt", "sub\\small.txt", volume.Path() + "\\dest", kModeCopy);
    ASSERT_TRUE(TransferOnThread(small, cancel, &known).result);
    RemoveTree(volume.Path() + "\\dest"); // the run still knows dest\sub
    TransferItem big =
        MakeFileItem(temp / "big.bin", "sub\\big.bin", volume.Path() + "\\dest", kModeCopy);
    const TransferResult run = TransferOnThread(big, cancel, &known);
    EXPECT_FALSE(run.result);
    ExpectOneReport(run, Report::kDiskSpaceShort, big);
    EXPECT_FALSE(FileExists(volume.Path() + "\\dest\\sub\\big.bin"));
}

TEST_F(SmallVolumeTest, DiskFillingDuringTheCopyIsACopyError) {
    for (const int32_t mode : {kModeCopy, kModeMove}) {
        SCOPED_TRACE(mode == kModeCopy ? "copy" : "move");
        WriteFileBytes(temp / "grew.bin", "small at intake");
        TransferItem item =
            MakeFileItem(temp / "grew.bin", "grew.bin", volume.Path() + "\\dest", mode);
        WriteFileOfSize(temp / "grew.bin", 2 * kMiB); // grew after intake
        const std::string contents = ReadFileBytes(temp / "grew.bin");
        BOOL cancel = 0;
        const TransferResult run = TransferOnThread(item, cancel);
        EXPECT_FALSE(run.result);
        ExpectOneReport(run, Report::kCopyFailed, item);
        EXPECT_EQ(ReadFileBytes(temp / "grew.bin"), contents);
        DeleteFileA((volume.Path() + "\\dest\\grew.bin").c_str());
    }
}

TEST_F(SmallVolumeTest, MoveToAnotherVolumeCopiesAndDeletes) {
    WriteFileOfSize(temp / "m.bin", 100 * 1024);
    const std::string contents = ReadFileBytes(temp / "m.bin");
    TransferItem item =
        MakeFileItem(temp / "m.bin", "d\\m.bin", volume.Path() + "\\dest", kModeMove);
    BOOL cancel = 0;
    const TransferResult run = TransferOnThread(item, cancel);
    EXPECT_TRUE(run.result);
    ExpectNoReport(run);
    EXPECT_FALSE(FileExists(temp / "m.bin"));
    EXPECT_EQ(ReadFileBytes(volume.Path() + "\\dest\\d\\m.bin"), contents);
    EXPECT_EQ(item.transferred, item.size);
}

// Stops a restartable copy of source onto target after `chunks` chunks, as an earlier run's
// Stop would (the routine runs between chunks, so the point is certain).
void CopyStoppedAfter(const std::string& source, const std::string& target, int chunks) {
    StopAfter stop{0, chunks};
    EXPECT_FALSE(CopyFileWithProgress(source.c_str(), target.c_str(), CountDownChunks, &stop,
                                      &stop.cancel, COPY_FILE_RESTARTABLE,
                                      CopyDurability::kFlushed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_REQUEST_ABORTED));
}

// The witness that a copy was taken up rather than written again: the first byte of the
// partial target, which lies before the last chunk that a resume compares with the source, is
// changed with the target's times put back, so a resumed copy keeps it and a fresh one would not.
const std::string kMark = "#";

void MarkOutsideTheCheckedChunk(const std::string& target) {
    OverwriteKeepingTimes(target, 0, kMark);
}

TEST(TransferOne, StoppedCopyIsTakenUpByAFreshItemAsAfterARestart) {
    for (const int32_t mode : {kModeCopy, kModeMove}) {
        SCOPED_TRACE(mode == kModeCopy ? "copy" : "move");
        TempFolder temp;
        const std::string source = temp / "src\\big.bin";
        const std::string target = temp / "dest\\big.bin";
        WriteFileOfSize(source, 5 * kMiB + 77);
        const std::string contents = ReadFileBytes(source);
        MakeFolders(temp / "dest");
        CopyStoppedAfter(source, target, 3);
        // Nothing of the stopped copy is kept in memory: the item is made anew, as a load does.
        TransferItem item = MakeFileItem(source, "big.bin", temp / "dest", mode);
        MarkOutsideTheCheckedChunk(target);
        BOOL cancel = 0;
        const TransferResult run = TransferOnThread(item, cancel);
        EXPECT_TRUE(run.result);
        ExpectNoReport(run);
        EXPECT_EQ(ReadFileBytes(target), kMark + contents.substr(1)); // resumed, not rewritten
        EXPECT_EQ(item.transferred, item.size);
        EXPECT_EQ(FileExists(source), mode == kModeCopy);
    }
}

TEST_F(SmallVolumeTest, TargetAlreadyOnATightVolumeCountsAsRoom) {
    struct Case {
        const char* what;
        int32_t mode;
        bool stopped; // the target is a stopped copy of the source, else an older file
    };
    const Case cases[] = {
        {"a stopped move to another volume resumes", kModeMove, true},
        {"a stopped copy resumes", kModeCopy, true},
        {"an older target is replaced", kModeCopy, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmallVolume tight(8 * kMiB);
        ASSERT_TRUE(tight.Mounted());
        const std::string source = temp / "big.bin";
        const std::string target = tight.Path() + "\\dest\\big.bin";
        WriteFileOfSize(source, 6 * kMiB + 5);
        const std::string contents = ReadFileBytes(source);
        ASSERT_TRUE(CreateDirectoryA((tight.Path() + "\\dest").c_str(), nullptr));
        if (c.stopped) {
            CopyStoppedAfter(source, target, 4);
            MarkOutsideTheCheckedChunk(target);
        } else {
            WriteFileBytes(target, std::string(4 * kMiB, 'o'));
        }
        // 3 MiB free: less than the file, more than what it still needs.
        ASSERT_TRUE(tight.FillLeaving("filler", static_cast<unsigned long>(3 * kMiB)));
        TransferItem item = MakeFileItem(source, "big.bin", tight.Path() + "\\dest", c.mode);
        BOOL cancel = 0;
        const TransferResult run = TransferOnThread(item, cancel);
        EXPECT_TRUE(run.result);
        ExpectNoReport(run);
        EXPECT_EQ(ReadFileBytes(target), c.stopped ? kMark + contents.substr(1) : contents);
        EXPECT_EQ(FileExists(source), c.mode == kModeCopy);
        EXPECT_EQ(item.transferred, item.size);
    }
}

TEST_F(SmallVolumeTest, TargetDoesNotMakeUpForTooLittleRoom) {
    WriteFileOfSize(temp / "big.bin", 300 * 1024);
    WriteFileBytes(volume.Path() + "\\dest\\big.bin", std::string(100 * 1024, 'o'));
    ASSERT_TRUE(volume.FillLeaving("filler", 150 * 1024)); // 150 + 100 KiB < 300 KiB
    TransferItem item =
        MakeFileItem(temp / "big.bin", "big.bin", volume.Path() + "\\dest", kModeMove);
    BOOL cancel = 0;
    const TransferResult run = TransferOnThread(item, cancel);
    EXPECT_FALSE(run.result);
    ExpectOneReport(run, Report::kDiskSpaceShort, item);
    EXPECT_TRUE(FileExists(temp / "big.bin"));
}

} // namespace
