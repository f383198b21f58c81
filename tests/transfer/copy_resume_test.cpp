/*
 * Stops copies partway, changes something or nothing between two attempts, copies again, and tells
 * from the progress reports whether the next attempt went on or started over. CopyOnce makes each
 * attempt and hands Observe a Watch of its own, which collects offsets and chunk counts while the
 * copy runs and can stop it. The first offset reported is the main evidence: 0 for a fresh start,
 * the partial target's length for a resume. Each test also compares the finished target with the
 * source byte for byte, so a resume from a wrong place cannot pass on its reports alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/small_volume.h"
#include "tests/support/window_test.h"
#include "tests/transfer/engine_fixtures.h"
#include "transfer/copy/chunk_reader.h"
#include "transfer/copy/copy_file.h"

using namespace testing_support;
using namespace engine_testing;

namespace {

constexpr size_t kMiB = 1 << 20;
constexpr LONGLONG kMiBs = static_cast<LONGLONG>(kMiB);
// The copy writes and reports whole chunks; partial targets end at a chunk's end.
constexpr size_t kChunk = ChunkReader::kChunkSize;
constexpr LONGLONG kChunks = static_cast<LONGLONG>(kChunk);

// One call of the copy, watched: where its reports began and ended, and how many chunks it wrote.
struct Attempt {
    BOOL copied = FALSE;
    DWORD error = ERROR_SUCCESS;
    // -1 means no report yet. 0 cannot serve for that, as it is the true first offset of a copy
    // that starts over.
    LONGLONG first = -1;
    LONGLONG last = -1;
    int chunks = 0;
};

struct Watch {
    Attempt attempt;
    BOOL cancel = 0;
    int stopAfter = 0; // chunks after which the routine stops the copy (0: never)
    DWORD stopAnswer = PROGRESS_CONTINUE; // PROGRESS_CONTINUE: stop through the cancel flag
};

// The routine runs on the copying thread between chunks, so the stop comes after exactly
// `stopAfter` chunks.
DWORD CALLBACK Observe(LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER done, DWORD,
                       DWORD reason, HANDLE, HANDLE, LPVOID data) {
    auto* watch = static_cast<Watch*>(data);
    // Taken from the first report whatever its reason: a resumed copy reports its starting offset
    // before it has finished a chunk, and a copy with nothing left to write has no chunk to report
    // at all.
    if (watch->attempt.first < 0) {
        watch->attempt.first = done.QuadPart;
    }
    watch->attempt.last = done.QuadPart;
    if (reason != CALLBACK_CHUNK_FINISHED) {
        return PROGRESS_CONTINUE;
    }
    // The count is raised before it is compared, so it starts at 1 and a `stopAfter` of 0 matches
    // nothing. Equality lets the stop fire once, at the chunk asked for.
    if (++watch->attempt.chunks == watch->stopAfter) {
        if (watch->stopAnswer != PROGRESS_CONTINUE) {
            return watch->stopAnswer;
        }
        watch->cancel = 1;
    }
    return PROGRESS_CONTINUE;
}

Attempt CopyOnce(const std::string& source, const std::string& target, int stopAfter = 0,
                 DWORD flags = COPY_FILE_RESTARTABLE, DWORD stopAnswer = PROGRESS_CONTINUE) {
    Watch watch;
    watch.stopAfter = stopAfter;
    watch.stopAnswer = stopAnswer;
    watch.attempt.copied =
        CopyFileWithProgress(source.c_str(), target.c_str(), Observe, &watch, &watch.cancel, flags);
    // Read straight after the copy, before another call can replace the thread's last error. It
    // says something only when `copied` is FALSE.
    watch.attempt.error = GetLastError();
    return watch.attempt;
}

FILE_BASIC_INFO BasicInfo(const std::string& path) {
    FILE_BASIC_INFO basic{};
    const HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    EXPECT_TRUE(GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic));
    CloseHandle(file);
    return basic;
}

void SetLastWrite(const std::string& path, WORD year) {
    // The third field is the day of the week, which SystemTimeToFileTime ignores, so this is noon
    // UTC on 15 June of `year`.
    SYSTEMTIME when{year, 6, 0, 15, 12, 0, 0, 0};
    FILETIME stamp;
    SystemTimeToFileTime(&when, &stamp);
    FILE_BASIC_INFO basic{}; // zero fields are left as they are
    basic.LastWriteTime.LowPart = stamp.dwLowDateTime;
    basic.LastWriteTime.HighPart = static_cast<LONG>(stamp.dwHighDateTime);
    const HANDLE file =
        CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    EXPECT_TRUE(SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic));
    CloseHandle(file);
}

// Within a day of now: a time the system set, not a stamp of ours (those lie in 2037).
bool Recent(const LARGE_INTEGER& time) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const LONGLONG ticks = (static_cast<LONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // FILETIME counts steps of 100 ns, ten million a second, so a day is 864,000,000,000 of them.
    constexpr LONGLONG kDay = 24ll * 3600 * 10000000;
    // The upper bound is what catches a stamp left behind: a time in 2037 passes the lower one.
    return time.QuadPart > ticks - kDay && time.QuadPart < ticks + kDay;
}

TEST(CopyResume, StoppedCopyGoesOnWhereItStopped) {
    TempFolder temp;
    const std::string source = temp / "src.bin";
    const std::string target = temp / "dst.bin";
    // Seven chunks in all, the last of 321 bytes: two go out in the first attempt, two in the
    // second and three in the third.
    const LONGLONG size = 6 * kChunks + 321;
    WriteFileOfSize(source, static_cast<size_t>(size));
    SetLastWrite(source, 2003);
    ASSERT_TRUE(SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_HIDDEN));

    const Attempt first = CopyOnce(source, target, 2);
    EXPECT_FALSE(first.copied);
    EXPECT_EQ(first.error, static_cast<DWORD>(ERROR_REQUEST_ABORTED));
    EXPECT_EQ(FileLength(target), 2 * kChunks); // every chunk reported is on the target
    EXPECT_EQ(ReadFileBytes(target), ReadFileBytes(source).substr(0, 2 * kChunk));
    // Not mistaken for a finished copy: the source's attributes are not carried yet.
    EXPECT_EQ(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);

    // Taken up and stopped again: the second stop stamps what the resumed copy wrote.
    const Attempt second = CopyOnce(source, target, 2);
    EXPECT_FALSE(second.copied);
    EXPECT_EQ(second.first, 2 * kChunks);
    EXPECT_EQ(second.last, 4 * kChunks);
    EXPECT_EQ(FileLength(target), 4 * kChunks);

    const Attempt third = CopyOnce(source, target);
    ASSERT_TRUE(third.copied) << third.error;
    EXPECT_EQ(third.first, 4 * kChunks); // the first report carries the resume point
    EXPECT_EQ(third.last, size);
    EXPECT_EQ(third.chunks, 3); // two whole chunks and the tail
    EXPECT_EQ(ReadFileBytes(target), ReadFileBytes(source));
    const FILE_BASIC_INFO copied = BasicInfo(target);
    EXPECT_EQ(copied.LastWriteTime.QuadPart, BasicInfo(source).LastWriteTime.QuadPart);
    EXPECT_TRUE(copied.FileAttributes & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(Recent(copied.LastAccessTime)); // the stamp is gone from the finished copy

    // A finished copy is not a partial one: the next copy writes it all again.
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    const Attempt again = CopyOnce(source, target);
    EXPECT_TRUE(again.copied);
    EXPECT_EQ(again.first, 0);
    EXPECT_EQ(ReadFileBytes(target), ReadFileBytes(source));
    SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Each case stops a copy after three of its six chunks (five whole ones and 17 bytes), makes one
// change and copies again. Without the change the partial target would be taken up, so a first
// offset other than 0 means that the change went unnoticed.
TEST(CopyResume, StartsOverUnlessThePartialTargetIsProvenTheSourcesPrefix) {
    enum Change { kSourceTime, kSourceLength, kSourceBoth, kTargetLonger, kLastChunk, kNoFlag };
    struct Case {
        const char* what;
        Change change;
    };
    const Case cases[] = {
        {"source written since the stop (new time)", kSourceTime},
        {"source grew, its time put back", kSourceLength},
        {"source cut shorter and written", kSourceBoth},
        {"target longer than the source, its stamp put back", kTargetLonger},
        {"a byte in the target's last chunk differs, its stamp put back", kLastChunk},
        {"the next copy is not restartable", kNoFlag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const std::string source = temp / "src.bin";
        const std::string target = temp / "dst.bin";
        WriteFileOfSize(source, 5 * kChunk + 17);
        SetLastWrite(source, 2004);
        ASSERT_FALSE(CopyOnce(source, target, 3).copied);
        ASSERT_EQ(FileLength(target), 3 * kChunks);
        DWORD flags = COPY_FILE_RESTARTABLE;
        switch (c.change) {
        case kSourceTime:
            SetLastWrite(source, 2005);
            break;
        case kSourceLength:
            // The offset is the source's old end, so four bytes are added and the time stays in
            // 2004. Only the length gives the change away.
            OverwriteKeepingTimes(source, 5 * kChunks + 17, "more");
            break;
        case kSourceBoth:
            WriteFileOfSize(source, 2 * kChunk);
            break;
        case kTargetLonger:
            // Written at the partial target's end, this makes six chunks against a source of five
            // and 17 bytes, so the target cannot be a prefix of it.
            OverwriteKeepingTimes(target, 3 * kChunks, std::string(3 * kChunk, 'x'));
            break;
        case kLastChunk:
            // Length and stamp still agree here, and one byte 1,000 before the end differs. Only a
            // comparison of the contents can find it.
            OverwriteKeepingTimes(target, 3 * kChunks - 1000, "#");
            break;
        case kNoFlag:
            // Source and stamped target still match; the missing flag alone makes the copy start
            // over.
            flags = 0;
            break;
        }
        const Attempt next = CopyOnce(source, target, 0, flags);
        ASSERT_TRUE(next.copied) << next.error;
        EXPECT_EQ(next.first, 0);
        EXPECT_EQ(ReadFileBytes(target), ReadFileBytes(source));
        const FILE_BASIC_INFO copied = BasicInfo(target);
        EXPECT_EQ(copied.LastWriteTime.QuadPart, BasicInfo(source).LastWriteTime.QuadPart);
        EXPECT_TRUE(Recent(copied.LastAccessTime)); // the old stamp went with the old bytes
    }
}

// The counterpart of the kNoFlag case: there the second attempt lacks the flag, here the first
// does. It leaves two good chunks but no stamp, so even a restartable attempt begins at 0.
TEST(CopyResume, OnlyARestartableCopyStampsItsPartialTarget) {
    TempFolder temp;
    WriteFileOfSize(temp / "src.bin", 4 * kChunk);
    ASSERT_FALSE(CopyOnce(temp / "src.bin", temp / "dst.bin", 2, 0).copied);
    EXPECT_EQ(FileLength(temp / "dst.bin"), 2 * kChunks);
    const Attempt next = CopyOnce(temp / "src.bin", temp / "dst.bin");
    EXPECT_TRUE(next.copied);
    EXPECT_EQ(next.first, 0);
    EXPECT_EQ(ReadFileBytes(temp / "dst.bin"), ReadFileBytes(temp / "src.bin"));
}

TEST(CopyResume, PartialTargetHoldingEveryByteIsFinishedByTheNextAttempt) {
    TempFolder temp;
    const std::string source = temp / "src.bin";
    const std::string target = temp / "dst.bin";
    WriteFileOfSize(source, 2 * kChunk + 9);
    SetLastWrite(source, 2006);
    // Read-only shows whether the finishing step ran: it is absent after the stop and present
    // after the next attempt. Carried over too early, it would keep that attempt from opening the
    // target for writing.
    ASSERT_TRUE(SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_READONLY));
    // PROGRESS_STOP after the last chunk: every byte is there, the copy is not finished.
    const Attempt stopped = CopyOnce(source, target, 3, COPY_FILE_RESTARTABLE, PROGRESS_STOP);
    EXPECT_FALSE(stopped.copied);
    EXPECT_EQ(stopped.error, static_cast<DWORD>(ERROR_REQUEST_ABORTED));
    EXPECT_EQ(FileLength(target), 2 * kChunks + 9);
    EXPECT_EQ(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);

    const Attempt next = CopyOnce(source, target);
    ASSERT_TRUE(next.copied) << next.error;
    EXPECT_EQ(next.first, 2 * kChunks + 9);
    // The first offset is already the whole length, 2 chunks and 9 bytes, so this attempt writes
    // nothing and only finishes the file.
    EXPECT_EQ(next.chunks, 0);
    EXPECT_EQ(ReadFileBytes(target), ReadFileBytes(source));
    EXPECT_TRUE(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(Recent(BasicInfo(target).LastAccessTime));
    SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(CopyResume, CopyThatRanOutOfSpaceGoesOnOnceThereIsRoom) {
    SmallVolume volume(8 * kMiB);
    if (!volume.Mounted()) {
        GTEST_SKIP() << "a size-limited volume cannot be mounted here";
    }
    TempFolder temp;
    const std::string source = temp / "src.bin";
    const std::string target = volume.Path() + "\\dst.bin";
    WriteFileOfSize(source, 4 * kMiB + 100);
    // Leaves 2 MiB and 4,096 bytes for a source of 4 MiB and 100, so the disk fills about halfway
    // through the copy.
    ASSERT_TRUE(volume.FillLeaving("filler", static_cast<unsigned long>(2 * kMiB + 4096)));
    const Attempt failed = CopyOnce(source, target);
    EXPECT_FALSE(failed.copied);
    EXPECT_EQ(failed.error, static_cast<DWORD>(ERROR_DISK_FULL));
    // The exact length depends on what the volume needs for itself, so it is measured here and
    // then expected as the resume point.
    const LONGLONG partial = FileLength(target);
    EXPECT_GE(partial, 2 * kMiBs);

    ASSERT_TRUE(DeleteFileA((volume.Path() + "\\filler").c_str()));
    const Attempt next = CopyOnce(source, target);
    ASSERT_TRUE(next.copied) << next.error;
    EXPECT_EQ(next.first, partial);
    EXPECT_EQ(ReadFileBytes(target), ReadFileBytes(source));
}

} // namespace
