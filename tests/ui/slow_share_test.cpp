// The window answers while a thread of the program waits on a share that does not answer: its
// thread asks no file system while a run, a drop or a Delete waits on one, and takes no lock
// that a thread inside the file system holds. The share's lookups are held until the test lets
// them go, so "waits on the share" is certain, not a matter of time.
#include <string>
#include <vector>

#include "tests/support/slow_volume.h"
#include "tests/support/state_records.h"
#include "tests/ui/main_window_fixture.h"

using namespace testing_support;
using namespace ui_testing;

namespace {

constexpr int kFiles = 12;

class SlowShareTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (!m_share.Mounted()) {
            GTEST_SKIP() << m_share.SkipReason();
        }
        for (int i = 0; i < kFiles; ++i) {
            WriteFileOfSize(m_files / ("src\\f" + std::to_string(i) + ".txt"), 100 + i);
        }
    }
    void TearDown() override {
        m_share.Release();
        if (m_thread != nullptr && !m_thread->Ended()) {
            // A run that is still going ends before the window.
            SendMessageTimeoutA(Window(), WM_NULL, 0, 0, SMTO_NORMAL, kPatientMs, nullptr);
            WaitUntil([&] { return !m_dialog->m_run.WorkerActive(); });
        }
        MainWindowTest::TearDown();
    }

    // Sends `message` as another program would; false when the window does not answer within
    // the bound, which only a window stuck in a call that waits on the share misses.
    bool Answers(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                 DWORD_PTR* result = nullptr) {
        DWORD_PTR ignored = 0;
        return SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, kPatientMs,
                                   result != nullptr ? result : &ignored) != 0;
    }
    // What the user sees and does: the window, its rows and their texts (asked of the queue
    // row by row), the one-second refresh.
    void ExpectTheWindowAnswers(int rows) {
        EXPECT_TRUE(Answers(Window(), WM_NULL));
        DWORD_PTR count = 0;
        EXPECT_TRUE(Answers(List(), LVM_GETITEMCOUNT, 0, 0, &count));
        EXPECT_EQ(static_cast<int>(count), rows);
        for (int row = 0; row < rows; row += rows - 1) {
            for (int column : {0, 1, 4}) {
                char text[260] = "";
                LVITEMA cell{};
                cell.iSubItem = column;
                cell.pszText = text;
                cell.cchTextMax = sizeof text;
                EXPECT_TRUE(Answers(List(), LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                                    reinterpret_cast<LPARAM>(&cell)));
                EXPECT_NE(text[0], '\0') << "row " << row << " column " << column;
            }
        }
        EXPECT_TRUE(Answers(Window(), WM_TIMER, 1));
    }
    // The Delete key on `row`, sent to the list view as the keyboard gives it.
    bool DeleteRow(int row) {
        LVITEMA state{};
        state.stateMask = LVIS_SELECTED;
        state.state = LVIS_SELECTED;
        return Answers(List(), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                       reinterpret_cast<LPARAM>(&state)) &&
               Answers(List(), LVM_SETSELECTIONMARK, 0, row) &&
               Answers(List(), WM_KEYDOWN, VK_DELETE, 0);
    }
    bool PressExecute() {
        return Answers(Window(), WM_COMMAND, MAKEWPARAM(IDC_EXECUTE, BN_CLICKED),
                       reinterpret_cast<LPARAM>(Control(IDC_EXECUTE)));
    }
    std::string ButtonTextNow() {
        char text[32] = "";
        Answers(Control(IDC_EXECUTE), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        return text;
    }
    bool WaitForRunEnd() {
        return WaitUntil([&] { return !m_dialog->m_run.WorkerActive(); });
    }

    SlowVolume m_share;
};

// The worker's first item asks the share about the loaded queue's targets (the index of a
// loaded queue is made at its first question) and waits there: the window paints its rows
// from the queue meanwhile, and Stop is taken at once.
TEST_F(SlowShareTest, WindowAnswersWhileTheRunLearnsALoadedQueueOnTheShare) {
    const std::string dest = m_share / "dest";
    ASSERT_TRUE(WriteStateFile(m_folder / "init.dat", dest, kFiles, [&](int i) {
        std::string name = "f"; // not a string sum, which GCC 12 warns about falsely here
        name += std::to_string(i);
        name += ".txt";
        return MakeItem(m_files / ("src\\" + name), name, dest, 100 + i, 0, kModeCopy);
    }));
    Open();
    ASSERT_EQ(ListRowCount(List()), kFiles);
    m_share.Hold("getattr", "dest");
    ASSERT_TRUE(PressExecute());
    ASSERT_TRUE(m_share.WaitHeld("dest")) << "the run did not reach the share";

    ExpectTheWindowAnswers(kFiles);
    ASSERT_TRUE(PressExecute()); // Stop
    EXPECT_EQ(ButtonTextNow(), "実行");

    m_share.Release();
    ASSERT_TRUE(WaitForRunEnd());
    Tick();
    ExpectEndMessage();
}

// A run of small copies onto the share waits in it (the worker and its helpers); meanwhile a
// Delete takes a row out, a drop of a folder for another folder of the share waits to learn
// where its targets lie, the window answering all along, and Stop ends the run. Let go, the drop
// comes in whole and nothing queued is lost.
TEST_F(SlowShareTest, WindowAnswersDuringARunADropAndADeleteOntoTheShare) {
    for (int i = 0; i < 3; ++i) {
        WriteFileOfSize(m_files / ("more\\g" + std::to_string(i) + ".txt"), 50);
    }
    // The share's kernel side looks names up one at a time within a folder: the run's held
    // lookups are in a folder of their own, apart from the drop's.
    MakeFolders(m_share / "run");
    Open();
    SetDestination(m_share / "run");
    SetCopy(true);
    PostDrop(Window(), {m_files / "src"});
    ASSERT_TRUE(WaitUntil([&] { return ListRowCount(List()) == kFiles; }));
    Sync();
    std::vector<std::string> kept; // the names, in the order the search gave them
    for (const auto& row : Rows()) {
        kept.push_back(row[0]);
    }
    kept.pop_back(); // the row the Delete takes

    m_share.Hold("getattr", "run/");
    ASSERT_TRUE(PressExecute());
    EXPECT_EQ(ButtonTextNow(), "中止");
    ASSERT_TRUE(m_share.WaitHeld("run/")) << "the run did not reach the share";
    ExpectTheWindowAnswers(kFiles);

    ASSERT_TRUE(DeleteRow(kFiles - 1));
    ExpectTheWindowAnswers(kFiles - 1);

    // Another folder of the share: where it lies is asked of the share, which holds it.
    m_share.Hold("getattr", "other");
    SetDestination(m_share / "other");
    ASSERT_TRUE(Answers(Window(), WM_TIMER, 1)); // the tick takes the box into the field
    PostDrop(Window(), {m_files / "more"});
    ASSERT_TRUE(m_share.WaitHeld("other")) << "the drop did not ask the share";
    ExpectTheWindowAnswers(kFiles - 1);
    ASSERT_TRUE(PressExecute()); // Stop
    EXPECT_EQ(ButtonTextNow(), "実行");

    m_share.Release();
    ASSERT_TRUE(WaitForRunEnd());
    ASSERT_TRUE(WaitUntil([&] { return ListRowCount(List()) == kFiles - 1 + 3; }));
    Sync();
    const auto rows = Rows();
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(rows[i][0], kept[i]);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[static_cast<size_t>(kFiles - 1 + i)][0].substr(0, 6), "more\\g");
        EXPECT_EQ(rows[static_cast<size_t>(kFiles - 1 + i)][4], m_share / "other");
    }
    // What the stopped run carried out is whole on the share; the rest stays queued.
    for (int i = 0; i < m_dialog->m_items.Count(); ++i) {
        const TransferList::Entry entry = m_dialog->m_items.At(i);
        if (IsFinished(*entry)) {
            EXPECT_EQ(ReadFileBytes(std::string(entry->Destination()) + "\\" + entry->Name()),
                      ReadFileBytes(entry->Source()))
                << entry->Name();
        }
    }
}

} // namespace
