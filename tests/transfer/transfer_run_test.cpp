#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/dialog.h"
#include "res/resource.h"
#include "tests/support/window_test.h"
#include "tests/transfer/engine_fixtures.h"
#include "transfer/transfer_run.h"

using namespace testing_support;
using namespace engine_testing;

namespace {

constexpr size_t kMiB = 1 << 20;
const char kCopyErrorCaption[] = "コピーエラー";

// The main window's template with the run on its Execute button, as the main window has it.
class RunDialog : public CDialog {
public:
    RunDialog() : CDialog(IDD_TRANSFER_DIALOG), m_run(m_items, *this, IDC_EXECUTE) {}

    TransferList m_items;
    TransferRun m_run;

protected:
    DECLARE_MESSAGE_MAP()
    void OnExecute() { m_run.ExecutePressed(); }
};

BEGIN_MESSAGE_MAP(RunDialog, CDialog)
ON_BN_CLICKED(IDC_EXECUTE, OnExecute)
END_MESSAGE_MAP()

class TransferRunTest : public ::testing::Test {
protected:
    TransferRunTest() : window([this] { return dialog = new RunDialog; }) {}

    TransferRun& Run() { return dialog->m_run; }
    TransferList& Items() { return dialog->m_items; }
    std::string Button() { return ControlText(window.Window(), IDC_EXECUTE); }

    // Appends a copy item for a fresh source file of `size` bytes named `name`.
    void AddFile(const std::string& name, size_t size, int32_t mode = kModeCopy) {
        WriteFileOfSize(temp / ("src\\" + name), size);
        Items().Append(MakeItem(temp / ("src\\" + name), temp / "dest", name, mode));
    }
    void Press() { ClickButton(window.Window(), IDC_EXECUTE); }
    bool WaitForRunEnd(DWORD timeoutMs = kPatientMs) {
        return WaitUntil(
            [&] {
                return Run().currentIndex.load() == TransferRun::kEnded && !Run().WorkerActive();
            },
            timeoutMs);
    }
    // Holds the run's copy once item `index` has some bytes copied: the middle of its copy.
    std::unique_ptr<HoldAt> HoldCopyOf(int index) {
        return std::make_unique<HoldAt>(test_hooks::Place::kCopyProgress, [this, index] {
            return LoadTransferred(Items().At(index)->item) > 0;
        });
    }
    // The end is announced: what the one-second refresh does with the index.
    void Announce() { Run().currentIndex.store(TransferRun::kNoRun); }
    bool Finished(int index) { return IsFinished(*Items().At(index)); }

    TempFolder temp;
    RunDialog* dialog = nullptr;
    DialogThread window;
};

TEST_F(TransferRunTest, SkipsFinishedItemsAndCarriesOutZeroSizeOnes) {
    AddFile("done.bin", 1000);
    StoreTransferred(Items().At(0)->item, 1000); // finished before the run
    AddFile("a.bin", 3 * kMiB);
    AddFile("empty.txt", 0);
    AddFile("moved-empty.txt", 0, kModeMove);
    ASSERT_FALSE(Finished(2));
    ASSERT_EQ(Run().currentIndex.load(), TransferRun::kNoRun);

    Press();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(Button(), "実行");
    EXPECT_EQ(Run().running.load(), 0);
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
        EXPECT_EQ(Button(), "中止"); // the worker's "実行" waits for this thread
    });
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_TRUE(WaitUntil([&] { return Button() == "実行"; }));
}

TEST_F(TransferRunTest, FailingItemEndsTheRun) {
    AddFile("0.bin", 1000);
    Items().Append(MakeItem(temp / "src\\missing.bin", temp / "dest", "missing.bin", kModeCopy));
    Items().At(1)->item.size = 10;
    AddFile("2.bin", 1000);
    Press();
    const HWND box = testing_support::FindMessageBox(kCopyErrorCaption);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Button(), "中止"); // the run goes on until the box is closed
    PressOk(box);
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(Button(), "実行");
    EXPECT_TRUE(Finished(0));
    EXPECT_FALSE(Finished(1));
    EXPECT_FALSE(Finished(2));
    EXPECT_FALSE(FileExists(temp / "dest\\2.bin"));
}

TEST_F(TransferRunTest, StopEndsAfterTheCurrentItemAndTheNextRunTakesItUp) {
    AddFile("0.bin", 1000);
    AddFile("big.bin", 256 * kMiB);
    AddFile("2.bin", 1000);
    const auto held = HoldCopyOf(1);
    Press();
    ASSERT_TRUE(held->WaitReached());
    Press(); // Stop
    window.Sync();
    held->Release();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_TRUE(testing_support::MessageBoxes(window.Window()).empty());
    EXPECT_EQ(Button(), "実行");
    EXPECT_TRUE(Finished(0));
    EXPECT_FALSE(Finished(1));
    EXPECT_FALSE(FileExists(temp / "dest\\2.bin"));
    EXPECT_EQ(Run().Cancel(), 1);

    Announce();
    Press();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(Run().Cancel(), 0);
    EXPECT_TRUE(Finished(1));
    EXPECT_TRUE(Finished(2));
    EXPECT_EQ(ReadFileBytes(temp / "dest\\big.bin"), ReadFileBytes(temp / "src\\big.bin"));
}

TEST_F(TransferRunTest, ItemsAppendedDuringTheRunAreReached) {
    AddFile("big.bin", 256 * kMiB);
    const auto held = HoldCopyOf(0);
    Press();
    ASSERT_TRUE(held->WaitReached());
    AddFile("late.bin", 5000);
    held->Release();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_TRUE(Finished(0));
    EXPECT_TRUE(Finished(1));
    EXPECT_EQ(ReadFileBytes(temp / "dest\\late.bin"), ReadFileBytes(temp / "src\\late.bin"));
}

TEST_F(TransferRunTest, SecondPressBeforeTheWorkerRunsIsAStop) {
    AddFile("big.bin", 256 * kMiB);
    AddFile("after.bin", 1000);
    // A worker that reaches its copy before the second press is held at its first report.
    HoldAt held(test_hooks::Place::kCopyProgress, [] { return true; });
    Press();
    Press();
    window.Sync();
    held.Release();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(Button(), "実行");
    EXPECT_FALSE(Finished(0));
    EXPECT_FALSE(FileExists(temp / "dest\\after.bin"));
}

TEST_F(TransferRunTest, ExecuteWhileAStoppedWorkerFinishesWaitsForIt) {
    // The worker stays in its item while its error box is open.
    Items().Append(MakeItem(temp / "src\\missing.bin", temp / "dest", "missing.bin", kModeCopy));
    Items().At(0)->item.size = 10;
    Press();
    HWND box = testing_support::FindMessageBox(kCopyErrorCaption);
    ASSERT_NE(box, nullptr);
    Press(); // Stop: the worker still shows its box
    window.Sync();
    EXPECT_EQ(Button(), "実行");
    EXPECT_EQ(Run().Cancel(), 1);
    Press(); // Execute: waits for the old worker
    Press(); // ignored while that wait goes on
    window.Sync();
    EXPECT_TRUE(Run().WorkerActive());
    EXPECT_EQ(Run().Cancel(), 1); // never reset under the old worker
    EXPECT_EQ(testing_support::MessageBoxes(window.Window()).size(), 1u);

    PressOk(box); // the old worker ends; the one new run starts and fails the same way
    box = testing_support::FindMessageBox(kCopyErrorCaption);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Run().Cancel(), 0);
    EXPECT_EQ(testing_support::MessageBoxes(window.Window()).size(), 1u);
    PressOk(box);
    ASSERT_TRUE(WaitForRunEnd());
    window.Sync(); // a press still waiting would have started a third worker by now
    EXPECT_FALSE(Run().WorkerActive());
    EXPECT_EQ(Run().currentIndex.load(), TransferRun::kEnded);
    EXPECT_TRUE(testing_support::MessageBoxes(window.Window()).empty());
    EXPECT_EQ(Button(), "実行");
}

TEST_F(TransferRunTest, ClosingWaitsForTheWorker) {
    AddFile("big.bin", 256 * kMiB);
    const auto held = HoldCopyOf(0);
    Press();
    ASSERT_TRUE(held->WaitReached());
    Press(); // Stop; the worker stays inside its copy
    window.RunOnThread([&] {
        // Let go only from inside the wait, which must handle messages meanwhile.
        window.PostToThread([&] { held->Release(); });
        Run().WaitForWorker();
        EXPECT_FALSE(Run().WorkerActive());
        EXPECT_EQ(Run().currentIndex.load(), TransferRun::kEnded);
    });
    EXPECT_EQ(Button(), "実行");
}

} // namespace
