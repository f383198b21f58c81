#include <cstring>

#include "tests/state/state_fixture.h"
#include "tests/support/address_space_hog.h"
#include "tests/support/record_count.h"

using namespace testing_support;

namespace {

std::vector<TransferItem> Slice(const std::vector<TransferItem>& records, size_t from, size_t to) {
    return std::vector<TransferItem>(records.begin() + static_cast<ptrdiff_t>(from),
                                     records.begin() + static_cast<ptrdiff_t>(to));
}

} // namespace

// A load that runs out of memory keeps what came in and leaves the rest in the file; every save
// then writes the queue's unfinished items followed by the records that were not loaded.
TEST_F(StateFolderTest, LoadShortOfMemoryKeepsTheRestForEverySave) {
    constexpr int kRecords = 6000; // about 8 MB in memory, far more than the room left
    const std::vector<TransferItem> records = MakeLongItems(kRecords, "E:\\d");
    WriteFileBytes("init.dat", StateFileBytes(MakeHeader("E:\\d", kRecords), records));

    LoadedState state;
    {
        const AddressSpaceHog hog(2 << 20);
        CFile file;
        LoadState(file, state.header, state.destination, state.queue.items, state.unloaded);
    }
    const int loaded = state.queue.items.Count();
    ASSERT_GT(loaded, 1) << "nothing came in";
    ASSERT_LT(loaded, kRecords) << "memory did not run out";
    EXPECT_EQ(state.unloaded.count, kRecords - loaded);
    EXPECT_EQ(state.unloaded.offset, 1296u + static_cast<ULONGLONG>(loaded) * 2316u);
    const std::vector<TransferItem> inMemory = state.queue.Records();
    EXPECT_TRUE(StateFileBytes(MakeHeader("E:\\d", 0), inMemory) ==
                StateFileBytes(MakeHeader("E:\\d", 0), Slice(records, 0, loaded)))
        << "the records that came in differ";

    // Since the load: the first item was carried out and a drop added one.
    state.queue.items.At(0)->StoreTransferred(1000);
    const TransferItem dropped = MakeItem("C:\\new.txt", "new.txt", "F:\\n", 5, 0, kModeMove);
    state.queue.items.Append(dropped);
    std::vector<TransferItem> expected = Slice(records, 1, loaded);
    expected.push_back(dropped);
    const std::vector<TransferItem> rest = Slice(records, loaded, kRecords);
    expected.insert(expected.end(), rest.begin(), rest.end());
    const std::string expectedBytes =
        StateFileBytes(MakeHeader("E:\\d", static_cast<int32_t>(expected.size())), expected);

    SaveState(state.header, state.destination, state.queue.items, state.unloaded);
    EXPECT_TRUE(ReadFileBytes("init.dat") == expectedBytes) << "the save lost or moved records";
    EXPECT_EQ(state.unloaded.count, kRecords - loaded);
    EXPECT_EQ(state.unloaded.offset, 1296u + static_cast<ULONGLONG>(loaded) * 2316u);
    // The records not loaded are now read from where the last save put them.
    SaveState(state.header, state.destination, state.queue.items, state.unloaded);
    EXPECT_TRUE(ReadFileBytes("init.dat") == expectedBytes) << "a second save differs";

    LoadedState next;
    next.Load();
    EXPECT_EQ(next.unloaded.count, 0);
    EXPECT_EQ(next.queue.items.Count(), static_cast<int>(expected.size()));
}
