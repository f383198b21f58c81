// Copies onto FAT32 and exFAT volumes, the file systems of USB sticks: files copied and moved,
// a stopped copy taken up although the volume keeps its times in coarse steps, and names that
// differ only in case meeting as one file. A file of 4 GiB or more is refused before its first
// byte goes to a FAT volume.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/scoped_handles.h"
#include "framework/test_hooks.h"
#include "tests/support/fat_volume.h"
#include "tests/support/window_test.h"
#include "tests/transfer/engine_fixtures.h"
#include "transfer/copy/copy_file.h"
#include "transfer/copy/copy_resume.h"
#include "transfer/copy/transfer_one.h"

using namespace testing_support;
using namespace engine_testing;

namespace {

constexpr size_t kMiB = 1 << 20;

// Both kinds of volume, mounted; empty (with the reason logged) where they cannot be.
std::vector<std::unique_ptr<FatVolume>> MountBoth() {
    std::vector<std::unique_ptr<FatVolume>> volumes;
    for (const FatKind kind : {FatKind::kFat32, FatKind::kExFat}) {
        auto volume = std::make_unique<FatVolume>(kind);
        if (!volume->Mounted()) {
            std::cout << "[  SKIPPED ] " << volume->Name() << ": " << volume->Why() << "\n";
            continue;
        }
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

#define MOUNT_OR_SKIP(volumes)                                                                     \
    const auto volumes = MountBoth();                                                              \
    if (volumes.empty()) {                                                                         \
        GTEST_SKIP() << "no FAT32 or exFAT volume can be mounted here (root, /dev/fuse, "          \
                        "fusefat and exfat-fuse are needed)";                                      \
    }

// A file that reads as `length` zero bytes and takes no room: its end set past its start.
bool MakeSparseFile(const std::string& path, ULONGLONG length) {
    const HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(length);
    const bool made = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return made;
}

} // namespace

TEST(FatVolume, FilesAndFoldersAreCopiedAndMoved) {
    MOUNT_OR_SKIP(volumes);
    for (const auto& volume : volumes) {
        for (const int32_t mode : {kModeCopy, kModeMove}) {
            SCOPED_TRACE(std::string(volume->Name()) + (mode == kModeCopy ? " copy" : " move"));
            TempFolder temp;
            const std::string destination = volume->Path() + (mode == kModeCopy ? "\\c" : "\\m");
            for (const auto& [name, size] : std::vector<std::pair<std::string, size_t>>{
                     {"big.bin", 5 * kMiB + 3}, {"empty.txt", 0}, {"d\\e\\f.txt", 1000}}) {
                const std::string source = temp / ("src\\" + name);
                WriteFileOfSize(source, size);
                const std::string contents = ReadFileBytes(source);
                TransferItem item = MakeFileItem(source, name, destination, mode);
                BOOL cancel = 0;
                const TransferResult run = TransferOnThread(item, cancel);
                EXPECT_TRUE(run.result) << name;
                EXPECT_TRUE(run.reports.empty()) << name;
                EXPECT_TRUE(ReadFileBytes(destination + "\\" + name) == contents) << name;
                EXPECT_EQ(FileExists(source), mode == kModeCopy) << name;
            }
        }
    }
}

// The volume keeps last-write times in steps (FAT32: 2 s, and no access time of its own;
// exFAT: both in steps), so a stopped copy's stamp holds only as the volume rounds it. The
// stamp is found on both; the copy then goes on from there on exFAT. (fusefat loses or refuses
// some writes into an existing file that is taken up, which the FAT32 of a USB stick does not,
// so there the taking up is checked where it is decided.)
TEST(FatVolume, StoppedCopyIsTakenUpAcrossTheVolumesTimes) {
    MOUNT_OR_SKIP(volumes);
    for (const auto& volume : volumes) {
        SCOPED_TRACE(volume->Name());
        TempFolder temp;
        const std::string source = temp / "big.bin";
        WriteFileOfSize(source, 6 * kMiB + 5);
        // An odd last-write time, which no step of the volume holds exactly.
        {
            const FileHandle file(CreateFileA(source.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                              OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(file.Valid());
            FILE_BASIC_INFO times{};
            times.LastWriteTime.QuadPart = 133000000012345678LL;
            EXPECT_TRUE(
                SetFileInformationByHandle(file.Get(), FileBasicInfo, &times, sizeof times));
        }
        const std::string target = volume->Path() + "\\r\\big.bin";
        CreateDirectoryA((volume->Path() + "\\r").c_str(), nullptr);
        StopAfter stop{0, 3}; // past the last MiB, which a resume compares with the source
        ASSERT_FALSE(CopyFileWithProgress(source.c_str(), target.c_str(), CountDownChunks, &stop,
                                          &stop.cancel, COPY_FILE_RESTARTABLE,
                                          CopyDurability::kFlushed));
        const LONGLONG partial = FileLength(target);
        ASSERT_GT(partial, 0);
        ASSERT_LT(partial, FileLength(source));

        if (volume->Name() == std::string("FAT32")) {
            const FileHandle from(CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                              nullptr, OPEN_EXISTING, 0, nullptr));
            const FileHandle to(CreateFileA(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                            nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(from.Valid() && to.Valid());
            FILE_BASIC_INFO fromInfo, toInfo;
            ASSERT_TRUE(GetFileInformationByHandleEx(from.Get(), FileBasicInfo, &fromInfo,
                                                     sizeof fromInfo));
            ASSERT_TRUE(
                GetFileInformationByHandleEx(to.Get(), FileBasicInfo, &toInfo, sizeof toInfo));
            ASSERT_NE(toInfo.LastWriteTime.QuadPart, fromInfo.LastWriteTime.QuadPart)
                << "the volume rounded the stamp";
            EXPECT_EQ(ResumePoint(from.Get(), fromInfo, static_cast<ULONGLONG>(FileLength(source)),
                                  to.Get(), toInfo),
                      static_cast<ULONGLONG>(partial));
            continue;
        }
        // The witness: the partial target's first byte, which a resume keeps and a fresh copy
        // would not.
        OverwriteKeepingTimes(target, 0, "#");
        TransferItem item = MakeFileItem(source, "r\\big.bin", volume->Path(), kModeCopy);
        BOOL cancel = 0;
        const TransferResult run = TransferOnThread(item, cancel);
        EXPECT_TRUE(run.result);
        EXPECT_TRUE(run.reports.empty());
        std::string expected = ReadFileBytes(source);
        expected[0] = '#';
        EXPECT_TRUE(ReadFileBytes(target) == expected) << "taken up at its end, not written anew";
    }
}

// The volume holds one file for names that differ only in case (the Linux disk under Wine can
// hold both), so a second file of such a name is a twin there: refused when queued, and left
// out at its turn when it came in as one (a state file's).
TEST(FatVolume, CaseTwinsMeetOnTheVolume) {
    MOUNT_OR_SKIP(volumes);
    for (const auto& volume : volumes) {
        SCOPED_TRACE(volume->Name());
        TempFolder temp;
        WriteFileBytes(temp / "a\\Read.me", "first");
        WriteFileBytes(temp / "b\\read.me", "second");
        const std::string destination = volume->Path() + "\\t";
        TransferItem first = MakeFileItem(temp / "a\\Read.me", "Read.me", destination, kModeCopy);
        BOOL cancel = 0;
        ASSERT_TRUE(TransferOnThread(first, cancel).result);
        EXPECT_EQ(ReadFileBytes(destination + "\\read.me"), "first") << "one file, two names";

        const TransferItem second =
            MakeFileItem(temp / "b\\read.me", "read.me", destination, kModeCopy);
        TransferList queued;
        ASSERT_TRUE(queued.Append(first, Twins::kRefuse));
        EXPECT_FALSE(queued.Append(second, Twins::kRefuse));
        TransferList loaded;
        const TransferItem records[] = {first, second};
        size_t appended = 0;
        loaded.AppendAll(records, 2, appended);
        EXPECT_FALSE(loaded.TargetHeldByOther(*loaded.At(0)));
        EXPECT_TRUE(loaded.TargetHeldByOther(*loaded.At(1)));
        EXPECT_EQ(ReadFileBytes(destination + "\\Read.me"), "first");
    }
}

// Wine names every volume "NTFS", so the FAT volume is stood in for by the test hook; the
// source is a sparse file of 4 GiB + 1, and nothing of it may reach the target.
TEST(FatVolume, FileOf4GiBOrMoreIsRefusedBeforeItsFirstByte) {
    TempFolder temp;
    const std::string big = temp / "src\\big.iso";
    MakeFolders(temp / "src");
    ASSERT_TRUE(MakeSparseFile(big, (1ull << 32) + 1));
    WriteFileOfSize(temp / "src\\small.bin", 1000);
    const ScopedTestHook fat(test_hooks::Place::kVolumeIsFat, [] { return true; });
    for (const int32_t mode : {kModeCopy, kModeMove}) {
        SCOPED_TRACE(mode == kModeCopy ? "copy" : "move");
        const std::string destination = temp / (mode == kModeCopy ? "c" : "m");
        if (mode == kModeMove) {
            // A move within one volume renames; one onto a FAT volume copies, as here.
            WriteFileBytes(destination + "\\big.iso", "old");
        }
        TransferItem item = MakeFileItem(big, "big.iso", destination, mode);
        BOOL cancel = 0;
        const TransferResult run = TransferOnThread(item, cancel);
        EXPECT_FALSE(run.result) << "the run ends as after an error";
        ASSERT_EQ(run.reports.size(), 1u);
        EXPECT_EQ(run.reports[0].what, Report::kTooBig);
        EXPECT_EQ(run.reports[0].name, "big.iso");
        EXPECT_EQ(FileLength(destination + "\\big.iso"), mode == kModeCopy ? -1 : 3);
        EXPECT_EQ(FileLength(big), static_cast<LONGLONG>((1ull << 32) + 1));
        EXPECT_NE(item.transferred, item.size);

        // A file that fits goes as ever.
        TransferItem small =
            MakeFileItem(temp / "src\\small.bin", "small.bin", destination, kModeCopy);
        EXPECT_TRUE(TransferOnThread(small, cancel).result);
        EXPECT_TRUE(FileExists(destination + "\\small.bin"));
    }
}
