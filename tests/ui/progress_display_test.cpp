// The one-second refresh: which rows it rewrites, the bar, and the end message once per run.
// The run state is set by hand here, with the real timer stopped and ticks sent one by one,
// so every tick sees exactly the state the case describes.
#include "tests/support/record_count.h"
#include "tests/support/transfer_run_probe.h"
#include "tests/ui/main_window_fixture.h"
#include "view/row_texts.h"

using namespace testing_support;
using namespace ui_testing;

namespace {

class ProgressDisplayTest : public MainWindowTest {
protected:
    void OpenWithoutTimer() {
        Open();
        RunOnThread([&] { KillTimer(m_dialog->GetSafeHwnd(), 1); });
    }
    // Ten items, as intake leaves them: columns 2 and 3 show "0".
    void AddTen(int32_t size) {
        std::vector<TransferItem> items;
        for (int i = 0; i < 10; ++i) {
            char name[16];
            snprintf(name, sizeof name, "f%d.bin", i);
            items.push_back(MakeItem(m_files / name, name, m_files / "dest", size, 0, kModeCopy));
        }
        AddItems(items);
    }
    void SetTransferred(int index, int32_t value) {
        m_dialog->m_items.At(index)->StoreTransferred(value);
    }
    void SetRun(uint8_t running, int32_t index) {
        TransferRunProbe::Pose(m_dialog->m_run, running != 0, index);
    }
    int BarUpper() {
        return static_cast<int>(SendMessageA(Control(IDC_PROGRESS), PBM_GETRANGE, FALSE, 0));
    }
    int BarPos() { return static_cast<int>(SendMessageA(Control(IDC_PROGRESS), PBM_GETPOS, 0, 0)); }
};

} // namespace

TEST_F(ProgressDisplayTest, RefreshesRowsUpToTheCurrentIndexOnly) {
    OpenWithoutTimer();
    AddTen(4000);
    for (int i = 0; i < 10; ++i) {
        SetTransferred(i, i < 3 ? 4000 : 1000);
    }
    SetRun(1, 3);
    Tick();
    auto rows = Rows();
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i][1], "4000");
        EXPECT_EQ(rows[i][2], i < 3 ? "4000" : i == 3 ? "1000" : "0");
        EXPECT_EQ(rows[i][3], i < 3 ? "100" : i == 3 ? "25" : "0");
    }
    // The bar follows the whole list, rows shown or not: 10 * 4 and 3 * 4 + 7 * 1.
    EXPECT_EQ(BarUpper(), 40);
    EXPECT_EQ(BarPos(), 19);

    // The index stands at count for a moment after the last item: every row, none past it.
    SetRun(1, 10);
    Tick();
    rows = Rows();
    EXPECT_EQ(rows[9][2], "1000");
    EXPECT_EQ(rows[9][3], "25");

    // Delete brought count below the index.
    for (int i = 0; i < 4; ++i) {
        RunOnThread([&] {
            QueueView queue = m_dialog->Queue();
            RemoveQueueRow(queue, 0);
        });
    }
    SetTransferred(5, 2000);
    Tick();
    rows = Rows();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[5][2], "2000");
    EXPECT_EQ(rows[5][3], "50");

    // No run: rows stay as they are.
    SetRun(0, -1);
    SetTransferred(5, 3000);
    Tick();
    EXPECT_EQ(Rows()[5][2], "2000");
    EXPECT_EQ(BarPos(), 5 * 1 + 3); // the bar still follows
}

TEST_F(ProgressDisplayTest, EndOfARunShowsFinalRowsAndOneMessage) {
    OpenWithoutTimer();
    AddTen(4000);
    for (int i = 0; i < 10; ++i) {
        SetTransferred(i, 4000);
    }
    SetRun(0, -2);
    PostMessageA(Window(), WM_TIMER, 1, 0);
    const HWND box = FindMessageBox(kEndCaption);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), kEndText);
    EXPECT_EQ(GetWindow(box, GW_OWNER), Window());
    EXPECT_FALSE(IsWindowEnabled(Window()));
    EXPECT_EQ(m_dialog->m_run.CurrentIndex(), -1) << "set before the box is shown";
    // Every row shows its final values while the box is up.
    for (const auto& row : Rows()) {
        EXPECT_EQ(row[2], "4000");
        EXPECT_EQ(row[3], "100");
    }
    // Ticks while the box is open announce nothing more.
    PostMessageA(Window(), WM_TIMER, 1, 0);
    PostMessageA(Window(), WM_TIMER, 1, 0);
    Sync();
    EXPECT_TRUE(PressOk(box));
    Sync();
    EXPECT_FALSE(BoxOnThread(WindowThread(), kEndCaption));
    Tick();
    EXPECT_FALSE(BoxOnThread(WindowThread(), kEndCaption));
    EXPECT_EQ(BarUpper(), 40);
    EXPECT_EQ(BarPos(), 40);
    EXPECT_TRUE(IsWindowEnabled(Window()));
}

// A new run started before the tick that would announce the previous end: one message, for
// the new run.
TEST_F(ProgressDisplayTest, RunStartedBeforeTheAnnouncementIsAnnouncedOnce) {
    OpenWithoutTimer();
    SetDestination(m_files / "dest");
    for (int run = 0; run < 2; ++run) {
        ClickNow(IDC_EXECUTE);
        ASSERT_TRUE(WaitUntil([&] { return !m_dialog->m_run.WorkerActive(); }));
        Sync();
        EXPECT_EQ(ButtonText(), "実行");
        EXPECT_EQ(m_dialog->m_run.CurrentIndex(), -2);
    }
    // The moment a new run is marked started but its worker has not yet moved the index.
    SetRun(1, -2);
    Tick();
    EXPECT_FALSE(BoxOnThread(WindowThread(), kEndCaption)) << "a stale end was announced";
    EXPECT_EQ(m_dialog->m_run.CurrentIndex(), -2) << "the new run's index was touched";
    SetRun(0, -2);
    Tick();
    ExpectEndMessage();
    Tick();
    EXPECT_FALSE(BoxOnThread(WindowThread(), kEndCaption));
}

TEST_F(ProgressDisplayTest, BarTotalsInUnitsOfThousandBytes) {
    OpenWithoutTimer();
    Tick();
    EXPECT_EQ(BarUpper(), 0) << "an empty list";
    EXPECT_EQ(BarPos(), 0);
    AddItems({MakeItem("a", "a", "d", 999, 999, kModeCopy),
              MakeItem("b", "b", "d", 1500, 1500, kModeCopy),
              MakeItem("c", "c", "d", 2500, 1999, kModeCopy)});
    Tick();
    EXPECT_EQ(BarUpper(), 0 + 1 + 2) << "a file under 1000 bytes adds nothing";
    EXPECT_EQ(BarPos(), 0 + 1 + 1);
}

// The refresh remembers which rows a run has passed; what the rows and the bar show must be
// the same as if every row up to the index were taken each tick. The worker is played by
// hand: only the item at its index changes, as in a real run.
TEST_F(ProgressDisplayTest, RowsAndBarStayCurrentAcrossTicksDeletesAppendsAndTheEnd) {
    OpenWithoutTimer();
    AddTen(4000);
    // Rows 6..9 hold counts from an earlier run that their rows do not show yet.
    for (int i = 6; i < 10; ++i) {
        SetTransferred(i, 500);
    }
    const auto expectRows = [&](const std::vector<std::string>& transferred) {
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), transferred.size());
        int done = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rows[i][2], transferred[i]);
            done += m_dialog->m_items.At(static_cast<int>(i))->Transferred() / 1000;
        }
        EXPECT_EQ(BarPos(), done) << "the bar follows every item, shown or not";
    };

    // The worker takes items 0..4 one per tick, finishing each before it moves on.
    for (int index = 0; index < 5; ++index) {
        if (index > 0) {
            SetTransferred(index - 1, 4000);
        }
        SetRun(1, index);
        SetTransferred(index, 2000);
        Tick();
    }
    expectRows({"4000", "4000", "4000", "4000", "2000", "0", "0", "0", "0", "0"});
    // Items 4 and 5 finished between two ticks, item 6 under way.
    SetTransferred(4, 4000);
    SetTransferred(5, 4000);
    SetRun(1, 6);
    SetTransferred(6, 1000);
    Tick();
    expectRows({"4000", "4000", "4000", "4000", "4000", "4000", "1000", "0", "0", "0"});

    // Delete row 2: the worker's item and the index move to row 5 together.
    RunOnThread([&] {
        QueueView queue = m_dialog->Queue();
        RemoveQueueRow(queue, 2);
    });
    SetTransferred(5, 3000);
    Tick();
    expectRows({"4000", "4000", "4000", "4000", "4000", "3000", "0", "0", "0"});
    // The worker finishes the moved item and takes the next one, which holds a count from an
    // earlier run; a drop appends a row meanwhile.
    SetTransferred(5, 4000);
    SetRun(1, 6);
    SetTransferred(6, 1500);
    AddItems({MakeItem(m_files / "late.bin", "late.bin", m_files / "dest", 9000, 0, kModeCopy)});
    Tick();
    expectRows({"4000", "4000", "4000", "4000", "4000", "4000", "1500", "0", "0", "0"});
    EXPECT_EQ(BarUpper(), 9 * 4 + 9);

    // The run ends between two ticks, after items it took since the last one: all rows.
    SetTransferred(6, 4000);
    SetTransferred(7, 4000);
    SetTransferred(8, 4000);
    SetTransferred(9, 9000);
    SetRun(0, -2);
    PostMessageA(Window(), WM_TIMER, 1, 0);
    const HWND box = FindMessageBox(kEndCaption);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(PressOk(box));
    Sync();
    expectRows({"4000", "4000", "4000", "4000", "4000", "4000", "4000", "4000", "4000", "9000"});

    // The next run starts from the top again: a row it changes behind where the last run
    // stood is shown.
    SetRun(1, 3);
    SetTransferred(3, 2500);
    Tick();
    expectRows({"4000", "4000", "4000", "2500", "4000", "4000", "4000", "4000", "4000", "9000"});
}

// A tick redraws only the rows on screen; rows out of sight take their values once they
// scroll into view: those the run has passed, and after the end of a run every row. The rows
// after the index, and the worker's own row, keep what the last tick gave them.
TEST_F(ProgressDisplayTest, RowsChangedOutOfSightShowTheirValuesOnceScrolledIn) {
    OpenWithoutTimer();
    constexpr int kRows = 300; // far more than the list shows
    RunOnThread([&] {
        QueueView queue = m_dialog->Queue();
        for (int i = 0; i < kRows; ++i) {
            char name[16];
            snprintf(name, sizeof name, "f%d.bin", i);
            AddQueueRow(queue, MakeItem(m_files / name, name, m_files / "dest", 4000, 0, kModeCopy),
                        RowTexts::kTakenIn, RowCount::kLater);
        }
        ShowQueueRows(queue); // the row count once, as a long intake sets it
    });
    const auto cell = [&](int row, int column) {
        std::string text;
        RunOnThread([&] {
            SendMessageA(List(), LVM_ENSUREVISIBLE, row, FALSE);
            UpdateWindow(List());
            text = ListCell(List(), row, column);
        });
        return text;
    };
    const auto inView = [&](int row) {
        const int top = static_cast<int>(SendMessageA(List(), LVM_GETTOPINDEX, 0, 0));
        const int page = static_cast<int>(SendMessageA(List(), LVM_GETCOUNTPERPAGE, 0, 0));
        return row >= top && row <= top + page;
    };
    ASSERT_FALSE(inView(200)) << "the list shows too many rows for this case";

    // The worker at row 250, every row before it done; rows after it hold counts of an
    // earlier run.
    for (int i = 0; i < kRows; ++i) {
        SetTransferred(i, i < 250 ? 4000 : i == 250 ? 1000 : 500);
    }
    SetRun(1, 250);
    Tick();
    EXPECT_FALSE(inView(200));
    SetTransferred(250, 2000); // the copy goes on after the tick
    EXPECT_EQ(cell(200, 2), "4000");
    EXPECT_EQ(cell(200, 3), "100");
    EXPECT_EQ(cell(250, 2), "1000") << "the worker's row shows what the tick took";
    EXPECT_EQ(cell(250, 3), "25");
    EXPECT_EQ(cell(251, 2), "0") << "a row after the index changed";
    EXPECT_EQ(cell(0, 2), "4000");

    // A Delete above: the rows behind the worker move up with it.
    RunOnThread([&] { m_dialog->m_list.SetSelectionMark(0); });
    PostMessageA(List(), WM_KEYDOWN, VK_DELETE, 0);
    Sync();
    ASSERT_EQ(m_dialog->m_items.Count(), kRows - 1);
    EXPECT_EQ(cell(248, 2), "4000");
    EXPECT_EQ(cell(249, 2), "1000");
    EXPECT_EQ(cell(250, 2), "0");

    // The end of the run: every row, however far out of sight.
    SetTransferred(249, 4000);
    SetTransferred(290, 3000);
    SetRun(0, -2);
    cell(0, 0);
    PostMessageA(Window(), WM_TIMER, 1, 0);
    const HWND box = FindMessageBox(kEndCaption);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(PressOk(box));
    Sync();
    EXPECT_EQ(cell(249, 2), "4000");
    EXPECT_EQ(cell(249, 3), "100");
    EXPECT_EQ(cell(290, 2), "3000");
    EXPECT_EQ(cell(298, 2), "500");
    EXPECT_EQ(BarPos(), 249 * 4 + 4 + 3) << "rows of 500 bytes add nothing";
}
