#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/dialog.h"
#include "framework/scoped_handles.h"
#include "framework/test_hooks.h"
#include "res/resource.h"
#include "tests/support/copy_gate.h"
#include "tests/support/host_shell.h"
#include "tests/support/small_volume.h"
#include "tests/support/transfer_run_probe.h"
#include "tests/support/window_test.h"
#include "tests/transfer/engine_fixtures.h"
#include "transfer/run/transfer_run.h"

using namespace testing_support;
using namespace engine_testing;

namespace {

constexpr size_t kMiB = 1 << 20;
// Over one chunk of the copy, so a gate can hold it half-way.
constexpr size_t kBigSize = 4 * kMiB;

// The main window's template with the run on its Execute button, as the main window has it;
// the engine's reports and the run's start and end are recorded, with the thread of each
// call. The end is handed to the window's thread, as the program's button does.
class RunDialog : public CDialog, public RunObserver {
public:
    RunDialog() : CDialog(IDD_TRANSFER_DIALOG), m_run(m_items, m_reporter, *this) {}

    void RunStarted() override { Record("started"); }
    void RunStopped() override { Record("stopped"); }
    void RunEnded() override {
        Record("ended");
        ::SendMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(kTakeEnd, 0), 0);
    }

    // Each call as what@where: "window" for the window's thread, "other" for any other.
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> guard(m_callsLock);
        return m_calls;
    }

    TransferList m_items;
    RecordingReporter m_reporter;
    TransferRun m_run;

protected:
    static constexpr int kTakeEnd = 0x7F18; // a command id of no control

    DECLARE_MESSAGE_MAP()
    void OnExecute() { m_run.ExecutePressed(); }
    void OnTakeEnd() { Record("taken"); }

private:
    void Record(const char* what) {
        const bool onWindow = ::GetCurrentThreadId() == ::GetWindowThreadProcessId(m_hWnd, nullptr);
        std::lock_guard<std::mutex> guard(m_callsLock);
        m_calls.push_back(std::string(what) + (onWindow ? "@window" : "@other"));
    }

    std::mutex m_callsLock;
    std::vector<std::string> m_calls;
};

BEGIN_MESSAGE_MAP(RunDialog, CDialog)
ON_BN_CLICKED(IDC_EXECUTE, OnExecute)
ON_COMMAND(kTakeEnd, OnTakeEnd)
END_MESSAGE_MAP()

using Calls = std::vector<std::string>;
// A run that started and ended by itself, and one that was stopped first.
const Calls kRunCalls = {"started@window", "ended@other", "taken@window"};
const Calls kStoppedRunCalls = {"started@window", "stopped@window", "ended@other", "taken@window"};

// Holds every copy of the chosen names at its start (the progress call before the first
// chunk, so even a file of one chunk can still be stopped) until the test lets them all go,
// so the test knows which copies are in flight at once.
class StartGate {
public:
    explicit StartGate(std::vector<std::string> names) : m_names(std::move(names)) {}
    ~StartGate() { Release(); }

    // On the thread of the copy.
    void Pass(const TransferItem& item) {
        if (LoadTransferred(item) != 0 ||
            std::find(m_names.begin(), m_names.end(), item.name) == m_names.end()) {
            return;
        }
        std::unique_lock<std::mutex> lock(m_lock);
        ++m_held;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_released; });
    }
    // True once `count` copies are held at the same time.
    bool WaitHeld(int count) {
        return WaitUntil([&] {
            std::lock_guard<std::mutex> guard(m_lock);
            return m_held >= count;
        });
    }
    void Release() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

private:
    const std::vector<std::string> m_names;
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_held = 0;
    bool m_released = false;
};

class TransferRunTest : public ::testing::Test {
protected:
    TransferRunTest() : window([this] { return dialog = new RunDialog; }) {}
    void TearDown() override { gate.Release(); }

    TransferRun& Run() { return dialog->m_run; }
    TransferList& Items() { return dialog->m_items; }
    RecordingReporter& Reporter() { return dialog->m_reporter; }
    Calls Observed() { return dialog->Calls(); }

    // Appends a copy item for a fresh source file of `size` bytes named `name`.
    void AddFile(const std::string& name, size_t size, int32_t mode = kModeCopy) {
        WriteFileOfSize(temp / ("src\\" + name), size);
        Items().Append(MakeFileItem(temp / ("src\\" + name), name, temp / "dest", mode));
    }
    // The gate holds the copy of `name` half-way; every copy's start is recorded.
    void HoldCopyOf(const std::string& name) {
        gate.Arm(name);
        Reporter().onProgress = [this](const TransferItem& item) {
            if (LoadTransferred(item) == 0) {
                std::lock_guard<std::mutex> guard(copiesLock);
                copiesStarted.push_back(item.name);
            }
            gate.Pass(item);
        };
    }
    std::vector<std::string> CopiesStarted() {
        std::lock_guard<std::mutex> guard(copiesLock);
        return copiesStarted;
    }
    void Press() { ClickButton(window.Window(), IDC_EXECUTE); }
    bool WaitForRunEnd(DWORD timeoutMs = kPatientMs) {
        return WaitUntil(
            [&] { return Run().CurrentIndex() == TransferRun::kEnded && !Run().WorkerActive(); },
            timeoutMs);
    }
    // The end is announced: what the one-second refresh does with the index.
    void Announce() { EXPECT_TRUE(Run().TakeEnded()); }
    bool Finished(int index) { return IsFinished(*Items().At(index)); }
    // Every copy goes through `starts` first.
    void GateStarts(StartGate& starts) {
        Reporter().onProgress = [&starts](const TransferItem& item) { starts.Pass(item); };
    }
    bool SameAsSource(const std::string& name) {
        return ReadFileBytes(temp / ("dest\\" + name)) == ReadFileBytes(temp / ("src\\" + name));
    }

    TempFolder temp;
    CopyGate gate;
    std::mutex copiesLock;
    std::vector<std::string> copiesStarted;
    RunDialog* dialog = nullptr;
    DialogThread window; // last: the window and its run go first
};

TEST_F(TransferRunTest, SkipsFinishedItemsAndCarriesOutZeroSizeOnes) {
    AddFile("done.bin", 1000);
    Items().At(0)->StoreTransferred(1000); // finished before the run
    AddFile("a.bin", 3 * kMiB);
    AddFile("empty.txt", 0);
    AddFile("moved-empty.txt", 0, kModeMove);
    ASSERT_FALSE(Finished(2));
    ASSERT_EQ(Run().CurrentIndex(), TransferRun::kNoRun);

    Press();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(Observed(), kRunCalls);
    EXPECT_FALSE(Run().IsRunning());
    EXPECT_FALSE(FileExists(temp / "dest\\done.bin"));
    EXPECT_EQ(ReadFileBytes(temp / "dest\\a.bin"), ReadFileBytes(temp / "src\\a.bin"));
    EXPECT_TRUE(FileExists(temp / "dest\\empty.txt"));
    EXPECT_TRUE(FileExists(temp / "dest\\moved-empty.txt"));
    EXPECT_FALSE(FileExists(temp / "src\\moved-empty.txt"));
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(Finished(i)) << i;
    }

    // A second run finds nothing left to do.
    Announce();
    RemoveTree(temp / "dest");
    Press();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_FALSE(FolderExists(temp / "dest"));
}

TEST_F(TransferRunTest, EmptyListEndsAtOnce) {
    window.RunOnThread([&] {
        Run().ExecutePressed();
        // The worker's end waits for this thread to take it in.
        const Calls calls = Observed();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), "started@window");
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "taken@window"), 0);
    });
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(Observed(), kRunCalls);
    EXPECT_TRUE(Run().TakeEnded());
    EXPECT_FALSE(Run().TakeEnded()) << "an end is taken once";
    EXPECT_EQ(Run().CurrentIndex(), TransferRun::kNoRun);
}

// An ended run's index is no position: a Delete before the end is announced leaves it, so the
// end is still announced, and a Delete with no run leaves "no run".
TEST_F(TransferRunTest, DeleteAfterTheEndLeavesItToBeAnnounced) {
    AddFile("a.txt", 1000);
    AddFile("b.txt", 1000);
    AddFile("c.txt", 1000);
    Press();
    ASSERT_TRUE(WaitForRunEnd());
    window.RunOnThread([&] { Items().Remove(0); });
    EXPECT_EQ(Run().CurrentIndex(), TransferRun::kEnded);
    Announce();
    window.RunOnThread([&] { Items().Remove(0); });
    EXPECT_EQ(Run().CurrentIndex(), TransferRun::kNoRun);
    EXPECT_EQ(Items().Count(), 1);
}

TEST_F(TransferRunTest, FailingItemEndsTheRun) {
    AddFile("0.bin", 1000);
    // No such file: the size a file had at intake, so the item is unfinished.
    Items().Append(
        MakeItem(temp / "src\\missing.bin", "missing.bin", temp / "dest", 10, 0, kModeCopy));
    AddFile("2.bin", 1000);
    Reporter().Hold(); // as the box holds the worker until OK
    Press();
    ASSERT_TRUE(Reporter().WaitForReports(1));
    EXPECT_EQ(Observed(), Calls{"started@window"}); // the run goes on until the report returns
    EXPECT_TRUE(Run().WorkerActive());
    Reporter().ReleaseReports();
    ASSERT_TRUE(WaitForRunEnd());
    const std::vector<Reported> reports = Reporter().Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].what, Report::kCopyFailed);
    EXPECT_EQ(reports[0].name, "missing.bin");
    EXPECT_EQ(Observed(), kRunCalls);
    EXPECT_TRUE(Finished(0));
    EXPECT_FALSE(Finished(1));
    // Copied ahead of the worker or left for the next run, never half of it.
    EXPECT_EQ(Finished(2), FileExists(temp / "dest\\2.bin"));
    if (Finished(2)) {
        EXPECT_EQ(ReadFileBytes(temp / "dest\\2.bin"), ReadFileBytes(temp / "src\\2.bin"));
    }
}

TEST_F(TransferRunTest, StopEndsAfterTheCurrentItemAndTheNextRunTakesItUp) {
    AddFile("0.bin", 1000);
    AddFile("big.bin", kBigSize);
    AddFile("2.bin", 1000);
    HoldCopyOf("big.bin");
    Press();
    ASSERT_TRUE(gate.WaitHeld());
    Press(); // Stop
    window.Sync();
    gate.Release();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_TRUE(Reporter().Reports().empty());
    EXPECT_EQ(Observed(), kStoppedRunCalls);
    EXPECT_TRUE(Finished(0));
    EXPECT_FALSE(Finished(1));
    EXPECT_FALSE(FileExists(temp / "dest\\2.bin"));
    EXPECT_EQ(TransferRunProbe::CancelFlag(Run()), 1);

    Announce();
    Press();
    ASSERT_TRUE(WaitForRunEnd(60000));
    EXPECT_EQ(TransferRunProbe::CancelFlag(Run()), 0);
    EXPECT_TRUE(Finished(1));
    EXPECT_TRUE(Finished(2));
    EXPECT_EQ(ReadFileBytes(temp / "dest\\big.bin"), ReadFileBytes(temp / "src\\big.bin"));
}

TEST_F(TransferRunTest, ItemsAppendedDuringTheRunAreReached) {
    AddFile("big.bin", kBigSize);
    HoldCopyOf("big.bin");
    Press();
    ASSERT_TRUE(gate.WaitHeld());
    AddFile("late.bin", 5000);
    gate.Release();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_TRUE(Finished(0));
    EXPECT_TRUE(Finished(1));
    EXPECT_EQ(ReadFileBytes(temp / "dest\\late.bin"), ReadFileBytes(temp / "src\\late.bin"));
}

TEST_F(TransferRunTest, SecondPressBeforeTheWorkerRunsIsAStop) {
    AddFile("big.bin", kBigSize);
    AddFile("after.bin", 1000);
    // Held if the worker gets into the copy before the second press: it cannot finish first.
    HoldCopyOf("big.bin");
    window.RunOnThread([&] {
        Run().ExecutePressed();
        Run().ExecutePressed();
    });
    gate.Release();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(Observed(), kStoppedRunCalls);
    EXPECT_FALSE(Finished(0));
    EXPECT_FALSE(FileExists(temp / "dest\\after.bin"));
}

TEST_F(TransferRunTest, ExecuteWhileAStoppedWorkerFinishesWaitsForIt) {
    // The worker stays in its item while its report is held, as in its error box.
    // No such file: the size a file had at intake, so the item is unfinished.
    Items().Append(
        MakeItem(temp / "src\\missing.bin", "missing.bin", temp / "dest", 10, 0, kModeCopy));
    Reporter().Hold();
    Press();
    ASSERT_TRUE(Reporter().WaitForReports(1));
    Press(); // Stop: the worker is still in its report
    window.Sync();
    EXPECT_EQ(Observed(), (Calls{"started@window", "stopped@window"}));
    EXPECT_EQ(TransferRunProbe::CancelFlag(Run()), 1);
    Press(); // Execute: waits for the old worker
    Press(); // ignored while that wait goes on
    window.Sync();
    EXPECT_TRUE(Run().WorkerActive());
    EXPECT_EQ(TransferRunProbe::CancelFlag(Run()), 1); // never reset under the old worker
    EXPECT_EQ(Reporter().Reports().size(), 1u);

    Reporter()
        .ReleaseReports(); // the old worker ends; the one new run starts and fails the same way
    ASSERT_TRUE(Reporter().WaitForReports(2));
    EXPECT_EQ(TransferRunProbe::CancelFlag(Run()), 0);
    EXPECT_EQ(Reporter().Reports().size(), 2u);
    Reporter().ReleaseReports();
    ASSERT_TRUE(WaitForRunEnd());
    window.Sync();
    // A third worker would be active now: its report would be held.
    EXPECT_FALSE(Run().WorkerActive());
    EXPECT_EQ(Reporter().Reports().size(), 2u);
    Calls twoRuns = kStoppedRunCalls;
    twoRuns.insert(twoRuns.end(), kRunCalls.begin(), kRunCalls.end());
    EXPECT_EQ(Observed(), twoRuns);
}

TEST_F(TransferRunTest, ClosingWaitsForTheWorker) {
    AddFile("big.bin", kBigSize);
    HoldCopyOf("big.bin");
    Press();
    ASSERT_TRUE(gate.WaitHeld());
    Press(); // Stop; the worker is still inside its copy
    window.Sync();
    window.RunOnThread([&] {
        // Let go from here, the worker ends only through this thread handling its last step.
        gate.Release();
        Run().WaitForWorker();
        EXPECT_FALSE(Run().WorkerActive());
        EXPECT_EQ(Run().CurrentIndex(), TransferRun::kEnded);
        EXPECT_EQ(Observed(), kStoppedRunCalls);
    });
    EXPECT_FALSE(Finished(0));
}

// A run that is going on when its owner destroys it is stopped first, then waited for: the
// worker here stays in its copy until cancel is set, as a long copy would.
TEST_F(TransferRunTest, DestroyingARunStopsItBeforeItWaits) {
    TransferList items;
    WriteFileOfSize(temp / "src\\big.bin", kBigSize);
    items.Append(MakeFileItem(temp / "src\\big.bin", "big.bin", temp / "dest", kModeCopy));
    EventHandle held(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    RecordingReporter reporter;
    auto run = std::make_unique<TransferRun>(items, reporter, *dialog);
    TransferRun* const owner = run.get(); // alive while its destructor waits for the worker
    reporter.onProgress = [&, owner](const TransferItem& item) {
        if (LoadTransferred(item) > 0 && WaitForSingleObject(held.Get(), 0) != WAIT_OBJECT_0) {
            SetEvent(held.Get());
            WaitUntil([owner] { return TransferRunProbe::CancelFlag(*owner) != 0; });
        }
    };
    run->ExecutePressed();
    ASSERT_EQ(WaitForSingleObject(held.Get(), kPatientMs), WAIT_OBJECT_0);
    EXPECT_TRUE(run->IsRunning());
    run.reset();
    EXPECT_FALSE(IsFinished(*items.At(0))) << "the copy went on: the run was not stopped";
    // Started from this thread; no stop to tell of, as the window is going.
    EXPECT_EQ(Observed(), (Calls{"started@other", "ended@other", "taken@window"}));
    EXPECT_TRUE(reporter.Reports().empty());
}

// A Delete during a run never makes it skip, repeat or lose an item. The run is held in the
// middle of big.bin's copy (row 1 of a, big, c, d) while rows are removed on the window's
// thread, as the Delete key does. A removed current item finishes its copy.
TEST_F(TransferRunTest, DeleteDuringACopyKeepsTheRunOnItsItems) {
    struct Case {
        const char* what;
        std::vector<int> removals;          // row indices, one after another
        int indexWhileHeld;                 // where the run then stands
        std::vector<std::string> copies;    // every copy started, in order
        std::vector<std::string> remaining; // the list at the end
    };
    const Case cases[] = {
        {"above", {0}, 0, {"a.txt", "big.bin", "c.txt", "d.txt"}, {"big.bin", "c.txt", "d.txt"}},
        {"the current item",
         {1},
         1,
         {"a.txt", "big.bin", "c.txt", "d.txt"},
         {"a.txt", "c.txt", "d.txt"}},
        {"below", {2}, 1, {"a.txt", "big.bin", "d.txt"}, {"a.txt", "big.bin", "d.txt"}},
        {"above, the current item, below", {0, 0, 1}, 0, {"a.txt", "big.bin", "c.txt"}, {"c.txt"}},
        {"the current item and the one after it",
         {1, 1},
         1,
         {"a.txt", "big.bin", "d.txt"},
         {"a.txt", "d.txt"}},
        {"every row", {3, 2, 1, 0}, 0, {"a.txt", "big.bin"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(temp / "dest");
        copiesStarted.clear();
        while (Items().Count() > 0) {
            Items().Remove(0);
        }
        AddFile("a.txt", 3000);
        AddFile("big.bin", kBigSize);
        AddFile("c.txt", 5000);
        AddFile("d.txt", 7000);
        HoldCopyOf("big.bin");
        Press();
        ASSERT_TRUE(gate.WaitHeld());
        window.RunOnThread([&] {
            for (const int row : c.removals) {
                Items().Remove(row);
            }
        });
        EXPECT_EQ(Run().CurrentIndex(), c.indexWhileHeld);
        gate.Release();
        ASSERT_TRUE(WaitForRunEnd());
        Announce();

        // c.txt and d.txt may go at once, one of them ahead of the worker.
        std::vector<std::string> started = CopiesStarted();
        std::vector<std::string> expected = c.copies;
        std::sort(started.begin(), started.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(started, expected);
        std::vector<std::string> remaining;
        for (int i = 0; i < Items().Count(); ++i) {
            remaining.push_back(Items().At(i)->Name());
            EXPECT_TRUE(Finished(i)) << remaining.back();
        }
        EXPECT_EQ(remaining, c.remaining);
        for (const std::string& name : c.copies) {
            EXPECT_TRUE(ReadFileBytes(temp / ("dest\\" + name)) ==
                        ReadFileBytes(temp / ("src\\" + name)))
                << name;
        }
        EXPECT_TRUE(Reporter().Reports().empty());
    }
}

// Small files go ahead of the worker on helpers; Stop stops every copy in flight at once and
// leaves each item as a Stop leaves the worker's: unfinished, its source in place.
TEST_F(TransferRunTest, StopStopsEveryCopyInFlight) {
    TransferRunProbe::SetHelpers(Run(), AheadCopies::kDefaultHelpers); // whatever this machine has
    const std::vector<std::string> names = {"0.bin", "1.bin", "2.bin", "3.bin", "4.bin"};
    for (const std::string& name : names) {
        AddFile(name, 4096);
    }
    StartGate starts(names);
    GateStarts(starts);
    Press();
    ASSERT_TRUE(starts.WaitHeld(5)) << "the small files did not all go at once";
    Press(); // Stop
    window.Sync();
    starts.Release();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(Observed(), kStoppedRunCalls);
    EXPECT_TRUE(Reporter().Reports().empty());
    for (int i = 0; i < Items().Count(); ++i) {
        SCOPED_TRACE(names[static_cast<size_t>(i)]);
        EXPECT_EQ(Items().At(i)->Transferred(), 0);
        EXPECT_FALSE(Finished(i));
        EXPECT_TRUE(FileExists(temp / ("src\\" + names[static_cast<size_t>(i)])));
    }

    Announce();
    Reporter().onProgress = nullptr;
    Press();
    ASSERT_TRUE(WaitForRunEnd());
    for (int i = 0; i < Items().Count(); ++i) {
        EXPECT_TRUE(Finished(i));
        EXPECT_TRUE(SameAsSource(names[static_cast<size_t>(i)])) << names[static_cast<size_t>(i)];
    }
}

// The second of four copies in flight fails: no box on its helper; the worker takes it up
// again once the others have settled, and its box is the run's one report. The first and the
// later ones in flight finish; the big file after them is left for the next run.
TEST_F(TransferRunTest, ErrorAheadIsReportedInQueueOrderAndEndsTheRun) {
    TransferRunProbe::SetHelpers(Run(), AheadCopies::kDefaultHelpers); // whatever this machine has
    AddFile("0.bin", 4096);
    Items().Append(
        MakeItem(temp / "src\\missing.bin", "missing.bin", temp / "dest", 10, 0, kModeCopy));
    AddFile("2.bin", 4096);
    AddFile("3.bin", 4096);
    AddFile("big.bin", kBigSize);
    StartGate starts({"0.bin", "2.bin", "3.bin"});
    GateStarts(starts);
    Press();
    // Helpers take the earliest waiting item, so with 2.bin's copy going missing.bin has been
    // taken up ahead too.
    ASSERT_TRUE(starts.WaitHeld(3));
    EXPECT_TRUE(Reporter().Reports().empty()) << "an error ahead was shown before its turn";
    starts.Release();
    ASSERT_TRUE(WaitForRunEnd());
    const std::vector<Reported> reports = Reporter().Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].what, Report::kCopyFailed);
    EXPECT_EQ(reports[0].name, "missing.bin");
    EXPECT_EQ(Observed(), kRunCalls);
    EXPECT_TRUE(Finished(0));
    EXPECT_FALSE(Finished(1));
    EXPECT_TRUE(Finished(2));
    EXPECT_TRUE(Finished(3));
    EXPECT_TRUE(SameAsSource("2.bin") && SameAsSource("3.bin"));
    EXPECT_FALSE(Finished(4));
    EXPECT_FALSE(FileExists(temp / "dest\\big.bin"));
}

// Twins among small files: the look-ahead stops at an item whose target another queued item
// has, so the first of the twins writes the target and the second is passed over, as without
// helpers.
TEST_F(TransferRunTest, TwinsAmongSmallFilesKeepTheirOrder) {
    TransferRunProbe::SetHelpers(Run(), AheadCopies::kDefaultHelpers); // whatever this machine has
    for (int i = 0; i < 4; ++i) {
        AddFile(std::to_string(i) + ".bin", 4096);
    }
    WriteFileOfSize(temp / "src\\one\\twin.bin", 3000);
    WriteFileOfSize(temp / "src\\two\\twin.bin", 5000);
    // Queued without the refusal, as an older build's state file holds them.
    Items().Append(MakeFileItem(temp / "src\\one\\twin.bin", "twin.bin", temp / "dest", kModeCopy));
    Items().Append(MakeFileItem(temp / "src\\two\\twin.bin", "twin.bin", temp / "dest", kModeCopy));
    AddFile("6.bin", 4096);
    Press();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_TRUE(Reporter().Reports().empty());
    EXPECT_EQ(ReadFileBytes(temp / "dest\\twin.bin"), ReadFileBytes(temp / "src\\one\\twin.bin"));
    EXPECT_TRUE(Finished(4));
    EXPECT_FALSE(Finished(5));
    for (const int i : {0, 1, 2, 3, 6}) {
        EXPECT_TRUE(Finished(i));
    }
    EXPECT_TRUE(SameAsSource("6.bin"));
}

// A volume that fills among small files going at once: the one report is the disk-space box,
// for the first item in queue order that is not done; every item before it is done, and every
// other one is done whole or left unfinished.
TEST_F(TransferRunTest, FullVolumeAmongSmallFilesReportsTheFirstThatDidNotFit) {
    TransferRunProbe::SetHelpers(Run(), AheadCopies::kDefaultHelpers); // whatever this machine has
    SmallVolume volume(1u << 20);
    if (!volume.Mounted()) {
        GTEST_SKIP() << "a volume of its own needs root";
    }
    constexpr int kFiles = 12;
    ASSERT_TRUE(volume.FillLeaving("filler.bin", 5 * 4096 + 2048));
    const std::string dest = volume.Path() + "\\E";
    ASSERT_TRUE(CreateDirectoryA(dest.c_str(), nullptr));
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = std::to_string(i) + ".bin";
        WriteFileOfSize(temp / ("src\\" + name), 4096);
        Items().Append(MakeFileItem(temp / ("src\\" + name), name, dest, kModeCopy));
    }
    Press();
    ASSERT_TRUE(WaitForRunEnd());
    const std::vector<Reported> reports = Reporter().Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].what, Report::kDiskSpaceShort);
    int firstUnfinished = 0;
    while (firstUnfinished < kFiles && Finished(firstUnfinished)) {
        ++firstUnfinished;
    }
    ASSERT_LT(firstUnfinished, kFiles);
    EXPECT_EQ(reports[0].name, std::to_string(firstUnfinished) + ".bin");
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = std::to_string(i) + ".bin";
        if (Finished(i)) {
            EXPECT_EQ(ReadFileBytes(dest + "\\" + name), ReadFileBytes(temp / ("src\\" + name)))
                << name;
        }
    }
}

// A row deleted while its file waits ahead (every helper busy) is not carried out; the rest
// of the run goes on.
TEST_F(TransferRunTest, RowDeletedWhileWaitingAheadIsNotCarriedOut) {
    TransferRunProbe::SetHelpers(Run(), AheadCopies::kDefaultHelpers); // whatever this machine has
    constexpr int kFiles = 2 + AheadCopies::kDefaultHelpers + 2;
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        names.push_back(std::to_string(i) + ".bin");
        AddFile(names.back(), 4096);
    }
    // The worker's file and one for each helper.
    StartGate starts(
        std::vector<std::string>(names.begin(), names.begin() + 1 + AheadCopies::kDefaultHelpers));
    GateStarts(starts);
    Press();
    ASSERT_TRUE(starts.WaitHeld(1 + AheadCopies::kDefaultHelpers));
    const std::string deleted = names[kFiles - 2];
    window.RunOnThread([&] { Items().Remove(kFiles - 2); });
    starts.Release();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_TRUE(Reporter().Reports().empty());
    EXPECT_FALSE(FileExists(temp / ("dest\\" + deleted)));
    ASSERT_EQ(Items().Count(), kFiles - 1);
    for (int i = 0; i < Items().Count(); ++i) {
        const std::string name = Items().At(i)->Name();
        EXPECT_TRUE(Finished(i)) << name;
        EXPECT_TRUE(SameAsSource(name)) << name;
    }
}

} // namespace

// A move whose source cannot be deleted is told, stays unfinished with its target in place, and
// the run goes on to the next item; the next run only deletes the source.
TEST_F(TransferRunTest, MoveWhoseSourceStaysIsToldAndTheRunGoesOn) {
    AddFile("kept.bin", 2 * kMiB, kModeMove);
    AddFile("next.bin", 1000);
    const std::string source = temp / "src\\kept.bin";
    SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_READONLY); // no delete, and no wait
    WriteFileBytes(temp / "dest\\kept.bin", "old");              // no rename: the move copies
    Press();
    ASSERT_TRUE(WaitForRunEnd());
    const std::vector<Reported> reports = Reporter().Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].what, Report::kSourceKept);
    EXPECT_EQ(reports[0].name, "kept.bin");
    EXPECT_EQ(Observed(), kRunCalls);
    EXPECT_FALSE(Finished(0));
    EXPECT_TRUE(Finished(1));
    EXPECT_EQ(ReadFileBytes(temp / "dest\\kept.bin"), ReadFileBytes(source));

    Announce();
    SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_NORMAL);
    Press();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(Reporter().Reports().size(), 1u);
    EXPECT_TRUE(Finished(0));
    EXPECT_FALSE(FileExists(source));
    EXPECT_TRUE(FileExists(temp / "dest\\kept.bin"));
}

// While the worker waits out a held file the run says so (the row shows it), and Stop ends
// the wait at once: the stop comes during the first wait, which would otherwise run its time.
TEST_F(TransferRunTest, WaitForAHeldFileIsShownAndEndedByStop) {
    AddFile("held.bin", 1000);
    const std::string source = temp / "src\\held.bin";
    const FileHandle held(
        CreateFileA(source.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.Valid());
    std::atomic<int> waits{0};
    std::atomic<bool> shownWaiting{false};
    const ScopedTestHook hook(test_hooks::Place::kHeldWait, [&] {
        ++waits;
        shownWaiting = Run().IsWaiting() && Run().CurrentIndex() == 0;
        window.RunOnThread([&] { Run().Stop(); });
        return false;
    });
    Press();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_TRUE(shownWaiting.load());
    EXPECT_FALSE(Run().IsWaiting());
    EXPECT_EQ(waits.load(), 1);
    EXPECT_TRUE(Reporter().Reports().empty());
    EXPECT_EQ(Observed(), kStoppedRunCalls);
    EXPECT_FALSE(Finished(0));
}

// Two different files of one name bound for one folder under two names (C: and, through Z:\,
// the host's path of the same folder) came in as twins (a state file's): the first is carried
// out, the second left as it is, and no byte of either is lost, in copy and in move mode.
TEST_F(TransferRunTest, TwinsThroughTwoNamesOfOneFolderLoseNoByte) {
    for (const int32_t mode : {kModeCopy, kModeMove}) {
        SCOPED_TRACE(mode == kModeCopy ? "copy" : "move");
        const std::string out = temp / (mode == kModeCopy ? "out-c" : "out-m");
        MakeFolders(out);
        const std::string alias = ThroughRootDrive(out);
        ASSERT_TRUE(FolderExists(alias));
        WriteFileBytes(temp / "one\\x.txt", "the first file");
        WriteFileBytes(temp / "two\\x.txt", "the second file");
        const int first = Items().Count();
        Items().Append(MakeFileItem(temp / "one\\x.txt", "x.txt", out, mode));
        Items().Append(MakeFileItem(temp / "two\\x.txt", "x.txt", alias, mode));
        Press();
        ASSERT_TRUE(WaitForRunEnd());
        Announce();
        EXPECT_EQ(ReadFileBytes(out + "\\x.txt"), "the first file");
        EXPECT_EQ(ReadFileBytes(temp / "two\\x.txt"), "the second file");
        EXPECT_TRUE(Finished(first));
        EXPECT_FALSE(Finished(first + 1));
    }
}

// A file held when a helper takes it up is not waited out there, unseen: the worker waits it
// out when it reaches the item, with the item's row saying so, and the run ends with no error.
TEST_F(TransferRunTest, FileHeldAheadIsWaitedOutByTheWorkerInItsTurn) {
    TransferRunProbe::SetHelpers(Run(), AheadCopies::kDefaultHelpers); // whatever this machine has
    AddFile("0.bin", 4096);
    AddFile("held.bin", 1000);
    AddFile("2.bin", 4096);
    const std::string source = temp / "src\\held.bin";
    FileHandle held(
        CreateFileA(source.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.Valid());
    std::atomic<DWORD> workerThread{0};
    std::atomic<int> waits{0};
    std::atomic<int> waitsOffTheWorker{0};
    std::atomic<bool> shownWaiting{false};
    const ScopedTestHook hook(test_hooks::Place::kHeldWait, [&] {
        ++waits;
        if (GetCurrentThreadId() != workerThread.load()) {
            ++waitsOffTheWorker;
        }
        shownWaiting = Run().IsWaiting() && Run().CurrentIndex() == 1;
        held.Reset(); // let go while the worker waits
        return true;
    });
    StartGate starts({"0.bin", "2.bin"});
    GateStarts(starts);
    Press();
    // The worker on 0.bin, a helper on 2.bin: held.bin, before it, was taken up ahead.
    ASSERT_TRUE(starts.WaitHeld(2));
    window.RunOnThread([&] { workerThread = Run().WorkerThreadId(); });
    starts.Release();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_TRUE(Reporter().Reports().empty());
    EXPECT_EQ(Observed(), kRunCalls);
    EXPECT_EQ(waits.load(), 1);
    EXPECT_EQ(waitsOffTheWorker.load(), 0) << "a helper waited out the held file";
    EXPECT_TRUE(shownWaiting.load());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Finished(i)) << i;
    }
    EXPECT_TRUE(SameAsSource("held.bin"));
}

// A move ahead whose source stays is told when the worker reaches it, not while the item
// before it is still going; the run then goes on as after a finished item.
TEST_F(TransferRunTest, SourceKeptAheadIsToldInItsTurn) {
    TransferRunProbe::SetHelpers(Run(), AheadCopies::kDefaultHelpers); // whatever this machine has
    AddFile("0.bin", 4096);
    AddFile("kept.bin", 1000, kModeMove);
    AddFile("2.bin", 4096);
    const std::string source = temp / "src\\kept.bin";
    SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_READONLY); // no delete, and no wait
    WriteFileBytes(temp / "dest\\kept.bin", "old");              // no rename: the move copies
    StartGate starts({"0.bin", "2.bin"});
    GateStarts(starts);
    Press();
    ASSERT_TRUE(starts.WaitHeld(2));
    // The helper's copy of kept.bin is in place, and its source stayed.
    ASSERT_TRUE(WaitUntil([&] { return SameAsSource("kept.bin"); }));
    EXPECT_TRUE(Reporter().Reports().empty()) << "told before the item before it had settled";
    starts.Release();
    ASSERT_TRUE(WaitForRunEnd());
    const std::vector<Reported> reports = Reporter().Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].what, Report::kSourceKept);
    EXPECT_EQ(reports[0].name, "kept.bin");
    EXPECT_EQ(Observed(), kRunCalls);
    EXPECT_TRUE(Finished(0));
    EXPECT_FALSE(Finished(1));
    EXPECT_TRUE(Finished(2));
    EXPECT_TRUE(FileExists(source));
    SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Helpers that cannot be made (a process out of room: the test hook stands in for it, since a
// thread start cannot be made to fail here on its own): the worker carries out every item.
TEST_F(TransferRunTest, HelpersThatCannotStartLeaveEveryItemToTheWorker) {
    TransferRunProbe::SetHelpers(Run(), AheadCopies::kDefaultHelpers);
    for (int i = 0; i < 6; ++i) {
        AddFile(std::to_string(i) + ".bin", 4096);
    }
    std::atomic<int> refused{0};
    const ScopedTestHook noThread(test_hooks::Place::kThreadStart, [&] {
        ++refused;
        return true;
    });
    Press();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_GT(refused.load(), 0) << "no helper was asked for";
    EXPECT_TRUE(Reporter().Reports().empty());
    EXPECT_EQ(Observed(), kRunCalls);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(Finished(i)) << i;
        EXPECT_TRUE(SameAsSource(std::to_string(i) + ".bin")) << i;
    }
}
