/*
 * Runs the real main window on a thread of its own and lets a test drive it from outside. SetUp
 * moves the process into a fresh folder, Open starts the thread, and the other steps reach the
 * window through messages or code run on its thread. The thread and the dialog pointer are dropped
 * together, in CloseAndWait or TearDown.
 */
#include "tests/ui/main_window_fixture.h"

#include "ui/state_held_box.h"

namespace ui_testing {

using namespace testing_support;

void MainWindowTest::SetUp() {
    char folder[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof folder, folder);
    m_savedFolder = folder;
    ASSERT_TRUE(SetCurrentDirectoryA(m_folder.Path().c_str()));
}

void MainWindowTest::TearDown() {
    if (m_dialog != nullptr && m_dialog->m_run.IsRunning()) {
        ClickNow(IDC_EXECUTE); // a run left going would refuse the close
    }
    // The thread goes before the hook and the folder, since until it ends it may still take ticks
    // and use the current folder.
    m_thread.reset();
    m_dialog = nullptr;
    if (m_tickHook != nullptr) {
        UnhookWindowsHookEx(m_tickHook);
        m_tickHook = nullptr;
    }
    SetCurrentDirectoryA(m_savedFolder.c_str()); // the temp folders can go now
}

namespace {

// Turns every timer tick the window's thread takes from its queue into nothing.
LRESULT CALLBACK DropTicks(int code, WPARAM wParam, LPARAM lParam) {
    auto* message = reinterpret_cast<MSG*>(lParam);
    // PM_REMOVE leaves out mere peeks, after which the same message is seen again. Ticks posted by
    // Tick are dropped too, so Tick has no effect after Open(true).
    if (code == HC_ACTION && wParam == PM_REMOVE && message->message == WM_TIMER) {
        message->message = WM_NULL;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

void MainWindowTest::Open(bool holdTicks) {
    m_thread = std::make_unique<DialogThread>([this, holdTicks] {
        if (holdTicks) {
            // Set on the window's own thread and ahead of the dialog, so that not even the first
            // tick gets through.
            m_tickHook = SetWindowsHookExA(WH_GETMESSAGE, DropTicks, nullptr, GetCurrentThreadId());
            EXPECT_NE(m_tickHook, nullptr);
        }
        m_dialog = new CTransferDlg(nullptr, m_reporter);
        return m_dialog;
    });
    ASSERT_NE(Window(), nullptr);
    Sync();
}

HWND MainWindowTest::OpenWhereStateIsHeld() {
    m_thread = std::make_unique<DialogThread>([this] {
        m_dialog = new CTransferDlg;
        return m_dialog;
    });
    // The box comes first, while set-up still runs.
    const HWND box = FindMessageBox(kStateHeldCaption);
    if (box == nullptr) {
        ADD_FAILURE() << "no message that another program holds init.dat";
        return nullptr;
    }
    EXPECT_EQ(MessageBoxText(box), kStateHeldText);
    EXPECT_TRUE(PressOk(box));
    const HWND main = FindMessageBox("青亀");
    EXPECT_NE(main, nullptr) << "the window did not open after the message";
    return main;
}

void MainWindowTest::CloseAndWait() {
    PostClose(Window());
    ASSERT_TRUE(m_thread->WaitForEnd()) << "the window did not close";
    m_thread.reset();
    m_dialog = nullptr;
}

void MainWindowTest::SetDestination(const std::string& text) {
    const std::wstring wide = Wide(text);
    SendMessageW(Control(IDC_DESTINATION), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

void MainWindowTest::SetCopy(bool copy) {
    SendMessageA(Control(IDC_COPY), BM_SETCHECK, copy ? BST_CHECKED : BST_UNCHECKED, 0);
}

void MainWindowTest::AddItems(const std::vector<TransferItem>& items) {
    // One visit to the window's thread for the whole batch, so no tick comes between two rows.
    RunOnThread([&] {
        QueueView queue = m_dialog->Queue();
        for (const TransferItem& item : items) {
            AddQueueRow(queue, item, RowTexts::kTakenIn);
        }
    });
}

std::string MainWindowTest::ClickNow(int id) {
    std::string text;
    RunOnThread([&] {
        const HWND window = m_dialog->GetSafeHwnd();
        // Sent from the window's own thread, this is a direct call of the window procedure: the
        // handler has returned when the text is read, with no trip through the message queue
        // between.
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
        text = m_dialog->GetDlgItemText(IDC_EXECUTE).GetString();
    });
    return text;
}

void MainWindowTest::Tick() {
    PostMessageA(Window(), WM_TIMER, 1, 0);
    Sync();
}

void MainWindowTest::ExpectEndMessage() {
    const HWND box = FindMessageBox(kEndCaption);
    ASSERT_NE(box, nullptr) << "no end message";
    EXPECT_EQ(MessageBoxText(box), kEndText);
    EXPECT_EQ(GetWindow(box, GW_OWNER), Window());
    // Checked while the box is still open: the run must have reset its index before the message
    // shows, not after OK.
    EXPECT_EQ(m_dialog->m_run.CurrentIndex(), -1);
    EXPECT_TRUE(PressOk(box));
}

} // namespace ui_testing
