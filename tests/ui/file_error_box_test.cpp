// The standard file-error box names the system's reason for the failure, and a close whose
// save fails can still end the program on the user's word.
#include <cstring>

#include "framework/file_exception.h"
#include "state/state_file.h"
#include "tests/support/state_records.h"
#include "tests/ui/main_window_fixture.h"
#include "ui/close_question.h"

using namespace testing_support;
using namespace ui_testing;

namespace {

std::string SystemReason(DWORD error) {
    char reason[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                   reason, sizeof reason, nullptr);
    return reason;
}

// The standard box's text for `file` and the system's reason `error`.
std::string FileErrorText(const std::string& file, DWORD error) {
    return "ファイル " + file + " にアクセスできませんでした。\n" + SystemReason(error);
}

// Waits for the standard box, checks its text and presses OK.
void ExpectFileErrorBox(const std::string& file, DWORD error) {
    const HWND box = FindMessageBox(AfxGetAppName());
    ASSERT_NE(box, nullptr) << "no file-error box";
    EXPECT_EQ(MessageBoxText(box), FileErrorText(file, error));
    EXPECT_EQ(MessageBoxText(box).find(SystemReason(ERROR_INVALID_HANDLE)), std::string::npos);
    EXPECT_TRUE(PressOk(box));
}

// Answers the question whether to end without saving.
void AnswerEndWithoutSaving(HWND owner, int answer) {
    const HWND question = FindMessageBox(kEndWithoutSavingCaption);
    ASSERT_NE(question, nullptr) << "no question whether to end without saving";
    EXPECT_EQ(MessageBoxText(question), kEndWithoutSavingText);
    EXPECT_EQ(GetWindow(question, GW_OWNER), owner);
    EXPECT_TRUE(PressButton(question, answer));
}

struct Obstacle {
    const char* what;
    DWORD reason;
    // Puts the obstacle in `folder`; returns a handle to close or null.
    HANDLE (*set)(const std::string& folder);
};

// Held open by another program, or a folder in its place: at start-up init.dat itself. (A
// program of this folder holds init.dat; that case has a box of its own.)
const Obstacle kStartObstacles[] = {
    {"init.dat is a folder", ERROR_ACCESS_DENIED,
     [](const std::string& folder) {
         DeleteFileA((folder + "\\init.dat").c_str()); // the one the start created
         MakeFolders(folder + "\\init.dat");
         return static_cast<HANDLE>(nullptr);
     }},
};

// On closing, the file the save writes first: the window itself holds init.dat.
const Obstacle kSaveObstacles[] = {
    {"init.dat.tmp held by another program", ERROR_SHARING_VIOLATION,
     [](const std::string& folder) {
         WriteFileBytes(folder + "\\init.dat.tmp", "");
         return CreateFileA((folder + "\\init.dat.tmp").c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
     }},
    {"init.dat.tmp is a folder", ERROR_ACCESS_DENIED,
     [](const std::string& folder) {
         MakeFolders(folder + "\\init.dat.tmp");
         return static_cast<HANDLE>(nullptr);
     }},
};

} // namespace

// At start-up: the box names the reason, then the window opens empty; closing then asks.
TEST_F(MainWindowTest, StartUpFileErrorNamesTheReason) {
    for (const Obstacle& obstacle : kStartObstacles) {
        SCOPED_TRACE(obstacle.what);
        const HANDLE held = obstacle.set(m_folder.Path());
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        m_thread = std::make_unique<DialogThread>([this] {
            m_dialog = new CTransferDlg;
            return m_dialog;
        });
        ExpectFileErrorBox("init.dat", obstacle.reason);
        const HWND main = FindMessageBox("青亀");
        ASSERT_NE(main, nullptr) << "the window did not open after the error";
        PostClose(main);
        ExpectFileErrorBox("init.dat", obstacle.reason);
        AnswerEndWithoutSaving(main, IDYES);
        ASSERT_TRUE(m_thread->WaitForEnd());
        m_thread.reset();
        m_dialog = nullptr;
        if (held != nullptr) {
            CloseHandle(held);
        }
        RemoveTree(m_folder / "init.dat");
        DeleteFileA((m_folder / "init.dat").c_str());
    }
}

// A dropped file that has vanished: the box says it is not found, not that a handle is bad.
TEST_F(MainWindowTest, DroppedFileThatVanishedIsReportedAsNotFound) {
    Open();
    SetDestination(m_files / "dest");
    const std::string missing = m_files / "gone.txt";
    PostDrop(Window(), {missing});
    ExpectFileErrorBox(missing, ERROR_FILE_NOT_FOUND);
    Sync();
    EXPECT_EQ(ListRowCount(List()), 0);
}

// A close whose save fails: the box, then the question; No keeps the window and the queue,
// Yes ends the program and leaves init.dat as the program kept it while it ran.
TEST_F(MainWindowTest, CloseWhoseSaveFailsAsksWhetherToEndWithoutSaving) {
    for (const Obstacle& obstacle : kSaveObstacles) {
        SCOPED_TRACE(obstacle.what);
        Open();
        AddItems({MakeItem(m_files / "a.txt", "a.txt", m_files / "E", 4000, 0, kModeCopy)});
        const HANDLE held = obstacle.set(m_folder.Path());
        ASSERT_NE(held, INVALID_HANDLE_VALUE);

        PostClose(Window());
        ExpectFileErrorBox("init.dat", obstacle.reason);
        AnswerEndWithoutSaving(Window(), IDNO);
        Sync();
        EXPECT_FALSE(m_thread->WaitForEnd(0)) << "No must keep the window";
        EXPECT_EQ(ListRowCount(List()), 1);

        PostClose(Window());
        ExpectFileErrorBox("init.dat", obstacle.reason);
        AnswerEndWithoutSaving(Window(), IDYES);
        ASSERT_TRUE(m_thread->WaitForEnd()) << "Yes must end the program";
        m_thread.reset();
        m_dialog = nullptr;
        if (held != nullptr) {
            CloseHandle(held);
        }
        const StateRecords kept = ReadStateRecords(m_folder / "init.dat");
        ASSERT_EQ(kept.items.size(), 1u);
        EXPECT_EQ(kept.trailingBytes, 0u);
        EXPECT_EQ(kept.header.count, 1);
        EXPECT_EQ(FolderExists(m_folder / "init.dat.tmp"), held == nullptr);
        RemoveTree(m_folder / "init.dat.tmp");
        DeleteFileA((m_folder / "init.dat.tmp").c_str());
        DeleteFileA((m_folder / "init.dat").c_str());
    }
}
