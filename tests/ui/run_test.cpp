// Drops, runs, Stop and closing, through the real window, intake, engine and state file.
#include <algorithm>
#include <cstring>
#include <thread>

#include "state/state_layout.h"
#include "state/state_file.h"
#include "tests/support/state_records.h"
#include "tests/support/copy_gate.h"
#include "tests/support/transfer_run_probe.h"
#include "tests/support/state_records.h"
#include "tests/ui/main_window_fixture.h"
#include "ui/message_box_reporter.h"
#include "ui/session_block.h"

using namespace testing_support;
using namespace ui_testing;

namespace {

constexpr char kEmptyDestinationCaption[] = "転送先を先に入力汁！";
constexpr char kEmptyDestinationText[] = " ∧　∧\n(゜Д゜＃)ｺﾞﾙｱ";

// A file that takes a while to copy without filling the disk first: its length is set, not
// written, so the file system keeps it sparse.
void WriteLongFile(const std::string& path, LONGLONG length) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end;
    end.QuadPart = length;
    SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    CloseHandle(file);
}

constexpr int32_t kLongLength = 1500 * 1000 * 1000;

class RunTest : public MainWindowTest {
protected:
    void TearDown() override {
        m_gate.Release();
        MainWindowTest::TearDown();
    }
    // Opens the window with the copy of `name` to be held half-way.
    void OpenHolding(const std::string& name) {
        m_gate.Arm(name);
        m_reporter = &m_boxes;
        Open();
    }
    // Three copies: a small file, a long one, a small one.
    void QueueSmallLongSmall() {
        WriteFileOfSize(m_files / "src\\a.txt", 3000);
        WriteLongFile(m_files / "src\\long.bin", kLongLength);
        WriteFileOfSize(m_files / "src\\c.txt", 5000);
        const std::string dest = m_files / "dest";
        AddItems({MakeItem(m_files / "src\\a.txt", "a.txt", dest, 3000, 0, kModeCopy),
                  MakeItem(m_files / "src\\long.bin", "long.bin", dest, kLongLength, 0, kModeCopy),
                  MakeItem(m_files / "src\\c.txt", "c.txt", dest, 5000, 0, kModeCopy)});
    }
    // Starts the run and waits until the worker is held in the middle of the long file.
    void StartAndReachLongFile() {
        EXPECT_EQ(ClickNow(IDC_EXECUTE), "中止");
        ASSERT_TRUE(m_gate.WaitHeld());
        EXPECT_EQ(m_dialog->m_run.CurrentIndex(), 1);
    }
    int32_t Transferred(int index) { return m_dialog->m_items.At(index)->Transferred(); }
    // Selects `row` alone, puts the selection mark on it and presses Delete on the list view.
    void DeleteRow(int row) {
        LVITEMA state{};
        state.stateMask = LVIS_SELECTED;
        state.state = 0;
        SendMessageA(List(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(&state));
        state.state = LVIS_SELECTED;
        SendMessageA(List(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
        SendMessageA(List(), LVM_SETSELECTIONMARK, 0, row);
        PostMessageA(List(), WM_KEYDOWN, VK_DELETE, 0);
        Sync();
    }

    CopyGate m_gate;
    GatedBoxes m_boxes{m_gate};
};

} // namespace

TEST_F(RunTest, DropOfFilesAndAFolderShowsTheirRows) {
    WriteFileOfSize(m_files / "src\\one.txt", 1234);
    WriteFileOfSize(m_files / "src\\写真.old\\a.jpg", 2000);
    WriteFileOfSize(m_files / "src\\写真.old\\y\\b.jpg", 3000);
    WriteFileOfSize(m_files / "src\\two.dat", 0);
    Open();
    const std::string dest = m_files / "転送先";
    SetDestination(dest);
    SetCopy(true);
    PostDrop(Window(),
             {m_files / "src\\one.txt", m_files / "src\\写真.old", m_files / "src\\two.dat"});
    ASSERT_TRUE(WaitUntil([&] { return ListRowCount(List()) == 4; })) << ListRowCount(List());
    Sync();
    auto rows = Rows();
    using Row = std::vector<std::string>;
    EXPECT_EQ(rows[0], (Row{"one.txt", "1234", "0", "0", dest, "cp"}));
    // The folder's files stand in its place, in the order the search gives them.
    std::vector<Row> folder(rows.begin() + 1, rows.begin() + 3);
    std::sort(folder.begin(), folder.end());
    EXPECT_EQ(folder[0], (Row{"写真\\a.jpg", "2000", "0", "0", dest, "cp"}));
    EXPECT_EQ(folder[1], (Row{"写真\\y\\b.jpg", "3000", "0", "0", dest, "cp"}));
    EXPECT_EQ(rows[3], (Row{"two.dat", "0", "0", "0", dest, "cp"}));
    EXPECT_EQ(SendMessageA(Control(IDC_PROGRESS), PBM_GETRANGE, FALSE, 0), 1 + 2 + 3);

    // The mode of the moment: later drops in move mode, earlier rows unchanged.
    SetCopy(false);
    PostDrop(Window(), {m_files / "src\\one.txt"});
    ASSERT_TRUE(WaitUntil([&] { return ListRowCount(List()) == 5; }));
    rows = Rows();
    EXPECT_EQ(rows[4][5], "mv");
    EXPECT_EQ(rows[0][5], "cp");
}

// The record keeps a file's low 32 bits, as its row shows; the queue keeps its whole length
// for every decision on it (a sparse file, so the disk is not filled).
TEST_F(RunTest, DropOfAFileOver4GiBKeepsItsWholeLength) {
    constexpr LONGLONG kLength = (1ll << 32) + 100;
    ASSERT_TRUE(CreateDirectoryA((m_files / "src").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((m_files / "src\\folder").c_str(), nullptr));
    WriteLongFile(m_files / "src\\huge.iso", kLength);
    WriteLongFile(m_files / "src\\folder\\huge.iso", kLength);
    Open();
    SetDestination(m_files / "dest");
    PostDrop(Window(), {m_files / "src\\huge.iso", m_files / "src\\folder"});
    ASSERT_TRUE(WaitUntil([&] { return ListRowCount(List()) == 2; })) << ListRowCount(List());
    Sync();
    const auto rows = Rows();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rows[static_cast<size_t>(i)][1], "100");
        EXPECT_EQ(m_dialog->m_items.At(i)->Length(), static_cast<uint64_t>(kLength));
    }
}

TEST_F(RunTest, DropWithAnEmptyDestinationIsRefused) {
    WriteFileOfSize(m_files / "src\\one.txt", 10);
    Open();
    PostDrop(Window(), {m_files / "src\\one.txt"});
    const HWND box = FindMessageBox(kEmptyDestinationCaption);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), kEmptyDestinationText);
    EXPECT_EQ(GetWindow(box, GW_OWNER), Window());
    EXPECT_TRUE(PressOk(box));
    Sync();
    EXPECT_EQ(ListRowCount(List()), 0);
    EXPECT_EQ(m_dialog->m_items.Count(), 0);
}

TEST_F(RunTest, ExecuteCopiesAndMovesThenAnnouncesTheEnd) {
    WriteFileOfSize(m_files / "src\\a.txt", 70000);
    WriteFileOfSize(m_files / "src\\sub\\b.txt", 1500);
    WriteFileOfSize(m_files / "src\\m.txt", 2500);
    const std::string a = ReadFileBytes(m_files / "src\\a.txt");
    const std::string m = ReadFileBytes(m_files / "src\\m.txt");
    Open();
    const std::string dest = m_files / "dest";
    AddItems({MakeItem(m_files / "src\\a.txt", "a.txt", dest, 70000, 0, kModeCopy),
              MakeItem(m_files / "src\\sub\\b.txt", "x\\sub\\b.txt", dest, 1500, 0, kModeCopy),
              MakeItem(m_files / "src\\m.txt", "m.txt", dest, 2500, 0, kModeMove)});

    EXPECT_EQ(ClickNow(IDC_EXECUTE), "中止");
    ExpectEndMessage(); // the real timer announces it within a second
    EXPECT_EQ(ButtonText(), "実行");
    EXPECT_EQ(ReadFileBytes(dest + "\\a.txt"), a);
    EXPECT_EQ(ReadFileBytes(dest + "\\x\\sub\\b.txt").size(), 1500u);
    EXPECT_EQ(ReadFileBytes(dest + "\\m.txt"), m);
    EXPECT_TRUE(FileExists(m_files / "src\\a.txt"));
    EXPECT_FALSE(FileExists(m_files / "src\\m.txt")) << "a move leaves no source";
    const auto rows = Rows();
    EXPECT_EQ(rows[0][2], "70000");
    EXPECT_EQ(rows[1][2], "1500");
    EXPECT_EQ(rows[2][2], "2500");
    for (const auto& row : rows) {
        EXPECT_EQ(row[3], "100");
    }
    // Announced once: the next ticks stay quiet.
    Tick();
    Tick();
    EXPECT_FALSE(BoxOnThread(WindowThread(), kEndCaption));

    // A second run over finished items ends at once and is announced again.
    EXPECT_EQ(ClickNow(IDC_EXECUTE), "中止");
    ExpectEndMessage();
    EXPECT_EQ(ButtonText(), "実行");
}

TEST_F(RunTest, StopEndsTheRunAfterTheCurrentItem) {
    OpenHolding("long.bin");
    QueueSmallLongSmall();
    StartAndReachLongFile();
    EXPECT_EQ(ClickNow(IDC_EXECUTE), "実行");
    m_gate.Release();
    ExpectEndMessage();
    EXPECT_EQ(ButtonText(), "実行");
    EXPECT_EQ(Transferred(0), 3000);
    EXPECT_LT(Transferred(1), kLongLength) << "the long copy was not stopped";
    EXPECT_EQ(Transferred(2), 0);
    EXPECT_FALSE(FileExists(m_files / "dest\\c.txt")) << "the item after the stop was touched";
    const auto rows = Rows();
    EXPECT_EQ(rows[1][2], std::to_string(Transferred(1)));
    EXPECT_EQ(rows[2][2], "0");
}

// While a run goes on the close is refused silently; after Stop the close waits for the
// worker, here held in its copy-error box, and saves only once it has ended.
TEST_F(RunTest, CloseIsRefusedDuringARunAndWaitsForTheWorkerAfterStop) {
    WriteFileOfSize(m_files / "src\\a.txt", 3000);
    WriteFileOfSize(m_files / "src\\c.txt", 5000);
    Open();
    // The worker alone, so c.txt is certainly left for the save.
    RunOnThread([&] { TransferRunProbe::SetHelpers(m_dialog->m_run, 0); });
    const std::string dest = m_files / "dest";
    AddItems({MakeItem(m_files / "src\\a.txt", "a.txt", dest, 3000, 0, kModeCopy),
              MakeItem(m_files / "src\\missing.txt", "missing.txt", dest, 4000, 0, kModeCopy),
              MakeItem(m_files / "src\\c.txt", "c.txt", dest, 5000, 0, kModeCopy)});
    EXPECT_EQ(ClickNow(IDC_EXECUTE), "中止");
    const HWND error = FindMessageBox("コピーエラー");
    ASSERT_NE(error, nullptr) << "no copy error for the missing source";
    const std::string before = ReadFileBytes(m_folder / "init.dat");

    PostMessageA(Window(), WM_CLOSE, 0, 0);
    PostMessageA(Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
    Sync();
    EXPECT_FALSE(m_thread->Ended()) << "closed during a run";
    EXPECT_EQ(ReadFileBytes(m_folder / "init.dat"), before) << "saved during a run";
    EXPECT_FALSE(BoxOnThread(WindowThread(), AfxGetAppName())) << "a refused close shows nothing";

    EXPECT_EQ(ClickNow(IDC_EXECUTE), "実行");
    PostClose(Window());
    Sync(); // handled inside the close's wait for the worker
    EXPECT_FALSE(m_thread->Ended()) << "ended while the worker was still in its box";
    EXPECT_EQ(ReadFileBytes(m_folder / "init.dat"), before) << "saved before the worker ended";
    EXPECT_TRUE(PressOk(error));
    ASSERT_TRUE(m_thread->WaitForEnd()) << "the close did not go on after the worker ended";
    m_thread.reset();
    m_dialog = nullptr;

    const StateRecords saved = ReadStateRecords(m_folder / "init.dat");
    ASSERT_EQ(saved.items.size(), 2u);
    EXPECT_EQ(saved.trailingBytes, 0u);
    EXPECT_STREQ(saved.items[0].name, "missing.txt");
    EXPECT_STREQ(saved.items[1].name, "c.txt");
    EXPECT_EQ(saved.items[1].transferred, 0);
    EXPECT_FALSE(FileExists(dest + "\\c.txt"));
}

// Delete during a run, through the list view: a row above the one being copied, then the row
// being copied itself. The run stays on its copy, lets it finish, and goes on with the item
// that followed it; nothing is skipped.
TEST_F(RunTest, DeleteDuringACopyNeitherSkipsNorRepeats) {
    const std::string dest = m_files / "dest";
    std::vector<TransferItem> items;
    const std::pair<const char*, int32_t> files[] = {
        {"a.txt", 3000}, {"big.bin", 4 << 20}, {"c.txt", 5000}, {"d.txt", 7000}};
    for (const auto& [name, size] : files) {
        WriteFileOfSize(m_files / ("src\\" + std::string(name)), static_cast<size_t>(size));
        items.push_back(
            MakeItem(m_files / ("src\\" + std::string(name)), name, dest, size, 0, kModeCopy));
    }
    OpenHolding("big.bin");
    AddItems(items);
    EXPECT_EQ(ClickNow(IDC_EXECUTE), "中止");
    ASSERT_TRUE(m_gate.WaitHeld());

    DeleteRow(0); // a.txt, above the copy
    ASSERT_EQ(ListRowCount(List()), 3);
    EXPECT_EQ(m_dialog->m_run.CurrentIndex(), 0) << "the run left the item it is copying";
    Tick(); // the refresh follows the copy on its new row
    auto rows = Rows();
    EXPECT_EQ(rows[0][0], "big.bin");
    EXPECT_EQ(rows[0][2], std::to_string(Transferred(0)));
    EXPECT_NE(rows[0][2], "0");
    EXPECT_EQ(rows[1][2], "0");

    DeleteRow(0); // big.bin itself: its copy finishes, the run goes on with c.txt
    ASSERT_EQ(ListRowCount(List()), 2);
    EXPECT_EQ(m_dialog->m_run.CurrentIndex(), 0);
    m_gate.Release();
    ExpectEndMessage();

    for (const char* name : {"big.bin", "c.txt", "d.txt"}) {
        EXPECT_TRUE(ReadFileBytes(dest + "\\" + name) ==
                    ReadFileBytes(m_files / ("src\\" + std::string(name))))
            << name;
    }
    rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "c.txt");
    EXPECT_EQ(rows[1][0], "d.txt");
    for (const auto& row : rows) {
        EXPECT_EQ(row[3], "100") << row[0];
    }
}

// The session's end announced to the window: the run stops as Stop does, the window waits a
// while for the worker (held in its copy until then), nothing is carried out after the
// announcement, and init.dat holds the queue before the window lets the session end: the
// journal's file, finished records marked in place, not a file written anew.
TEST_F(RunTest, SessionEndStopsTheRunAndLeavesTheQueueInTheStateFile) {
    OpenHolding("long.bin");
    QueueSmallLongSmall();
    StartAndReachLongFile();
    LRESULT answer = FALSE;
    std::thread announce(
        [&] { answer = SendMessageA(Window(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF); });
    EXPECT_TRUE(WaitUntil([&] { return !m_dialog->m_run.IsRunning(); })) << "the run went on";
    EXPECT_TRUE(m_dialog->m_run.WorkerActive()) << "the worker is still held in its copy";
    m_gate.Release();
    announce.join();
    EXPECT_EQ(answer, TRUE);
    // Within the system's few seconds the answer comes whether or not the worker has ended.
    EXPECT_TRUE(WaitUntil([&] { return !m_dialog->m_run.WorkerActive(); }));
    EXPECT_EQ(ButtonText(), "実行");
    const int32_t stoppedAt = Transferred(1);
    EXPECT_LT(stoppedAt, kLongLength);
    EXPECT_FALSE(FileExists(m_files / "dest\\c.txt")) << "carried out after the announcement";
    // No box holds the session's end up: the run's end is not announced meanwhile.
    Tick();
    EXPECT_FALSE(BoxOnThread(WindowThread(), kEndCaption));

    // Nothing starts until the session's end is called off or done.
    EXPECT_EQ(ClickNow(IDC_EXECUTE), "実行");
    EXPECT_FALSE(m_dialog->m_run.WorkerActive());

    SendMessageA(Window(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    ASSERT_TRUE(m_thread->WaitForEnd()) << "the window stayed after the session's end";
    m_thread.reset();
    m_dialog = nullptr;
    const std::vector<TransferItem> records = CountedRecords(m_folder / "init.dat");
    ASSERT_EQ(records.size(), 3u) << "the journal's file, not a compacted save";
    EXPECT_TRUE(MarkedFinished(records[0]));
    EXPECT_STREQ(records[1].name, "long.bin");
    EXPECT_EQ(records[1].transferred, stoppedAt);
    EXPECT_STREQ(records[2].name, "c.txt");
    EXPECT_FALSE(MarkedFinished(records[2]));
}

// A session's end that is called off: the window goes on, and Execute starts a run again.
TEST_F(RunTest, SessionEndCalledOffLetsTheNextRunStart) {
    Open();
    WriteFileOfSize(m_files / "src\\a.txt", 3000);
    AddItems({MakeFileItem(m_files / "src\\a.txt", "a.txt", m_files / "dest", kModeCopy)});
    EXPECT_EQ(SendMessageA(Window(), WM_QUERYENDSESSION, 0, 0), TRUE);
    EXPECT_EQ(ClickNow(IDC_EXECUTE), "実行");
    SendMessageA(Window(), WM_ENDSESSION, FALSE, 0);
    Sync();
    EXPECT_FALSE(m_thread->Ended());
    EXPECT_EQ(ClickNow(IDC_EXECUTE), "中止");
    ExpectEndMessage();
    EXPECT_EQ(ReadFileBytes(m_files / "dest\\a.txt").size(), 3000u);
}

// While a run goes on the system is told why the window would hold a log-off up; once the
// run has ended it is told no more.
TEST_F(RunTest, RunInProgressGivesTheSystemItsReason) {
    OpenHolding("long.bin");
    bool kept = false;
    RunOnThread([&] {
        kept =
            ShutdownBlockReasonCreate(Window(), L"probe") && ShutdownBlockReasonDestroy(Window());
    });
    if (!kept) {
        GTEST_SKIP() << "this system keeps no reasons for holding a log-off up (Wine's stub)";
    }
    QueueSmallLongSmall();
    StartAndReachLongFile();
    const auto reason = [&] {
        std::wstring text;
        RunOnThread([&] {
            WCHAR buffer[64] = L"";
            DWORD length = static_cast<DWORD>(std::size(buffer));
            if (ShutdownBlockReasonQuery(Window(), buffer, &length)) {
                text = buffer;
            }
        });
        return text;
    };
    EXPECT_EQ(reason(), kRunBlockReason);
    m_gate.Release();
    ExpectEndMessage();
    Tick();
    EXPECT_EQ(reason(), L"");
}
