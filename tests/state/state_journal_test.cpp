// The journal at a start: what the load settled is in the file before anything else, and a
// journal whose thread cannot start leaves the file to the close's save. Moves renamed on
// several threads at once each have their mark on the disk first; finished copies are marked
// only once their targets are, and a big file's count never reads as finished.
#include <atomic>
#include <mutex>
#include <thread>

#include "state/state_journal.h"
#include "state/state_layout.h"
#include "tests/state/state_fixture.h"
#include "tests/support/power_cut_volume.h"
#include "tests/support/state_journal_probe.h"
#include "tests/support/state_records.h"

using namespace testing_support;

namespace {

// One start of the program with its journal on the file the load leaves.
struct JournaledStart {
    StateJournal journal;
    StateHeader header{};
    CString destination;
    TransferList items;
    UnloadedRecords unloaded;

    void Load() {
        LoadedFile found;
        LoadState(journal.File(), header, destination, items, unloaded, &found);
        journal.Start(found, header, items);
    }
};

} // namespace

// Moves found in flight are written back as the load judged them before the journal does
// anything else, so a second kill never has them judged again by what the folders hold by
// then: the moved target since taken away, a new file at the old source.
TEST_F(StateFolderTest, MovesSettledAtStartAreWrittenBackAtOnce) {
    const std::string dest = folder / "E";
    WriteFileBytes(dest + "\\renamed.bin", "moved");
    WriteFileBytes(folder / "stayed.bin", "here");
    const std::vector<TransferItem> records = {
        MakeItem(folder / "renamed.bin", "renamed.bin", dest, kInFlight, kInFlight, kModeMove),
        MakeItem(folder / "stayed.bin", "stayed.bin", dest, 4, kInFlight, kModeMove),
        MakeItem(folder / "copy.bin", "copy.bin", dest, 10, 3, kModeCopy),
    };
    WriteFileBytes("init.dat", StateFileBytes(MakeHeader(dest.c_str(), 3), records));
    {
        JournaledStart first;
        first.Load();
        ASSERT_TRUE(first.journal.Active());
        EXPECT_EQ(first.items.Count(), 2);
        // Read while the journal holds the file, as a backup would.
        const std::vector<TransferItem> written = CountedRecords("init.dat");
        ASSERT_EQ(written.size(), 3u);
        EXPECT_TRUE(MarkedFinished(written[0]));
        EXPECT_NE(written[0].transferred, kInFlight);
        EXPECT_EQ(written[1].size, 4);
        EXPECT_EQ(written[1].transferred, 0);
        EXPECT_EQ(written[2].transferred, 3);
    } // killed here: no close's save follows

    ASSERT_TRUE(DeleteFileA((dest + "\\renamed.bin").c_str()));
    WriteFileBytes(folder / "renamed.bin", "a new file of the old name");
    LoadedState second;
    second.Load();
    ASSERT_EQ(second.queue.items.Count(), 2);
    EXPECT_STREQ(second.queue.items.At(0)->Name(), "stayed.bin");
    EXPECT_STREQ(second.queue.items.At(1)->Name(), "copy.bin");
}

// A thread that cannot be made (a process out of room: a test hook stands in for it, since
// the system's thread start cannot be made to fail here on its own): the journal stays out
// of the way without a report, and the file is left for the close's save.
TEST_F(StateFolderTest, JournalWithoutItsThreadLeavesTheFileToTheSave) {
    WriteFileBytes("init.dat", StateFileBytes(MakeHeader("E:\\d", 1),
                                              {MakeItem("C:\\a", "a", "E:\\d", 10, 0, kModeCopy)}));
    ScopedTestHook noThread(test_hooks::Place::kThreadStart, [] { return true; });
    JournaledStart start;
    start.Load();
    EXPECT_FALSE(start.journal.Active());
    EXPECT_FALSE(start.journal.TakeFailure());
    start.journal.Close();
    SaveState(start.header, start.destination, start.items, start.unloaded);
    EXPECT_EQ(CountedRecords("init.dat").size(), 1u);
}

// A close asked for while the journal's thread works through a big backlog: the thread stops
// after the batch in hand instead of appending the rest, which the close's save writes anyway.
// The thread is held between its first two batches until the close has asked it to stop.
TEST_F(StateFolderTest, CloseStopsTheJournalAfterTheBatchInHand) {
    constexpr int kItems = 2000; // several batches
    JournaledStart start;
    start.Load();
    ASSERT_TRUE(start.journal.Active());
    for (int i = 0; i < kItems; ++i) {
        const std::string source = "C:\\src\\" + std::to_string(i);
        start.items.Append(MakeItem(source, "n", "E:\\d", 10, 0, kModeCopy));
    }
    EventHandle batchDone(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    int batches = 0;
    ScopedTestHook holdAfterTheFirst(test_hooks::Place::kJournalBatch, [&] {
        if (++batches == 2) {
            SetEvent(batchDone.Get());
            EXPECT_TRUE(WaitUntil([&] { return StateJournalProbe::Closing(start.journal); }));
        }
        return false;
    });
    start.journal.Follow(start.header, start.destination); // wakes the thread
    ASSERT_EQ(WaitForSingleObject(batchDone.Get(), kPatientMs), WAIT_OBJECT_0);
    start.journal.Close();
    // The count follows its records only once they are flushed, so the file's records tell.
    const size_t appended = ReadStateRecords("init.dat").items.size();
    EXPECT_GT(appended, 0u);
    EXPECT_LT(appended, static_cast<size_t>(kItems)) << "the close waited for the whole backlog";
    EXPECT_EQ(CountedRecords("init.dat").size(),
              static_cast<size_t>(StateJournalProbe::Records(start.journal)));
    EXPECT_LE(static_cast<size_t>(StateJournalProbe::Records(start.journal)), appended);
}

// Two moves renamed on two threads at once: the first's request has the journal write both
// marks (the second's ahead of its rename), and the journal is held there before its flush;
// neither rename may go on until its mark is on the disk.
TEST_F(StateFolderTest, RenamesOnTwoThreadsEachWaitForTheirMarkOnTheDisk) {
    PowerCutVolume volume;
    if (!volume.Mounted()) {
        GTEST_SKIP() << volume.SkipReason();
    }
    CurrentFolder onVolume(volume.Path());
    const std::string dest = volume / "E";
    const std::vector<TransferItem> records = {
        MakeItem(volume / "first.bin", "first.bin", dest, 5, 0, kModeMove),
        MakeItem(volume / "second.bin", "second.bin", dest, 6, 0, kModeMove),
    };
    WriteFileBytes("init.dat", StateFileBytes(MakeHeader(dest.c_str(), 2), records));

    EventHandle release(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    EventHandle marksWritten(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    std::atomic<int> marks{0};
    ScopedTestHook holdJournal(test_hooks::Place::kMarksWritten, [&] {
        if (marks.fetch_add(1) == 0) { // on the journal's thread, before the flush
            SetEvent(marksWritten.Get());
            WaitForSingleObject(release.Get(), kPatientMs);
        }
        return false;
    });

    JournaledStart start;
    start.Load();
    ASSERT_TRUE(start.journal.Active());
    ASSERT_EQ(start.items.Count(), 2);
    start.items.SetCursor(0);
    const TransferList::Entry first = start.items.At(0);
    const TransferList::Entry second = start.items.At(1);
    std::atomic<int> unflushedAtReturn{0};
    std::mutex asking;
    auto rename = [&](QueuedItem& item) {
        start.journal.RenameComing(item);
        // One at a time: the volume's control file opens for one reader only.
        const std::lock_guard<std::mutex> one(asking);
        if (volume.Unflushed("init.dat")) {
            ++unflushedAtReturn;
        }
    };
    struct Joined {
        std::thread thread;
        ~Joined() {
            if (thread.joinable()) {
                thread.join();
            }
        }
    } firstRename, secondRename;
    struct Released {
        HANDLE event;
        ~Released() { SetEvent(event); } // before the threads are joined and the journal closed
    } released{release.Get()};
    firstRename.thread = std::thread([&] { rename(*first); });
    ASSERT_EQ(WaitForSingleObject(marksWritten.Get(), kPatientMs), WAIT_OBJECT_0);
    secondRename.thread = std::thread([&] { rename(*second); });
    SetEvent(release.Get());
    firstRename.thread.join();
    secondRename.thread.join();
    EXPECT_EQ(unflushedAtReturn.load(), 0) << "a rename went on before its mark was flushed";
    const std::vector<TransferItem> written = CountedRecords("init.dat");
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].transferred, kInFlight);
    EXPECT_EQ(written[1].transferred, kInFlight);
}

namespace {

// Sizes and counts keep their low 32 bits: a file of 4 GiB or more passes counts equal to
// its size's low bits, or to the in-flight mark, before its end.
struct BigCount {
    const char* what;
    int32_t size;
    int32_t transferred;
};

const BigCount kBigCounts[] = {
    {"5 GiB at 1 GiB", 1 << 30, 1 << 30},
    {"4 GiB and 1 MiB at 1 MiB", 1 << 20, 1 << 20},
    {"6 GiB at 2 GiB", kInFlight, kInFlight},
    {"5 GiB at 2 GiB", 1 << 30, kInFlight},
    {"2 GiB and 1 byte at 2 GiB", kInFlight + 1, kInFlight},
};

} // namespace

// Whatever count a copy of a big file stands at, its record, written as it goes or as it
// stops, reads as unfinished at the next load.
TEST_F(StateFolderTest, ABigFilesCountNeverReadsAsFinished) {
    for (const bool settled : {false, true}) {
        for (const BigCount& big : kBigCounts) {
            SCOPED_TRACE(std::string(big.what) + (settled ? ", stopped" : ", copying"));
            DeleteFileA("init.dat");
            {
                JournaledStart start;
                start.Load();
                ASSERT_TRUE(start.journal.Active());
                start.items.Append(
                    MakeItem(folder / "big", "big", folder / "E", big.size, 0, kModeCopy));
                QueuedItem& item = *start.items.At(0);
                start.journal.TakingUp(item);
                item.StoreTransferred(big.transferred);
                if (settled) {
                    start.journal.Settled(item);
                } else {
                    start.journal.Progressed(item);
                }
            } // killed here: no close's save follows
            LoadedState next;
            next.Load();
            ASSERT_EQ(next.queue.items.Count(), 1);
            EXPECT_NE(next.queue.items.At(0)->Transferred(), big.size);
        }
    }
}

// A copy carried out is marked finished in the file only once its target's bytes are on the
// disk: a power cut never leaves a finished mark before the copy it stands for. The journal
// flushes the target itself, held here just before it does.
TEST_F(StateFolderTest, AFinishedCopyIsMarkedOnlyOnceItsTargetIsOnTheDisk) {
    PowerCutVolume volume;
    if (!volume.Mounted()) {
        GTEST_SKIP() << volume.SkipReason();
    }
    CurrentFolder onVolume(volume.Path());
    const std::string dest = volume / "E";
    WriteFileBytes(volume / "c.bin", "copied bytes");
    WriteFileBytes("init.dat",
                   StateFileBytes(MakeHeader(dest.c_str(), 1),
                                  {MakeItem(volume / "c.bin", "c.bin", dest, 12, 0, kModeCopy)}));
    EventHandle release(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    EventHandle reached(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ScopedTestHook holdJournal(test_hooks::Place::kMarksFinishing, [&] {
        SetEvent(reached.Get());
        WaitForSingleObject(release.Get(), kPatientMs);
        return false;
    });
    struct Released {
        HANDLE event;
        ~Released() { SetEvent(event); } // before the journal is closed
    } released{release.Get()};

    JournaledStart start;
    start.Load();
    ASSERT_TRUE(start.journal.Active());
    QueuedItem& item = *start.items.At(0);
    start.journal.TakingUp(item);
    WriteFileBytes(dest + "\\c.bin", "copied bytes"); // as the copy leaves it, in the cache
    item.StoreTransferred(12);
    item.carriedOut.store(true);
    start.journal.Settled(item);
    EXPECT_EQ(StateJournalProbe::MarksPending(start.journal), 1);

    ASSERT_EQ(WaitForSingleObject(reached.Get(), kPatientMs), WAIT_OBJECT_0);
    EXPECT_TRUE(volume.Unflushed("E\\c.bin"));
    EXPECT_FALSE(MarkedFinished(ReadStateRecords("init.dat").items.at(0)));
    SetEvent(release.Get());
    ASSERT_TRUE(WaitUntil([&] { return StateJournalProbe::MarksPending(start.journal) == 0; }));
    EXPECT_FALSE(volume.Unflushed("E\\c.bin"));
    EXPECT_TRUE(MarkedFinished(ReadStateRecords("init.dat").items.at(0)));
}
