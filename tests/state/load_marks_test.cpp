// What a load makes of the records the running program marks in place, and of a read that
// fails part-way.
#include <cstring>

#include "state/state_layout.h"
#include "tests/state/state_fixture.h"

using namespace testing_support;

namespace {

struct MarkedCase {
    const char* what;
    int32_t size;
    int32_t transferred;
    TransferMode mode;
    bool sourceThere;
    bool targetThere;
    bool loaded;               // still to do after the load
    int32_t loadedTransferred; // its transferred count then
    bool removed = false;      // its source field emptied, as a Delete leaves it
};

const MarkedCase kMarked[] = {
    {"unfinished", 100, 40, kModeCopy, true, false, true, 40},
    {"finished in place", 100, 100, kModeCopy, true, true, false, 0},
    // The journal marks a copy finished only once its target is on the disk: the load looks
    // at no target, so a start answers at once however much was copied.
    {"a copy finished in place, its target gone since", 100, 100, kModeCopy, true, false, false, 0},
    {"an empty file finished in place", 1, 1, kModeMove, false, true, false, 0},
    {"an empty file never carried out", 0, 0, kModeMove, true, false, true, 0},
    {"a rename in flight that took place", 100, kInFlight, kModeMove, false, true, false, 0},
    {"a rename in flight that did not", 100, kInFlight, kModeMove, true, false, true, 0},
    {"a rename in flight whose files are both gone", 100, kInFlight, kModeMove, false, false, true,
     0},
    {"a copy in flight at 2 GiB exactly, its source there", 100, kInFlight, kModeCopy, true, true,
     true, 0},
    // A file of 2 GiB, or 6 GiB, has the in-flight mark for its size.
    {"a move of 2 GiB killed before its rename", kInFlight, kInFlight, kModeMove, true, false, true,
     0},
    {"a move of 6 GiB killed after its rename", kInFlight, kInFlight, kModeMove, false, true, false,
     0},
    {"a move of 2 GiB finished, its target moved away since", FinishedMark(kInFlight).size,
     FinishedMark(kInFlight).transferred, kModeMove, false, false, false, 0},
    {"a copy of 6 GiB finished", FinishedMark(kInFlight).size, FinishedMark(kInFlight).transferred,
     kModeCopy, true, true, false, 0},
    {"a copy of 2 GiB unfinished", kInFlight, 4096, kModeCopy, true, false, true, 4096},
    // A Delete: whatever a power cut kept of its two writes, the row stays out.
    {"a copy removed", 100, 100, kModeCopy, false, false, false, 0, true},
    {"a copy removed, its finished mark lost", 100, 40, kModeCopy, false, false, false, 0, true},
    {"a move removed, its in-flight mark left", 100, kInFlight, kModeMove, false, false, false, 0,
     true},
};

} // namespace

// Each record marked in place is taken as the program left it, and every item loaded knows
// the record that stands for it.
TEST_F(StateFolderTest, RecordsMarkedInPlaceLoadAsTheProgramLeftThem) {
    std::vector<TransferItem> records;
    std::vector<int> expectedSlots;
    std::vector<const MarkedCase*> expected;
    for (size_t i = 0; i < std::size(kMarked); ++i) {
        const MarkedCase& marked = kMarked[i];
        std::string name = "f";
        name += std::to_string(i);
        const std::string source = folder / ("src-" + name);
        if (marked.sourceThere) {
            WriteFileBytes(source, "x");
        }
        if (marked.targetThere) {
            WriteFileBytes(folder / ("E\\" + name), "x");
        }
        records.push_back(MakeItem(marked.removed ? "" : source.c_str(), name.c_str(),
                                   (folder / "E").c_str(), marked.size, marked.transferred,
                                   marked.mode));
        if (marked.loaded) {
            expectedSlots.push_back(static_cast<int>(i));
            expected.push_back(&marked);
        }
    }
    WriteFileBytes(
        "init.dat",
        StateFileBytes(MakeHeader("E:\\d", static_cast<int32_t>(records.size())), records));
    LoadedState state;
    state.Load();
    ASSERT_EQ(state.queue.items.Count(), static_cast<int>(expected.size()));
    for (size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(expected[k]->what);
        const TransferList::Entry item = state.queue.items.At(static_cast<int>(k));
        EXPECT_EQ(item->Size(), expected[k]->size);
        EXPECT_EQ(item->Transferred(), expected[k]->loadedTransferred);
        EXPECT_EQ(item->stateSlot, expectedSlots[k]);
    }
}

// A read that fails in the middle of the load (a bad sector: a test hook stands in for it,
// since the disk here cannot be made to fail one read): the error is thrown on, the records
// read before it are in the queue, and the next two saves hold every record of the file.
TEST_F(StateFolderTest, LoadStoppedByAReadErrorKeepsTheRestForEveryLaterSave) {
    constexpr int kRecords = 600; // three batches of the load's reads
    std::vector<TransferItem> records;
    for (int i = 0; i < kRecords; ++i) {
        std::string source = "C:\\src\\";
        source += std::to_string(i);
        records.push_back(MakeItem(source.c_str(), "n", "E:\\d", 1000 + i, i, kModeCopy));
    }
    const std::string original = StateFileBytes(MakeHeader("E:\\d", kRecords), records);
    WriteFileBytes("init.dat", original);

    LoadedState state;
    {
        int reads = 0;
        ScopedTestHook failSecondRead(test_hooks::Place::kStateRead, [&] { return ++reads == 2; });
        state.ExpectLoadFails();
    }
    ASSERT_EQ(state.queue.items.Count(), 256);
    EXPECT_EQ(state.unloaded.count, kRecords - 256);
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        SaveState(state.header, state.destination, state.queue.items, state.unloaded);
        EXPECT_TRUE(ReadFileBytes("init.dat") == original) << "a save lost records";
    }
}

namespace {

struct TypedCase {
    const char* what;
    std::string typed; // the destination as typed, below the test's folder
};

// The run's own target for a record whose destination was typed so (ResolveTypedPath).
std::string TargetFolderOf(const std::string& folder) {
    return folder + "\\E";
}

} // namespace

// A move in flight whose destination was typed with "/", ".." or ".": the load looks for its
// target where the run put it, so a move that took place before a kill counts as done, and
// one killed before its rename is to do again.
TEST_F(StateFolderTest, MoveInFlightIsJudgedAtTheTargetTheRunResolved) {
    const std::string base = folder.Path();
    const TypedCase cases[] = {
        {"a slash", base + "/E"},
        {"a step up", base + "\\x\\..\\E"},
        {"a step in place", base + "\\.\\E"},
        {"a trailing separator", base + "\\E\\"},
    };
    for (const TypedCase& typed : cases) {
        for (const bool renamed : {true, false}) {
            SCOPED_TRACE(std::string(typed.what) + (renamed ? ", renamed" : ", not renamed"));
            const std::string source = folder / "src.bin";
            const std::string target = TargetFolderOf(base) + "\\moved.bin";
            DeleteFileA(source.c_str());
            DeleteFileA(target.c_str());
            WriteFileBytes(renamed ? target : source, "x");
            const TransferItem record = MakeItem(source.c_str(), "moved.bin", typed.typed.c_str(),
                                                 100, kInFlight, kModeMove);
            WriteFileBytes("init.dat", StateFileBytes(MakeHeader("E:\\d", 1), {record}));
            LoadedState state;
            state.Load();
            EXPECT_EQ(state.queue.items.Count(), renamed ? 0 : 1);
        }
    }
}
