// The main window and init.dat's journal: a journal that cannot write says so once, the
// session's end is answered without writing init.dat anew and without waiting in an error
// box, and a reader holding init.dat at the start costs no queue.
#include <cstdio>
#include <thread>

#include "state/state_layout.h"
#include "tests/support/small_volume.h"
#include "tests/support/transfer_run_probe.h"
#include "tests/support/state_records.h"
#include "tests/ui/main_window_fixture.h"
#include "ui/journal_failed_box.h"

using namespace testing_support;
using namespace ui_testing;

namespace {

TransferItem QueuedCopy(int i) {
    char source[64];
    snprintf(source, sizeof source, "C:\\src\\d%04d\\f%07d.dat", i / 1000, i);
    return MakeItem(source, source + 7, "E:\\d", 1000 + i % 100, 0, kModeCopy);
}

// Which file a path names now: a file written anew under the name is another one.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& information) {
    const FileHandle file(CreateFileA(path.c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
    return file.Valid() && GetFileInformationByHandle(file.Get(), &information);
}

// The answer of the window to a session message, sent from another thread as the system
// sends it.
LRESULT SendFromOutside(HWND window, UINT message, WPARAM wParam) {
    LRESULT answer = 0;
    std::thread sender([&] { answer = SendMessageA(window, message, wParam, ENDSESSION_LOGOFF); });
    sender.join();
    return answer;
}

} // namespace

// A full disk under init.dat: the journal's write fails, the window says so once however much
// more it is asked to write, and the close's save still keeps every row once there is room.
TEST_F(MainWindowTest, JournalThatCannotWriteSaysSoOnceAndTheCloseStillSaves) {
    SmallVolume volume(256 * 1024);
    if (!volume.Mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    }
    ASSERT_TRUE(SetCurrentDirectoryA(volume.Path().c_str()));
    Open();
    ASSERT_TRUE(m_dialog->m_journal.Active());
    ASSERT_TRUE(volume.FillLeaving("filler", 1)); // less than a page: nothing more fits
    AddItems({QueuedCopy(0), QueuedCopy(1), QueuedCopy(2)});
    RunOnThread([&] { m_dialog->m_journal.AppendNow(); });
    EXPECT_FALSE(m_dialog->m_journal.Active());

    const HWND box = FindMessageBox(kJournalFailedCaption);
    ASSERT_NE(box, nullptr) << "no word of the failed write";
    EXPECT_EQ(MessageBoxText(box), kJournalFailedText);
    EXPECT_EQ(GetWindow(box, GW_OWNER), Window());
    EXPECT_TRUE(PressOk(box));

    AddItems({QueuedCopy(3), QueuedCopy(4)});
    RunOnThread([&] { m_dialog->m_journal.AppendNow(); });
    Tick();
    Tick();
    EXPECT_FALSE(BoxOnThread(WindowThread(), kJournalFailedCaption)) << "said twice";

    ASSERT_TRUE(DeleteFileA("filler"));
    CloseAndWait();
    EXPECT_EQ(CountedRecords("init.dat").size(), 5u);
}

// A million rows: the session's end is answered without writing init.dat anew (the journal
// holds the queue; the next close compacts it). The times are bench_million's to print.
TEST_F(MainWindowTest, SessionEndOfAMillionRowsLeavesInitDatAsTheJournalHoldsIt) {
    constexpr int kRows = 1000000;
    ASSERT_TRUE(WriteStateFile(m_folder / "init.dat", "E:\\d", kRows, QueuedCopy));
    Open();
    ASSERT_EQ(m_dialog->m_items.Count(), kRows);
    BY_HANDLE_FILE_INFORMATION before{};
    ASSERT_TRUE(FileIdentity(m_folder / "init.dat", before));

    EXPECT_EQ(SendFromOutside(Window(), WM_QUERYENDSESSION, 0), TRUE);
    SendFromOutside(Window(), WM_ENDSESSION, TRUE);
    ASSERT_TRUE(m_thread->WaitForEnd()) << "the window stayed after the session's end";
    m_thread.reset();
    m_dialog = nullptr;

    BY_HANDLE_FILE_INFORMATION after{};
    ASSERT_TRUE(FileIdentity(m_folder / "init.dat", after));
    EXPECT_EQ(after.nFileIndexLow, before.nFileIndexLow) << "init.dat was written anew";
    EXPECT_EQ(after.nFileIndexHigh, before.nFileIndexHigh) << "init.dat was written anew";
    EXPECT_EQ(after.nFileSizeLow, before.nFileSizeLow);
    EXPECT_EQ(after.nFileSizeHigh, before.nFileSizeHigh);
    DeleteFileA((m_folder / "init.dat").c_str());
}

// The worker waits in an error box when the session's end is announced: the window closes
// the box (the row stays unfinished, as after Stop) instead of waiting in it, and the session
// ends with the row in init.dat.
TEST_F(MainWindowTest, SessionEndWhileTheWorkerWaitsInAnErrorBox) {
    Open();
    // The worker alone, so there.txt is certainly not copied ahead of the failing item.
    RunOnThread([&] { TransferRunProbe::SetHelpers(m_dialog->m_run, 0); });
    WriteFileOfSize(m_files / "there.txt", 10);
    AddItems({MakeItem(m_files / "missing.txt", "missing.txt", m_files / "dest", 10, 0, kModeCopy),
              MakeFileItem(m_files / "there.txt", "there.txt", m_files / "dest", kModeCopy)});
    EXPECT_EQ(ClickNow(IDC_EXECUTE), "中止");
    const HWND box = FindMessageBox("コピーエラー");
    ASSERT_NE(box, nullptr) << "no error box";
    ASSERT_TRUE(m_dialog->m_run.WorkerActive()) << "the worker waits in its box";

    // The answer comes within a bound whatever the worker does; the box it closed lets the
    // worker end, however slowly this machine goes.
    EXPECT_EQ(SendFromOutside(Window(), WM_QUERYENDSESSION, 0), TRUE);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); })) << "the error box was left open";
    EXPECT_TRUE(WaitUntil([&] { return !m_dialog->m_run.WorkerActive(); }));
    SendFromOutside(Window(), WM_ENDSESSION, TRUE);
    ASSERT_TRUE(m_thread->WaitForEnd()) << "the window stayed after the session's end";
    m_thread.reset();
    m_dialog = nullptr;

    EXPECT_FALSE(FileExists(m_files / "dest\\there.txt")) << "carried out after the error";
    const std::vector<TransferItem> records = CountedRecords(m_folder / "init.dat");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[0].name, "missing.txt");
    EXPECT_FALSE(MarkedFinished(records[0]));
    EXPECT_FALSE(MarkedFinished(records[1]));
}

// A backup or a copy of the folder reads init.dat while the program starts: the program is
// still the folder's first (no box), shows the queue, and keeps it at its close, whether the
// reader let others write meanwhile or not.
TEST_F(MainWindowTest, ReaderHoldingInitDatAtTheStartCostsNoQueue) {
    const DWORD shares[] = {FILE_SHARE_READ, FILE_SHARE_READ | FILE_SHARE_WRITE};
    for (const DWORD share : shares) {
        SCOPED_TRACE(share);
        ASSERT_TRUE(WriteStateFile(m_folder / "init.dat", "E:\\d", 3, QueuedCopy));
        HANDLE reader = CreateFileA((m_folder / "init.dat").c_str(), GENERIC_READ, share, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(reader, INVALID_HANDLE_VALUE);
        Open();
        EXPECT_EQ(ListRowCount(List()), 3);
        EXPECT_EQ(ControlText(Window(), IDC_DESTINATION), "E:\\d");
        CloseHandle(reader); // done before the close, as a backup is
        AddItems({QueuedCopy(7)});
        CloseAndWait();
        const std::vector<TransferItem> records = CountedRecords(m_folder / "init.dat");
        ASSERT_EQ(records.size(), 4u);
        EXPECT_STREQ(records[3].source, QueuedCopy(7).source);
    }
}
