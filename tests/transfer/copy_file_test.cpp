/*
 * Runs CopyFileWithProgress on real files in a fresh temp folder and checks what it leaves behind:
 * contents, attributes, write time, error code and thread count. The progress routines below are
 * the tests' way into a running copy: they get a test's local object through the data pointer,
 * note what they are told, and end or hold the copy at a chosen chunk. A stop can come by two
 * ways, the routine's answer or the cancel flag whose address the copy was given, and the tests
 * try both. GetLastError is read straight after a failed copy, before another system call can
 * replace it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/win32.h"
#include "tests/support/small_volume.h"
#include "tests/support/window_test.h"
#include "tests/transfer/engine_fixtures.h"
#include "transfer/copy/chunk_reader.h"
#include "transfer/copy/copy_file.h"

#include <tlhelp32.h> // after the system headers it needs

using namespace testing_support;
using namespace engine_testing;

namespace {

// What one call of the progress routine was told. The vector keeps calls in order, so the
// difference between two neighbours' streamDone is the size of the chunk between them.
struct Call {
    DWORD reason;
    LONGLONG total;
    LONGLONG streamSize;
    LONGLONG streamDone;
};

struct Recorder {
    std::vector<Call> calls;
    DWORD answer = PROGRESS_CONTINUE; // returned from the first chunk on
    BOOL* cancelOnChunk = nullptr;    // set to 1 on the first chunk when given
};

// The copy hands its data pointer back here unchanged, so it must point to a Recorder that
// outlives the call.
DWORD CALLBACK Record(LARGE_INTEGER totalSize, LARGE_INTEGER, LARGE_INTEGER streamSize,
                      LARGE_INTEGER streamDone, DWORD, DWORD reason, HANDLE, HANDLE, LPVOID data) {
    auto* recorder = static_cast<Recorder*>(data);
    recorder->calls.push_back(
        {reason, totalSize.QuadPart, streamSize.QuadPart, streamDone.QuadPart});
    // The call that announces the start is always answered with continue. A stopping answer
    // therefore takes effect after one chunk is written, when there is a partial target to look
    // at.
    if (reason != CALLBACK_CHUNK_FINISHED) {
        return PROGRESS_CONTINUE;
    }
    if (recorder->cancelOnChunk != nullptr) {
        *recorder->cancelOnChunk = 1;
    }
    return recorder->answer;
}

constexpr size_t kMiB = 1 << 20;

// The length, 10 MiB + 123 = 10485883 bytes, is no whole number of MiB, so the copy has to get an
// odd tail right as well as full chunks.
TEST(CopyFile, CopiesInLargeChunksWithStreamCounts) {
    TempFolder temp;
    const size_t size = 10 * kMiB + 123;
    WriteFileOfSize(temp / "src.bin", size);
    Recorder recorder;
    BOOL cancel = 0;
    ASSERT_TRUE(CopyFileWithProgress((temp / "src.bin").c_str(), (temp / "dst.bin").c_str(), Record,
                                     &recorder, &cancel, COPY_FILE_RESTARTABLE));
    EXPECT_EQ(ReadFileBytes(temp / "dst.bin"), ReadFileBytes(temp / "src.bin"));

    // Asserted, not expected: front() and back() on an empty vector would be undefined.
    ASSERT_GE(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls.front().reason, static_cast<DWORD>(CALLBACK_STREAM_SWITCH));
    EXPECT_EQ(recorder.calls.front().streamDone, 0);
    EXPECT_EQ(recorder.calls.back().streamDone, static_cast<LONGLONG>(size));
    for (size_t i = 1; i < recorder.calls.size(); ++i) {
        const Call& call = recorder.calls[i];
        EXPECT_EQ(call.reason, static_cast<DWORD>(CALLBACK_CHUNK_FINISHED));
        EXPECT_EQ(call.streamSize, static_cast<LONGLONG>(size));
        // The start call reports 0 bytes done, so for i = 1 this is the whole first chunk.
        const LONGLONG step = call.streamDone - recorder.calls[i - 1].streamDone;
        EXPECT_GT(step, 0);
        // The chunk that reaches the end may be short; those before it must be at least
        // kChunkSize, which rules out a copy in small pieces.
        if (call.streamDone != static_cast<LONGLONG>(size)) {
            EXPECT_GE(step, static_cast<LONGLONG>(ChunkReader::kChunkSize));
        }
    }
}

// The old target is 3 MiB and the new contents 12 bytes, so anything left of the old file would
// show in the comparison.
TEST(CopyFile, ReplacesTargetAndCarriesAttributesAndTime) {
    TempFolder temp;
    WriteFileBytes(temp / "src.txt", "new contents");
    WriteFileOfSize(temp / "dst.txt", 3 * kMiB);
    const HANDLE file = CreateFileA((temp / "src.txt").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // 3 February 2001, 04:05:06. The third field is the day of the week, which
    // SystemTimeToFileTime ignores. A time so long past can't be mistaken for the moment of
    // copying.
    SYSTEMTIME when{2001, 2, 0, 3, 4, 5, 6, 0};
    FILETIME stamp;
    SystemTimeToFileTime(&when, &stamp);
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &stamp));
    CloseHandle(file);
    ASSERT_TRUE(SetFileAttributesA((temp / "src.txt").c_str(),
                                   FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));

    ASSERT_TRUE(CopyFileWithProgress((temp / "src.txt").c_str(), (temp / "dst.txt").c_str(),
                                     nullptr, nullptr, nullptr, COPY_FILE_RESTARTABLE));
    EXPECT_EQ(ReadFileBytes(temp / "dst.txt"), "new contents");
    WIN32_FILE_ATTRIBUTE_DATA copied{};
    ASSERT_TRUE(GetFileAttributesExA((temp / "dst.txt").c_str(), GetFileExInfoStandard, &copied));
    // Masked to the two bits set above, since the file system may add others, such as the archive
    // bit.
    EXPECT_EQ(copied.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(CompareFileTime(&copied.ftLastWriteTime, &stamp), 0);

    // Windows refuses to delete a read-only file, so both are made normal again before
    // TempFolder's destructor removes the folder.
    SetFileAttributesA((temp / "src.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesA((temp / "dst.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Copies a file onto itself under six spellings of its path. Opening the target for replacement
// would cut the source to nothing, so the copy must notice that both are one file before it
// writes.
TEST(CopyFile, NeverWritesItsSource) {
    TempFolder temp;
    MakeFolders(temp / "dir");
    const std::string source = temp / "dir\\Self.bin";
    WriteFileOfSize(source, 2 * kMiB + 7);
    // Kept in memory, because a damaged source would leave no good file to compare with.
    const std::string original = ReadFileBytes(source);
    // A hard link is a second directory entry for the same file. Its path has nothing in common
    // with the source's name, so comparing normalized paths could not reveal it.
    ASSERT_TRUE(CreateHardLinkA((temp / "link.bin").c_str(), source.c_str(), nullptr));

    std::string slashed = source;
    for (char& c : slashed) {
        if (c == '\\') {
            c = '/';
        }
    }
    const std::string spellings[] = {
        source,
        temp / "dir\\self.bin",    // another case
        temp / "dir\\.\\Self.bin", // a dot component
        temp / "dir\\..\\dir\\Self.bin",
        slashed,
        temp / "link.bin", // the same file under another name
    };
    for (const std::string& target : spellings) {
        SCOPED_TRACE(target);
        EXPECT_FALSE(CopyFileWithProgress(source.c_str(), target.c_str(), nullptr, nullptr, nullptr,
                                          COPY_FILE_RESTARTABLE));
        // Which error is reported is left open; it just must not read as success.
        EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(ReadFileBytes(source), original);
    }
}

// The three ways to stop give the same error but differ in the target: the flag and PROGRESS_STOP
// leave the partial file, PROGRESS_CANCEL removes it.
TEST(CopyFile, StopsOnCancelAndOnTheRoutinesAnswer) {
    struct Case {
        const char* what;
        DWORD answer;
        bool setCancel;
        bool targetKept;
    };
    const Case cases[] = {
        {"cancel flag", PROGRESS_CONTINUE, true, true},
        {"PROGRESS_STOP", PROGRESS_STOP, false, true},
        {"PROGRESS_CANCEL", PROGRESS_CANCEL, false, false},
    };
    TempFolder temp;
    const size_t size = 12 * kMiB;
    WriteFileOfSize(temp / "src.bin", size);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BOOL cancel = 0;
        Recorder recorder;
        recorder.answer = c.answer;
        recorder.cancelOnChunk = c.setCancel ? &cancel : nullptr;
        EXPECT_FALSE(CopyFileWithProgress((temp / "src.bin").c_str(), (temp / "dst.bin").c_str(),
                                          Record, &recorder, &cancel, COPY_FILE_RESTARTABLE));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_REQUEST_ABORTED));
        EXPECT_EQ(recorder.calls.size(), 2u); // the start and one chunk
        EXPECT_EQ(FileExists(temp / "dst.bin"), c.targetKept);
        if (c.targetKept) {
            EXPECT_LT(FileLength(temp / "dst.bin"), static_cast<LONGLONG>(size));
        }
        EXPECT_EQ(FileLength(temp / "src.bin"), static_cast<LONGLONG>(size));
        // The next case must start without a target, or a file left by this one would be taken for
        // its own.
        DeleteFileA((temp / "dst.bin").c_str());
    }

    // Stopped before it began: an existing target is not cut.
    WriteFileBytes(temp / "dst.bin", "earlier copy");
    BOOL cancel = 1;
    EXPECT_FALSE(CopyFileWithProgress((temp / "src.bin").c_str(), (temp / "dst.bin").c_str(),
                                      nullptr, nullptr, &cancel, COPY_FILE_RESTARTABLE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_REQUEST_ABORTED));
    EXPECT_EQ(ReadFileBytes(temp / "dst.bin"), "earlier copy");
}

// Each failure must come back as the system's own code, which tells a missing file from a missing
// folder.
TEST(CopyFile, ReportsTheSystemsErrors) {
    TempFolder temp;
    WriteFileBytes(temp / "src.txt", "source");
    WriteFileBytes(temp / "there.txt", "there");
    struct Case {
        const char* what;
        std::string source;
        std::string target;
        DWORD flags;
        DWORD error;
    };
    const Case cases[] = {
        {"missing source", temp / "gone.txt", temp / "out.txt", COPY_FILE_RESTARTABLE,
         ERROR_FILE_NOT_FOUND},
        {"missing target folder", temp / "src.txt", temp / "nowhere\\out.txt",
         COPY_FILE_RESTARTABLE, ERROR_PATH_NOT_FOUND},
        {"target exists and must not be replaced", temp / "src.txt", temp / "there.txt",
         COPY_FILE_FAIL_IF_EXISTS, ERROR_FILE_EXISTS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(CopyFileWithProgress(c.source.c_str(), c.target.c_str(), nullptr, nullptr,
                                          nullptr, c.flags));
        EXPECT_EQ(GetLastError(), c.error);
    }
    // The first case named this target: a missing source must not leave an empty file behind.
    EXPECT_FALSE(FileExists(temp / "out.txt"));
    EXPECT_EQ(ReadFileBytes(temp / "there.txt"), "there");
}

// The size must equal the length of the file the test writes, 3 MiB + 1. With another value the
// flag would never be set, and the test would pass without trying a late stop.
struct LastChunk {
    BOOL cancel = 0;
    LONGLONG size = 3 * kMiB + 1;
};

DWORD CALLBACK StopOnLastChunk(LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER done,
                               DWORD, DWORD, HANDLE, HANDLE, LPVOID data) {
    auto* watch = static_cast<LastChunk*>(data);
    if (done.QuadPart == watch->size) {
        watch->cancel = 1; // Stop pressed while the last chunk was written
    }
    return PROGRESS_CONTINUE;
}

// The hidden attribute shows that the work after the last chunk was done too, not just the writing
// of the bytes, although the flag was set by then.
TEST(CopyFile, StopAfterTheLastChunkComesTooLateAndTheCopyFinishes) {
    TempFolder temp;
    WriteFileOfSize(temp / "src.bin", 3 * kMiB + 1);
    ASSERT_TRUE(SetFileAttributesA((temp / "src.bin").c_str(), FILE_ATTRIBUTE_HIDDEN));
    LastChunk watch;
    EXPECT_TRUE(CopyFileWithProgress((temp / "src.bin").c_str(), (temp / "dst.bin").c_str(),
                                     StopOnLastChunk, &watch, &watch.cancel,
                                     COPY_FILE_RESTARTABLE));
    EXPECT_EQ(ReadFileBytes(temp / "dst.bin"), ReadFileBytes(temp / "src.bin"));
    EXPECT_TRUE(GetFileAttributesA((temp / "dst.bin").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesA((temp / "src.bin").c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesA((temp / "dst.bin").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Holds the writer at the chunk that ends at 2 MiB until the reader is two chunks ahead of it
// (a bound only a reader that never runs can miss), and notes the reader's lead.
DWORD CALLBACK WaitForTheReader(LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER done,
                                DWORD, DWORD reason, HANDLE source, HANDLE, LPVOID data) {
    constexpr LONGLONG kHeldAt = 2 * static_cast<LONGLONG>(kMiB);
    if (reason != CALLBACK_CHUNK_FINISHED || done.QuadPart != kHeldAt) {
        return PROGRESS_CONTINUE;
    }
    LARGE_INTEGER zero{}, position{};
    // Moving by zero from the current place just reads the source handle's position, which the
    // reader advances. With 2 MiB written the wait ends at 4 MiB read; after 2000 rounds of 10 ms,
    // about 20 seconds, it gives up and the smaller lead fails the test.
    for (int i = 0; i < 2000; ++i) {
        SetFilePointerEx(source, zero, &position, FILE_CURRENT);
        if (position.QuadPart >= kHeldAt + 2 * static_cast<LONGLONG>(kMiB)) {
            break;
        }
        Sleep(10);
    }
    *static_cast<LONGLONG*>(data) = position.QuadPart - done.QuadPart;
    return PROGRESS_CONTINUE;
}

// The progress routine runs on the writing thread between chunks; while it holds the writer,
// the source must still be read ahead.
TEST(CopyFile, ReadsAheadWhileAChunkIsWritten) {
    TempFolder temp;
    WriteFileOfSize(temp / "src.bin", 8 * kMiB);
    // Stays -1, and fails the check below, if no chunk ends at exactly 2 MiB.
    LONGLONG lead = -1;
    ASSERT_TRUE(CopyFileWithProgress((temp / "src.bin").c_str(), (temp / "dst.bin").c_str(),
                                     WaitForTheReader, &lead, nullptr, COPY_FILE_RESTARTABLE));
    EXPECT_GE(lead, 2 * static_cast<LONGLONG>(kMiB));
    EXPECT_EQ(ReadFileBytes(temp / "dst.bin"), ReadFileBytes(temp / "src.bin"));
}

// The snapshot lists the threads of the whole system, hence the filter by process id. Returns -1
// when no snapshot can be had.
int ThreadsOfThisProcess() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return -1;
    }
    int count = 0;
    THREADENTRY32 entry{};
    // Thread32First fails unless the structure's size is filled in.
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) {
            ++count;
        }
    }
    CloseHandle(snapshot);
    return count;
}

// Compares the thread count before and right after each copy, so a reading thread must have ended
// by the time the call returns, not some time later.
TEST(CopyFile, LeavesNoThreadBehindWhateverTheEnd) {
    struct Case {
        const char* what;
        DWORD answer;
        bool setCancel;
        bool copied;
    };
    const Case cases[] = {
        {"finished", PROGRESS_CONTINUE, false, true},
        {"cancel flag", PROGRESS_CONTINUE, true, false},
        {"PROGRESS_STOP", PROGRESS_STOP, false, false},
        {"PROGRESS_CANCEL", PROGRESS_CANCEL, false, false},
    };
    TempFolder temp;
    WriteFileOfSize(temp / "src.bin", 9 * kMiB);
    // No SCOPED_TRACE here: its first use starts a thread of the runtime's own.
    const int before = ThreadsOfThisProcess();
    // A failed count is -1 both times and would compare equal, so it must not pass for a result.
    ASSERT_GT(before, 0);
    for (const Case& c : cases) {
        BOOL cancel = 0;
        Recorder recorder;
        recorder.answer = c.answer;
        recorder.cancelOnChunk = c.setCancel ? &cancel : nullptr;
        EXPECT_EQ(CopyFileWithProgress((temp / "src.bin").c_str(), (temp / "dst.bin").c_str(),
                                       Record, &recorder, &cancel, COPY_FILE_RESTARTABLE),
                  c.copied ? TRUE : FALSE)
            << c.what;
        EXPECT_EQ(ThreadsOfThisProcess(), before) << c.what;
        DeleteFileA((temp / "dst.bin").c_str());
    }

    // A write that fails part-way, on a volume too small for the file.
    SmallVolume volume(4 * kMiB);
    // The cases above have run by now, and a failure among them still counts; the skip leaves out
    // just the full-disk part.
    if (!volume.Mounted()) {
        GTEST_SKIP() << "a size-limited volume cannot be mounted here";
    }
    // 9 MiB cannot fit in 4 MiB, so the write fails while there is still source left to read. The
    // reader has to be stopped on this path too.
    EXPECT_FALSE(CopyFileWithProgress((temp / "src.bin").c_str(),
                                      (volume.Path() + "\\dst.bin").c_str(), nullptr, nullptr,
                                      nullptr, COPY_FILE_RESTARTABLE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(ThreadsOfThisProcess(), before);
}

} // namespace
