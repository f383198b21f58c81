#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "framework/wide_file.h"
#include "tests/support/item_builder.h"
#include "tests/support/record_copy.h"
#include "tests/support/small_volume.h"
#include "tests/support/window_test.h"
#include "tests/transfer/engine_fixtures.h"
#include "transfer/copy/free_space_budget.h"
#include "transfer/copy/known_folders.h"
#include "transfer/copy/transfer_one.h"

using namespace testing_support;
using namespace engine_testing;

namespace {

constexpr int32_t kMiB = 1 << 20;

// The real query, counted.
std::atomic<int> g_queries{0};
BOOL CountedQuery(const char* folder, ULARGE_INTEGER& available) {
    ++g_queries;
    return wide_file::GetFreeBytes(folder, available);
}

ULONGLONG NoTarget() {
    return 0;
}

TEST(FreeSpaceBudget, AsksOncePerDestinationWhileTheCountLeavesRoom) {
    TempFolder temp;
    ASSERT_TRUE(CreateDirectoryA((temp / "a").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((temp / "b").c_str(), nullptr));
    g_queries = 0;
    FreeSpaceBudget budget(CountedQuery);
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(budget.Admit(temp / (i % 2 == 0 ? "a" : "b"), 4096, NoTarget));
    }
    EXPECT_EQ(g_queries.load(), 2);

    // A figure that cannot be had lets the file go ahead and is asked for again next time.
    EXPECT_TRUE(budget.Admit(temp / "gone", 4096, NoTarget));
    EXPECT_TRUE(budget.Admit(temp / "gone", 4096, NoTarget));
    EXPECT_EQ(g_queries.load(), 4);

    budget.Forget(temp / "a");
    EXPECT_TRUE(budget.Admit(temp / "a", 4096, NoTarget));
    budget.Clear();
    EXPECT_TRUE(budget.Admit(temp / "b", 4096, NoTarget));
    EXPECT_EQ(g_queries.load(), 6);
}

TEST(FreeSpaceBudget, OnlyAFreshFigureRefuses) {
    SmallVolume volume(4 * kMiB);
    if (!volume.Mounted()) {
        GTEST_SKIP() << "a size-limited volume cannot be mounted here";
    }
    const std::string dest = volume.Path();
    g_queries = 0;
    FreeSpaceBudget budget(CountedQuery);
    EXPECT_TRUE(budget.Admit(dest, 3 * kMiB, NoTarget));
    // The count leaves 1 MiB, but nothing was written: the disk, asked again, has room.
    EXPECT_TRUE(budget.Admit(dest, 3 * kMiB, NoTarget));
    EXPECT_EQ(g_queries.load(), 2);

    ASSERT_TRUE(volume.FillLeaving("filler", static_cast<unsigned long>(kMiB)));
    EXPECT_FALSE(budget.Admit(dest, 3 * kMiB, NoTarget));
    EXPECT_EQ(g_queries.load(), 3);
    // The fresh figure's room is used without asking again; an existing target counts as room
    // once the free bytes alone would refuse.
    EXPECT_TRUE(budget.Admit(dest, 512 * 1024, NoTarget));
    EXPECT_EQ(g_queries.load(), 3);
    EXPECT_TRUE(budget.Admit(dest, 3 * kMiB, [] { return ULONGLONG{3} * kMiB; }));
    EXPECT_EQ(g_queries.load(), 4);
}

// Three files through one run's context on a 4 MiB volume: the count lets the first two by
// with one query and sends the third back to the disk, which refuses it with the disk-space
// message before anything of it is written.
TEST(FreeSpaceBudget, ARunThatFillsTheVolumeEndsWithTheDiskMessage) {
    SmallVolume volume(4 * kMiB);
    if (!volume.Mounted()) {
        GTEST_SKIP() << "a size-limited volume cannot be mounted here";
    }
    TempFolder temp;
    const int32_t size = 3 * kMiB / 2;
    g_queries = 0;
    FreeSpaceBudget budget(CountedQuery);
    KnownFolders known;
    BOOL cancel = 0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string name = std::string("f") + char('0' + i) + ".bin";
        WriteFileOfSize(temp / name, static_cast<size_t>(size));
        TransferItem item = MakeFileItem(temp / name, "sub\\" + name, volume.Path(), kModeCopy);
        OneCopyContext context{cancel, known, &budget};
        CopyOutcome outcome;
        std::thread worker([&] { outcome = testing_support::CopyRecord(item, context); });
        worker.join();
        const bool result = testing_support::GoesOn(outcome);
        const std::vector<Reported> reports = ReportsOf(outcome, item);
        if (i < 2) {
            EXPECT_TRUE(result);
            EXPECT_TRUE(reports.empty());
            EXPECT_EQ(item.transferred, size);
        } else {
            EXPECT_FALSE(result);
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].what, Report::kDiskSpaceShort);
            EXPECT_FALSE(FileExists(volume.Path() + "\\sub\\" + name));
        }
    }
    EXPECT_EQ(g_queries.load(), 2);
}

} // namespace
