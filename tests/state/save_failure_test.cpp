#include <cstring>
#include <functional>

#include "tests/support/small_volume.h"
#include "tests/state/state_fixture.h"

using namespace testing_support;

namespace {

// The file a previous close left: two records.
std::string PreviousFile() {
    return StateFileBytes(MakeHeader("E:\\old", 2),
                          {MakeItem("C:\\a", "a", "E:\\old", 10, 0, kModeCopy),
                           MakeItem("C:\\b", "b", "E:\\old", 20, 5, kModeMove)});
}

// What the window holds now: `count` unfinished items.
void FillQueue(TransferList& items, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string source = "C:\\now\\" + std::to_string(i);
        items.Append(MakeItem(source.c_str(), "n", "F:\\new", 1000 + i, 0, kModeCopy));
    }
}

// Runs the save, which must fail naming "init.dat"; returns the system's reason.
DWORD FailingSave(StateHeader& header, const TransferList& items) {
    UnloadedRecords none;
    try {
        SaveState(header, "F:\\new", items, none);
    } catch (const CFileException& error) {
        EXPECT_EQ(std::string(error.m_strFileName), "init.dat");
        EXPECT_NE(std::string(error.GetErrorMessage()).find("init.dat"), std::string::npos);
        return error.m_lOsError;
    }
    ADD_FAILURE() << "the save did not fail";
    return ERROR_SUCCESS;
}

struct Obstacle {
    const char* label;
    std::function<HANDLE()> set; // returns a handle to close afterwards, or null
};

} // namespace

// An "init.dat" that may not be replaced stays exactly as it was, nothing is left beside it,
// and once the obstacle is gone closing again saves.
TEST_F(StateFolderTest, SaveThatMayNotReplaceLeavesThePreviousFile) {
    const std::vector<Obstacle> obstacles = {
        {"read-only init.dat",
         [] {
             SetFileAttributesA("init.dat", FILE_ATTRIBUTE_READONLY);
             return static_cast<HANDLE>(nullptr);
         }},
        {"init.dat held open without sharing by another handle",
         [] {
             return CreateFileA("init.dat", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         }},
        {"init.dat held open with read sharing only",
         [] {
             return CreateFileA("init.dat", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr);
         }},
    };
    for (const Obstacle& obstacle : obstacles) {
        SCOPED_TRACE(obstacle.label);
        WriteFileBytes("init.dat", PreviousFile());
        const HANDLE held = obstacle.set();
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        StateHeader header = MakeHeader("", 0);
        TransferList items;
        FillQueue(items, 3);
        FailingSave(header, items);
        EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"init.dat"});
        if (held != nullptr) {
            CloseHandle(held);
        }
        SetFileAttributesA("init.dat", FILE_ATTRIBUTE_NORMAL);
        EXPECT_TRUE(ReadFileBytes("init.dat") == PreviousFile()) << "the previous file changed";

        UnloadedRecords none;
        SaveState(header, "F:\\new", items, none);
        EXPECT_EQ(ReadFileBytes("init.dat").size(), 1296u + 3 * 2316u);
    }
}

// The temporary name taken by someone else (another instance closing at the same moment): the
// save fails, and neither that file nor "init.dat" is touched.
TEST_F(StateFolderTest, SaveLeavesATemporaryFileItDidNotCreate) {
    WriteFileBytes("init.dat", PreviousFile());
    WriteFileBytes(kTempName, "someone else's");
    const HANDLE held = CreateFileA(kTempName, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    StateHeader header = MakeHeader("", 0);
    TransferList items;
    FillQueue(items, 1);
    FailingSave(header, items);
    CloseHandle(held);
    EXPECT_EQ(ReadFileBytes(kTempName), "someone else's");
    EXPECT_TRUE(ReadFileBytes("init.dat") == PreviousFile());
}

// A disk that fills up half-way through the save: the previous file survives whole, the partial
// temporary file is gone with the space it took, and after room is made the save succeeds.
TEST(StateSaveOnFullDisk, FailureHalfWayLeavesThePreviousFile) {
    SmallVolume volume(64 * 1024);
    if (!volume.Mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    }
    CurrentFolder current(volume.Path());
    WriteFileBytes("init.dat", PreviousFile());
    // 8 KiB left: the header and a few records fit, the ten records do not.
    ASSERT_TRUE(volume.FillLeaving("filler", 8 * 1024));

    StateHeader header = MakeHeader("", 0);
    TransferList items;
    FillQueue(items, 10); // 24456 bytes
    const DWORD reason = FailingSave(header, items);
    EXPECT_TRUE(reason == ERROR_DISK_FULL || reason == ERROR_HANDLE_DISK_FULL) << reason;
    EXPECT_TRUE(ReadFileBytes("init.dat") == PreviousFile()) << "the previous file changed";
    EXPECT_EQ(FolderNames(volume.Path()), (std::vector<std::string>{"filler", "init.dat"}));

    ASSERT_TRUE(DeleteFileA("filler"));
    UnloadedRecords none;
    SaveState(header, "F:\\new", items, none);
    EXPECT_EQ(ReadFileBytes("init.dat").size(), 1296u + 10 * 2316u);
    EXPECT_EQ(FolderNames(volume.Path()), std::vector<std::string>{"init.dat"});
}

// A folder that cannot be written: the first start reports the file it could not create, a
// close with no file there fails, and a close leaves the previous file as it was.
TEST(StateInReadOnlyFolder, LoadReportsAndSaveLeavesThePreviousFile) {
    SmallVolume volume(64 * 1024);
    if (!volume.Mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    }
    CurrentFolder current(volume.Path());
    ASSERT_TRUE(volume.SetReadOnly(true));
    {
        LoadedState state;
        state.ExpectLoadFails();
        EXPECT_EQ(state.queue.items.Count(), 0);
        EXPECT_FALSE(FileExists("init.dat"));
    }
    {
        // No file yet: the temporary file cannot be made either.
        StateHeader header = MakeHeader("", 0);
        TransferList items;
        FillQueue(items, 1);
        FailingSave(header, items);
        EXPECT_TRUE(FolderNames(volume.Path()).empty());
    }

    ASSERT_TRUE(volume.SetReadOnly(false));
    WriteFileBytes("init.dat", PreviousFile());
    ASSERT_TRUE(volume.SetReadOnly(true));
    StateHeader header = MakeHeader("", 0);
    TransferList items;
    FillQueue(items, 2);
    FailingSave(header, items);
    EXPECT_TRUE(ReadFileBytes("init.dat") == PreviousFile());
    EXPECT_EQ(FolderNames(volume.Path()), std::vector<std::string>{"init.dat"});
}

// Another program holds a file of the save for a moment (a scanner, a backup): the save waits
// it out. The holder lets go when the save has found the file held twice, so at least one
// wait lies between; a holder that never lets go costs a bounded number of tries.
TEST_F(StateFolderTest, SaveWaitsOutAHolderThatLetsGo) {
    struct Holder {
        const char* label;
        const char* path;
        DWORD share;
    };
    const Holder holders[] = {
        {"init.dat without sharing", "init.dat", 0},
        {"init.dat with read sharing, as a backup reads it", "init.dat", FILE_SHARE_READ},
        {"init.dat.tmp without sharing", kTempName, 0},
    };
    for (const Holder& holder : holders) {
        for (const bool letsGo : {true, false}) {
            SCOPED_TRACE(std::string(holder.label) + (letsGo ? ", let go" : ", held on"));
            DeleteFileA(kTempName);
            WriteFileBytes("init.dat", PreviousFile());
            if (std::string(holder.path) == kTempName) {
                WriteFileBytes(kTempName, "");
            }
            HANDLE held = CreateFileA(holder.path, GENERIC_READ, holder.share, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
            int found = 0;
            ScopedTestHook release(test_hooks::Place::kStateSaveHeld, [&] {
                if (++found == 2 && letsGo) {
                    CloseHandle(held);
                    held = INVALID_HANDLE_VALUE;
                }
                return false;
            });
            StateHeader header = MakeHeader("", 0);
            TransferList items;
            FillQueue(items, 3);
            if (letsGo) {
                UnloadedRecords none;
                EXPECT_NO_THROW(SaveState(header, "F:\\new", items, none));
                EXPECT_EQ(ReadFileBytes("init.dat").size(), 1296u + 3 * 2316u);
                EXPECT_EQ(found, 2);
            } else {
                FailingSave(header, items);
                EXPECT_EQ(found, 4) << "tries before the error counts";
                CloseHandle(held);
                held = INVALID_HANDLE_VALUE;
                EXPECT_TRUE(ReadFileBytes("init.dat") == PreviousFile());
            }
            if (held != INVALID_HANDLE_VALUE) {
                CloseHandle(held);
            }
        }
    }
}
