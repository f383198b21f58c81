/*
 * Runs dialogs on a thread of their own and checks them from the test thread: data exchange, keys,
 * an exception that escapes a handler, a handler that waits, and a modal child. The test thread
 * works on controls through window messages, which may cross threads, while changes to plain
 * dialog fields run on the dialog's thread. Counters read while handlers may still run are atomic.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/dialog.h"
#include "framework/file.h"
#include "framework/message_pump.h"
#include "framework/win_app.h"
#include "res/resource.h"
#include "tests/support/window_test.h"

using namespace testing_support;

namespace {

// A dialog on the main template with a text and a check binding, a key filter that can be
// switched on, and buttons whose handlers raise a file error or wait for a worker.
class ProbeDialog : public CDialog {
public:
    explicit ProbeDialog(bool swallowKeys)
        : CDialog(IDD_TRANSFER_DIALOG), m_swallowKeys(swallowKeys) {}

    CString m_text = "初期値";
    int m_check = 1;
    std::atomic<int> m_keysSeen{0};
    std::atomic<int> m_handlerFinished{0};
    std::string m_missingFile;

protected:
    // One list serves both directions: UpdateData(TRUE) brings the controls' state into the
    // fields, UpdateData(FALSE) puts the fields into the controls.
    void DoDataExchange(CDataExchange* exchange) override {
        DDX_Text(exchange, IDC_DESTINATION, m_text);
        DDX_Check(exchange, IDC_COPY, m_check);
    }
    BOOL PreTranslateMessage(MSG* message) override {
        if (message->message == WM_KEYDOWN &&
            (message->wParam == VK_RETURN || message->wParam == VK_ESCAPE)) {
            ++m_keysSeen;
            // The key is counted first, so the count shows that it got here even when TRUE ends
            // its handling before the dialog takes it as OK or Cancel.
            if (m_swallowKeys) {
                return TRUE;
            }
        }
        return CDialog::PreTranslateMessage(message);
    }

    DECLARE_MESSAGE_MAP()
    void OnRaiseFileError() {
        CFile file;
        // A failed Open does not throw but returns FALSE, so the handler goes on to GetLength with
        // a file that is not open.
        file.Open(m_missingFile.c_str(), CFile::modeRead);
        file.GetLength(); // throws: the rest of the handler is abandoned
        ++m_handlerFinished;
    }
    void OnWaitForWorker() {
        // The worker sends WM_SETTEXT to our button while we wait for it.
        std::atomic<bool> done{false};
        const HWND button = GetDlgItem(IDC_EXECUTE);
        // SetWindowTextA on another thread's window sends the text and blocks until that thread
        // handles the message, so each round needs the handler's thread to be pumping.
        std::thread worker([&] {
            for (int i = 0; i < 20; ++i) {
                ::SetWindowTextA(button, i % 2 ? "中止" : "実行");
            }
            done = true;
        });
        // Pumping has to come before join: a bare join would stop this thread from answering
        // WM_SETTEXT, and each thread would wait for the other. Once done is set the last text has
        // been taken, so join has only the thread's exit left.
        PumpMessagesUntil([&] { return done.load(); });
        worker.join();
        ++m_handlerFinished;
    }

private:
    bool m_swallowKeys;
};

BEGIN_MESSAGE_MAP(ProbeDialog, CDialog)
ON_BN_CLICKED(IDC_EXECUTE, OnRaiseFileError)
ON_BN_CLICKED(IDC_SHRINK, OnWaitForWorker)
END_MESSAGE_MAP()

} // namespace

TEST(DialogTest, DataExchangeRoundTrip) {
    ProbeDialog* dialog = nullptr;
    DialogThread thread([&] { return dialog = new ProbeDialog(false); });
    const HWND window = thread.Window();
    ASSERT_NE(window, nullptr);
    // The base set-up put the fields into the controls.
    EXPECT_EQ(ControlText(window, IDC_DESTINATION), "初期値");
    EXPECT_EQ(SendMessageA(GetDlgItem(window, IDC_COPY), BM_GETCHECK, 0, 0), BST_CHECKED);

    SetWindowTextA(GetDlgItem(window, IDC_DESTINATION), "D:\\転送先\\ソ");
    SendMessageA(GetDlgItem(window, IDC_COPY), BM_SETCHECK, BST_UNCHECKED, 0);
    // The exchange runs on the dialog's thread; m_text and m_check are not atomic, so they are
    // read only after RunOnThread has returned.
    thread.RunOnThread([&] { dialog->UpdateData(TRUE); });
    EXPECT_EQ(std::string(dialog->m_text), "D:\\転送先\\ソ");
    EXPECT_EQ(dialog->m_check, 0);

    thread.RunOnThread([&] {
        dialog->m_text = "E:\\戻り";
        dialog->m_check = 1;
        dialog->UpdateData(FALSE);
    });
    EXPECT_EQ(ControlText(window, IDC_DESTINATION), "E:\\戻り");
    EXPECT_EQ(SendMessageA(GetDlgItem(window, IDC_COPY), BM_GETCHECK, 0, 0), BST_CHECKED);
}

// Enter and Escape reach PreTranslateMessage from the modal loop; swallowed there they do
// nothing; passed on, the dialog's own keyboard handling takes Enter as OK.
TEST(DialogTest, KeysReachPreTranslateMessage) {
    for (const bool swallow : {true, false}) {
        ProbeDialog* dialog = nullptr;
        DialogThread thread([&] { return dialog = new ProbeDialog(swallow); });
        const HWND edit = GetDlgItem(thread.Window(), IDC_DESTINATION);
        // Posted, not sent: a sent message goes straight to the window procedure and never passes
        // the modal loop that calls PreTranslateMessage.
        PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
        PostMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 0);
        if (swallow) {
            thread.Sync();
            EXPECT_EQ(dialog->m_keysSeen.load(), 2);
            EXPECT_FALSE(thread.Ended());
        } else {
            // Enter was posted first, so it closes the dialog before Escape could turn the result
            // into IDCANCEL.
            EXPECT_TRUE(thread.WaitForEnd());
            EXPECT_EQ(thread.Result(), IDOK);
        }
    }
}

TEST(DialogTest, EscapedFileExceptionShowsStandardBoxAndDialogGoesOn) {
    TempFolder folder;
    ProbeDialog* dialog = nullptr;
    const std::string missing = folder / "無い\\file.dat";
    DialogThread thread([&] {
        dialog = new ProbeDialog(true);
        dialog->m_missingFile = missing;
        return dialog;
    });
    for (int round = 0; round < 2; ++round) {
        ClickButton(thread.Window(), IDC_EXECUTE);
        const HWND box = FindMessageBox(AfxGetAppName());
        ASSERT_NE(box, nullptr) << "no file-error box";
        EXPECT_EQ(std::string(AfxGetAppName()), "framework_tests");
        EXPECT_NE(MessageBoxText(box).find(missing), std::string::npos) << MessageBoxText(box);
        EXPECT_TRUE(GetWindowLongA(box, GWL_STYLE) & WS_VISIBLE);
        EXPECT_TRUE(PressOk(box));
        thread.Sync();
        // Still 0 after both rounds, as the exception leaves the handler before its increment.
        EXPECT_EQ(dialog->m_handlerFinished.load(), 0);
        EXPECT_TRUE(IsWindow(thread.Window()));
    }
    thread.Sync();
    EXPECT_FALSE(thread.Ended());
}

TEST(DialogTest, WorkerSettingTextWhileWindowWaitsDoesNotDeadlock) {
    ProbeDialog* dialog = nullptr;
    DialogThread thread([&] { return dialog = new ProbeDialog(true); });
    ClickButton(thread.Window(), IDC_SHRINK);
    EXPECT_TRUE(WaitUntil([&] { return dialog->m_handlerFinished.load() == 1; }));
    // The worker's last round has i = 19, which is odd, so this text stays.
    EXPECT_EQ(ControlText(thread.Window(), IDC_EXECUTE), "中止");
}

TEST(DialogTest, ModalChildDisablesOwnerAndIsCentredOverIt) {
    CDialog* owner = nullptr;
    DialogThread thread([&] { return owner = new CDialog(IDD_TRANSFER_DIALOG); });
    const HWND ownerWindow = thread.Window();
    std::atomic<bool> childEnded{false};
    PostMessageA(ownerWindow, WM_NULL, 0, 0);
    // DoModal returns only when the child closes, so another thread makes the call and this one
    // stays free to inspect the child and press OK.
    std::thread opener([&] {
        // Runs the child on the owner's thread, as a handler would.
        thread.RunOnThread([&] {
            CDialog child(IDD_ABOUTBOX, owner);
            child.DoModal();
            childEnded = true;
        });
    });
    const HWND child = FindMessageBox("バージョン情報 Veltrano");
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(IsWindowEnabled(ownerWindow));
    EXPECT_EQ(GetWindow(child, GW_OWNER), ownerWindow);
    RECT ownerRect, childRect;
    GetWindowRect(ownerWindow, &ownerRect);
    GetWindowRect(child, &childRect);
    EXPECT_NEAR((ownerRect.left + ownerRect.right) / 2, (childRect.left + childRect.right) / 2, 2);
    EXPECT_NEAR((ownerRect.top + ownerRect.bottom) / 2, (childRect.top + childRect.bottom) / 2, 2);
    EXPECT_TRUE(PressOk(child));
    opener.join();
    EXPECT_TRUE(childEnded.load());
    EXPECT_TRUE(IsWindowEnabled(ownerWindow));
}
