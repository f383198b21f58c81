#include <gtest/gtest.h>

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
        Items().Append(MakeFileItem(temp / ("src\\" + name), name, temp / "dest", mode));
    }
    void Press() { ClickButton(window.Window(), IDC_EXECUTE); }
    bool WaitForRunEnd(DWORD timeoutMs = 30000) {
        return WaitUntil(
            [&] {
                return Run().currentIndex.load() == TransferRun::kEnded && !Run().WorkerActive();
            },
            timeoutMs);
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
    Items().At(0)->StoreTransferred(1000); // finished before the run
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
    // No such file: the size a file had at intake, so the item is unfinished.
    Items().Append(
        MakeItem(temp / "src\\missing.bin", "missing.bin", temp / "dest", 10, 0, kModeCopy));
    AddFile("2.bin", 1000);
    Press();
    const HWND box = testing_support::FindMessageBox(kCopyErrorCaption, 20000);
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
    Press();
    ASSERT_TRUE(WaitUntil([&] { return Items().At(1)->Transferred() > 0; }));
    Press(); // Stop
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_TRUE(testing_support::MessageBoxes(window.Window()).empty());
    EXPECT_EQ(Button(), "実行");
    EXPECT_TRUE(Finished(0));
    EXPECT_FALSE(Finished(1));
    EXPECT_FALSE(FileExists(temp / "dest\\2.bin"));
    EXPECT_EQ(Run().Cancel(), 1);

    Announce();
    Press();
    ASSERT_TRUE(WaitForRunEnd(60000));
    EXPECT_EQ(Run().Cancel(), 0);
    EXPECT_TRUE(Finished(1));
    EXPECT_TRUE(Finished(2));
    EXPECT_EQ(ReadFileBytes(temp / "dest\\big.bin"), ReadFileBytes(temp / "src\\big.bin"));
}

TEST_F(TransferRunTest, ItemsAppendedDuringTheRunAreReached) {
    AddFile("big.bin", 256 * kMiB);
    Press();
    ASSERT_TRUE(WaitUntil([&] { return Items().At(0)->Transferred() > 0; }));
    AddFile("late.bin", 5000);
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_TRUE(Finished(0));
    EXPECT_TRUE(Finished(1));
    EXPECT_EQ(ReadFileBytes(temp / "dest\\late.bin"), ReadFileBytes(temp / "src\\late.bin"));
}

TEST_F(TransferRunTest, SecondPressBeforeTheWorkerRunsIsAStop) {
    AddFile("big.bin", 256 * kMiB);
    AddFile("after.bin", 1000);
    Press();
    Press();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(Button(), "実行");
    EXPECT_FALSE(Finished(0));
    EXPECT_FALSE(FileExists(temp / "dest\\after.bin"));
}

TEST_F(TransferRunTest, ExecuteWhileAStoppedWorkerFinishesWaitsForIt) {
    // The worker stays in its item while its error box is open.
    // No such file: the size a file had at intake, so the item is unfinished.
    Items().Append(
        MakeItem(temp / "src\\missing.bin", "missing.bin", temp / "dest", 10, 0, kModeCopy));
    Press();
    HWND box = testing_support::FindMessageBox(kCopyErrorCaption, 20000);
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
    box = testing_support::FindMessageBox(kCopyErrorCaption, 20000);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Run().Cancel(), 0);
    EXPECT_EQ(testing_support::MessageBoxes(window.Window()).size(), 1u);
    PressOk(box);
    ASSERT_TRUE(WaitForRunEnd());
    Sleep(500); // a third worker would show its box by now
    EXPECT_TRUE(testing_support::MessageBoxes(window.Window()).empty());
    EXPECT_EQ(Button(), "実行");
}

TEST_F(TransferRunTest, ClosingWaitsForTheWorker) {
    AddFile("big.bin", 256 * kMiB);
    Press();
    ASSERT_TRUE(WaitUntil([&] { return Items().At(0)->Transferred() > 0; }));
    Press(); // Stop; the worker may still be inside its copy
    window.RunOnThread([&] {
        Run().WaitForWorker();
        EXPECT_FALSE(Run().WorkerActive());
        EXPECT_EQ(Run().currentIndex.load(), TransferRun::kEnded);
    });
    EXPECT_EQ(Button(), "実行");
}

} // namespace
