// Closing saves the destination and the unfinished items; the next start shows them again.
#include <atomic>
#include <cstring>

#include "state/state_file.h"
#include "tests/support/state_records.h"
#include "tests/ui/main_window_fixture.h"
#include "ui/close_question.h"

using namespace testing_support;
using namespace ui_testing;

namespace {

struct CloseWay {
    const char* name;
    void (*send)(HWND window);
};

const CloseWay kCloseWays[] = {
    {"close box", [](HWND window) { PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    {"Alt+F4",
     [](HWND window) {
         PostMessageA(GetDlgItem(window, IDC_DESTINATION), WM_SYSKEYDOWN, VK_F4, (1 << 29) | 1);
     }},
    {"WM_CLOSE", [](HWND window) { PostMessageA(window, WM_CLOSE, 0, 0); }},
};

} // namespace

TEST_F(MainWindowTest, CloseSavesAndARestartShowsTheUnfinishedRowsAndTheDestination) {
    // Reserved bytes from an earlier start survive every save.
    StateHeader earlier{};
    memset(earlier.reserved, 0xA5, sizeof earlier.reserved);
    WriteFileBytes(m_folder / "init.dat",
                   std::string(reinterpret_cast<const char*>(&earlier), sizeof earlier));

    Open();
    EXPECT_EQ(ListRowCount(List()), 0);
    const std::string first = m_files / "E";
    AddItems({MakeItem(m_files / "a.txt", "a.txt", first, 4000, 1000, kModeCopy),
              MakeItem(m_files / "b.txt", "b.txt", first, 3000, 3000, kModeCopy),
              MakeItem(m_files / "c.txt", "x\\c.txt", first, 2000, 0, kModeMove)});

    for (const CloseWay& way : kCloseWays) {
        SCOPED_TRACE(way.name);
        // The box changes after intake; the field follows at the next tick.
        const std::string box = m_files / (std::string("F-") + way.name);
        SetDestination(box);
        ASSERT_TRUE(WaitUntil([&] { return std::string(m_dialog->m_destination) == box; }));
        way.send(Window());
        ASSERT_TRUE(m_thread->WaitForEnd()) << "the window did not close";
        m_thread.reset();
        m_dialog = nullptr;

        const StateRecords saved = ReadStateRecords(m_folder / "init.dat");
        ASSERT_TRUE(saved.hasHeader);
        ASSERT_EQ(saved.items.size(), 2u);
        EXPECT_EQ(saved.trailingBytes, 0u);
        const StateHeader& header = saved.header;
        EXPECT_STREQ(header.name, "no_name");
        EXPECT_EQ(header.value, 100);
        EXPECT_EQ(header.count, 2);
        EXPECT_STREQ(header.destination, box.c_str());
        EXPECT_EQ(std::string(header.reserved, sizeof header.reserved),
                  std::string(sizeof header.reserved, '\xA5'));

        Open();
        EXPECT_EQ(ControlText(Window(), IDC_DESTINATION), box);
        using Row = std::vector<std::string>;
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0], (Row{"a.txt", "4000", "1000", "25", first, "cp"}));
        EXPECT_EQ(rows[1], (Row{"x\\c.txt", "2000", "0", "0", first, "mv"}));
        EXPECT_EQ(m_dialog->m_items.Count(), 2);
    }
}

TEST_F(MainWindowTest, FirstStartCreatesAnEmptyStateFileAndAnEmptyCloseSavesOnlyTheHeader) {
    Open();
    EXPECT_TRUE(FileExists(m_folder / "init.dat"));
    EXPECT_EQ(ReadFileBytes(m_folder / "init.dat").size(), 0u);
    EXPECT_EQ(ControlText(Window(), IDC_DESTINATION), "");
    CloseAndWait();
    const StateRecords saved = ReadStateRecords(m_folder / "init.dat");
    ASSERT_TRUE(saved.hasHeader);
    EXPECT_TRUE(saved.items.empty());
    EXPECT_EQ(saved.trailingBytes, 0u);
    EXPECT_EQ(saved.header.count, 0);
}

// A save that cannot write keeps the window open; the next close tries again.
TEST_F(MainWindowTest, FailedSaveReportsTheErrorAndKeepsTheWindow) {
    Open();
    AddItems({MakeItem(m_files / "a.txt", "a.txt", m_files / "E", 4000, 0, kModeCopy)});
    // Another program holds the file the save writes first: creating it fails.
    WriteFileBytes(m_folder / "init.dat.tmp", "");
    const HANDLE held = CreateFileA((m_folder / "init.dat.tmp").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    PostClose(Window());
    const HWND box = FindMessageBox(AfxGetAppName());
    ASSERT_NE(box, nullptr) << "no file-error message";
    EXPECT_NE(MessageBoxText(box).find("init.dat"), std::string::npos) << MessageBoxText(box);
    EXPECT_TRUE(PressOk(box));
    const HWND question = FindMessageBox(kEndWithoutSavingCaption);
    ASSERT_NE(question, nullptr) << "no question whether to end without saving";
    EXPECT_TRUE(PressButton(question, IDNO));
    Sync();
    EXPECT_FALSE(m_thread->Ended()) << "the window closed without saving";
    CloseHandle(held);
    CloseAndWait();
    EXPECT_EQ(ReadFileBytes(m_folder / "init.dat").size(),
              sizeof(StateHeader) + sizeof(TransferItem));
}

// A close whose save runs out of memory twice, the retry with the reserve given back
// included (a test hook stands in for the shortage, which cannot be made to come at that
// instant): the question, and a later close is not refused but saves.
TEST_F(MainWindowTest, CloseWhoseSaveRunsShortTwiceLetsALaterCloseSave) {
    Open();
    AddItems({MakeItem(m_files / "a.txt", "a.txt", m_files / "E", 4000, 0, kModeCopy)});
    {
        std::atomic<int> saves{0};
        ScopedTestHook shortage(test_hooks::Place::kStateSaveWritten, [&] {
            ++saves;
            return true;
        });
        PostClose(Window());
        const HWND question = FindMessageBox(kEndWithoutSavingCaption);
        ASSERT_NE(question, nullptr) << "no question whether to end without saving";
        EXPECT_TRUE(PressButton(question, IDNO));
        Sync();
        EXPECT_FALSE(m_thread->Ended());
        EXPECT_EQ(saves.load(), 2);
    }
    CloseAndWait();
    const std::string saved = ReadFileBytes(m_folder / "init.dat");
    ASSERT_EQ(saved.size(), sizeof(StateHeader) + sizeof(TransferItem));
    EXPECT_FALSE(FileExists(m_folder / "init.dat.tmp"));
}

// A state file that another program of the folder holds (each holds it from its start to its
// close): our box, then the window opens all the same with an empty list and an empty
// destination, works as a queue that is not kept, and closes without writing the file.
TEST_F(MainWindowTest, StateFileHeldElsewhereAtStartOpensAnUnkeptQueue) {
    WriteFileBytes(m_folder / "init.dat", std::string(sizeof(StateHeader), '\0'));
    const HANDLE held = CreateFileA((m_folder / "init.dat").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const HWND main = OpenWhereStateIsHeld();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(ListRowCount(GetDlgItem(main, IDC_QUEUE_LIST)), 0);
    EXPECT_EQ(ControlText(main, IDC_DESTINATION), "");
    // Still a queue: items come in as ever.
    WriteFileBytes(m_files / "a.txt", "abc");
    SendMessageA(GetDlgItem(main, IDC_DESTINATION), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>((m_files / "E").c_str()));
    PostDrop(main, {m_files / "a.txt"});
    ASSERT_TRUE(WaitUntil([&] { return ListRowCount(GetDlgItem(main, IDC_QUEUE_LIST)) == 1; }));
    CloseHandle(held);
    PostClose(main);
    ASSERT_TRUE(m_thread->WaitForEnd()) << "the close asked or was refused";
    m_thread.reset();
    m_dialog = nullptr;
    EXPECT_EQ(ReadFileBytes(m_folder / "init.dat"), std::string(sizeof(StateHeader), '\0'));
}
