// Items whose paths lie far past the 260 characters of the ANSI file functions, destinations
// as a person types them, and names that end in a dot: every one reaches its own file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/deep_path.h"
#include "tests/support/small_volume.h"
#include "tests/support/window_test.h"
#include "tests/transfer/engine_fixtures.h"
#include "transfer/copy/copy_file.h"
#include "transfer/copy/make_directory_chain.h"
#include "transfer/copy/transfer_one.h"

using namespace testing_support;
using namespace engine_testing;

namespace {

constexpr size_t kMiB = 1 << 20;
// Bytes of path: all are past 260, and the largest still fits the record's 1,023-byte field.
const size_t kDepths[] = {300, 600, 1000};

// A move by rename copies no bytes but must count its whole size as transferred, so the same three
// checks serve both modes.
void ExpectCarriedOut(const TransferResult& run, const TransferItem& item) {
    EXPECT_TRUE(run.result);
    EXPECT_TRUE(run.reports.empty()) << run.reports.size() << " reports";
    EXPECT_EQ(item.transferred, item.size);
}

} // namespace

TEST(DeepPaths, CopyAndMoveByRenameAtEveryDepth) {
    for (const size_t depth : kDepths) {
        for (const int32_t mode : {kModeCopy, kModeMove}) {
            SCOPED_TRACE(std::to_string(depth) + (mode == kModeCopy ? " copy" : " move"));
            TempFolder temp;
            const std::string source = DeepPath(temp / "src", depth);
            WriteFileOfSize(source, 2 * kMiB + 1);
            const std::string contents = ReadFileBytes(source);
            const std::string destination = DeepPath(temp / "dst", depth - 12);
            // In code page 932 the second byte of ソ is 0x5C, the backslash. Code that splits paths
            // byte by byte would cut the name in two there.
            TransferItem item = MakeFileItem(source, "子\\ソ.bin", destination, mode);
            ASSERT_EQ(strlen(item.source), depth);
            BOOL cancel = 0;
            const TransferResult run = TransferOnThread(item, cancel);
            ExpectCarriedOut(run, item);
            EXPECT_EQ(ReadFileBytes(destination + "\\子\\ソ.bin"), contents);
            EXPECT_EQ(FileExists(source), mode == kModeCopy);
        }
    }
}

// Destination and name each fit their fields; joined they may pass 1,023 bytes, and the
// target is formed whole all the same.
TEST(DeepPaths, TargetLongerThanAnyFieldIsFormedWhole) {
    TempFolder temp;
    WriteFileBytes(temp / "src\\f.txt", "far down");
    const std::string destination = DeepPath(temp / "dst", 1023);
    // The name has 245 bytes (120, a separator, 124), so the joined target has 1,023 + 1 + 245 =
    // 1,269. Each part stays under the 255 characters a file system allows for one name.
    const std::string name = std::string(120, 'n') + "\\" + std::string(120, 'm') + ".txt";
    TransferItem item = MakeFileItem(temp / "src\\f.txt", name, destination, kModeCopy);
    ASSERT_EQ(strlen(item.destination), 1023u);
    BOOL cancel = 0;
    ExpectCarriedOut(TransferOnThread(item, cancel), item);
    EXPECT_EQ(ReadFileBytes(destination + "\\" + name), "far down");
}

TEST(DeepPaths, FoldersAreMadeManyLevelsPastTheOldLimit) {
    TempFolder temp;
    const std::string deep = DeepPath(temp / "d", 1000);
    EXPECT_NE(MakeDirectoryChain(deep.c_str()), 0);
    size_t levels = 0;
    // The search starts behind the temporary folder's own separator, so every prefix tested is a
    // folder below it that the chain has to provide.
    for (size_t at = deep.find('\\', temp.Path().size() + 1); at != std::string::npos;
         at = deep.find("\\", at + 1)) {
        // 0x83 0x5C is one character, so this backslash ends no folder and a prefix cut here would
        // split the character.
        if (static_cast<unsigned char>(deep[at - 1]) == 0x83) {
            continue; // the trail byte of ソ
        }
        EXPECT_TRUE(FolderExists(deep.substr(0, at))) << at;
        // CreateDirectory's plain limit is 248 characters. Counting the levels past it proves that
        // the path really went that deep; the last folder has no separator behind it and is
        // checked on its own.
        levels += at > 248 ? 1 : 0;
    }
    EXPECT_GE(levels, 5u);
    EXPECT_TRUE(FolderExists(deep));
}

// The destination as typed is stored as typed and resolved as the system resolves it when the
// target is formed: against the current folder, with ".." and "/" and a trailing separator.
TEST(DeepPaths, TypedDestinationsAreResolvedWhenTheTargetIsFormed) {
    struct Case {
        std::string typed;
        std::string landsIn; // below the temp folder
    };
    // Each is joined with n\f.txt under the temporary folder: "a/b//c" has to land in
    // a\b\c\n\f.txt.
    const Case cases[] = {
        {"rel", "rel"},      {"rel\\..\\up", "up"}, {"trail\\", "trail"},
        {"slash/", "slash"}, {"a/b//c", "a\\b\\c"}, {".\\dot", "dot"},
    };
    TempFolder temp;
    WriteFileBytes(temp / "src\\f.txt", "typed");
    wchar_t before[4096];
    GetCurrentDirectoryW(4096, before);
    // The current folder belongs to the whole process, so it is saved and put back after the loop.
    // The loop keeps to EXPECT, as a failed ASSERT would leave the test before that, with the
    // current folder still set to one that is about to go.
    ASSERT_TRUE(SetCurrentDirectoryA(temp.Path().c_str()));
    for (const Case& c : cases) {
        for (const int32_t mode : {kModeCopy, kModeMove}) {
            SCOPED_TRACE(c.typed + (mode == kModeCopy ? " copy" : " move"));
            // The move of the case before took the source along.
            if (!FileExists(temp / "src\\f.txt")) {
                WriteFileBytes(temp / "src\\f.txt", "typed");
            }
            TransferItem item = MakeFileItem(temp / "src\\f.txt", "n\\f.txt", c.typed, mode);
            BOOL cancel = 0;
            const TransferResult run = TransferOnThread(item, cancel);
            ExpectCarriedOut(run, item);
            EXPECT_EQ(std::string(item.destination), c.typed) << "the record keeps the text";
            EXPECT_EQ(ReadFileBytes(temp / (c.landsIn + "\\n\\f.txt")), "typed");
            // Without this the move could pass on the file the copy left behind.
            RemoveTree(temp / (c.landsIn + "\\n"));
        }
    }
    SetCurrentDirectoryW(before);
}

// Win32 drops a trailing dot when it resolves a plain path, which would make v1. and v1 the same
// folder. The two files differ in content, so a mix-up on either side shows: the second transfer
// would overwrite "plain" or carry the wrong text.
TEST(DeepPaths, NamesEndingInADotReachTheirOwnFile) {
    for (const int32_t mode : {kModeCopy, kModeMove}) {
        SCOPED_TRACE(mode == kModeCopy ? "copy" : "move");
        TempFolder temp;
        WriteFileBytes(temp / "src\\v1\\a.txt", "plain");
        WriteFileBytes(temp / "src\\v1.\\a.txt", "dotted");
        for (const char* folder : {"v1", "v1."}) {
            TransferItem item =
                MakeFileItem(temp / "src\\" + folder + "\\a.txt",
                             std::string("x\\") + folder + "\\a.txt", temp / "dest", mode);
            BOOL cancel = 0;
            ExpectCarriedOut(TransferOnThread(item, cancel), item);
        }
        EXPECT_EQ(ReadFileBytes(temp / "dest\\x\\v1\\a.txt"), "plain");
        EXPECT_EQ(ReadFileBytes(temp / "dest\\x\\v1.\\a.txt"), "dotted");
        EXPECT_EQ(FileExists(temp / "src\\v1.\\a.txt"), mode == kModeCopy);
    }
}

// Source and target name the same file. Opening it as a fresh target could empty it before it was
// read, so the unchanged contents matter as much as the report.
TEST(DeepPaths, SameFileIsRefusedAtDepth) {
    TempFolder temp;
    const std::string folder = DeepPath(temp / "s", 700);
    WriteFileOfSize(folder + "\\f.bin", kMiB);
    const std::string contents = ReadFileBytes(folder + "\\f.bin");
    TransferItem item = MakeFileItem(folder + "\\f.bin", "f.bin", folder, kModeCopy);
    BOOL cancel = 0;
    const TransferResult run = TransferOnThread(item, cancel);
    EXPECT_FALSE(run.result);
    ASSERT_EQ(run.reports.size(), 1u);
    EXPECT_EQ(run.reports[0].what, Report::kCopyFailed);
    EXPECT_EQ(ReadFileBytes(folder + "\\f.bin"), contents);
}

namespace {

// `data` is the same BOOL the copy was given as its cancel flag, so setting it stops the copy once
// this chunk is written.
DWORD CALLBACK StopAfterFirstChunk(LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER,
                                   DWORD, DWORD reason, HANDLE, HANDLE, LPVOID data) {
    if (reason == CALLBACK_CHUNK_FINISHED) {
        *static_cast<BOOL*>(data) = 1;
    }
    return PROGRESS_CONTINUE;
}

} // namespace

// The stamp of a stopped copy is read and written through the deep target as well.
TEST(DeepPaths, StoppedCopyIsTakenUpAtDepth) {
    TempFolder temp;
    const std::string source = DeepPath(temp / "src", 900);
    WriteFileOfSize(source, 24 * kMiB + 3);
    const std::string destination = DeepPath(temp / "dst", 800);
    const std::string target = destination + "\\f.bin";
    MakeDirectoryChain(destination.c_str());
    BOOL stop = 0;
    EXPECT_FALSE(CopyFileWithProgress(source.c_str(), target.c_str(), StopAfterFirstChunk, &stop,
                                      &stop, COPY_FILE_RESTARTABLE, CopyDurability::kFlushed));
    const LONGLONG partial = FileLength(target);
    ASSERT_GT(partial, 0);
    ASSERT_LT(partial, 24ll * kMiB);

    TransferItem item = MakeFileItem(source, "f.bin", destination, kModeCopy);
    std::vector<int32_t> seen;
    BOOL cancel = 0;
    // The worker fills `seen`, and TransferOnThread joins it before returning, so the vector is
    // read without a lock.
    const TransferResult run = TransferOnThread(
        item, cancel, nullptr, [&](const TransferItem& now) { seen.push_back(now.transferred); });
    ExpectCarriedOut(run, item);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), partial) << "the copy goes on where it stopped";
    EXPECT_EQ(ReadFileBytes(target), ReadFileBytes(source));
}

class DeepSmallVolumeTest : public SmallVolumeTest {};

TEST_F(DeepSmallVolumeTest, MoveToAnotherVolumeAndItsFreeSpaceAtDepth) {
    const std::string source = DeepPath(temp / "src", 700);
    WriteFileOfSize(source, 100 * 1024);
    const std::string contents = ReadFileBytes(source);
    const std::string destination = DeepPath(volume.Path() + "\\dest", 900);
    // A rename cannot cross volumes, so this move has to copy the file and then delete the source.
    TransferItem item = MakeFileItem(source, "m.bin", destination, kModeMove);
    BOOL cancel = 0;
    ExpectCarriedOut(TransferOnThread(item, cancel), item);
    EXPECT_FALSE(FileExists(source));
    EXPECT_EQ(ReadFileBytes(destination + "\\m.bin"), contents);

    // The free space is asked of the deep destination's volume, not refused for its length.
    WriteFileOfSize(temp / "big.bin", 300 * 1024);
    // 100 KiB are left for a file of 300 KiB, so the copy is refused for space. Trouble with the
    // length of the path would not show as kDiskSpaceShort.
    ASSERT_TRUE(volume.FillLeaving("filler", 100 * 1024));
    TransferItem big = MakeFileItem(temp / "big.bin", "big.bin", destination, kModeCopy);
    const TransferResult refused = TransferOnThread(big, cancel);
    EXPECT_FALSE(refused.result);
    ASSERT_EQ(refused.reports.size(), 1u);
    EXPECT_EQ(refused.reports[0].what, Report::kDiskSpaceShort);
    EXPECT_FALSE(FileExists(destination + "\\big.bin"));
}
