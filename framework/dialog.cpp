/*
 * Runs a modal dialog on a modeless window: DoModal creates it, pumps the messages itself and
 * destroys it once EndDialog has set the result and the stop flag. DialogProc finds the object
 * through the window's user data and hands each message to Dispatch, which calls the virtual
 * OnWndMsg and turns its answer into what the system expects. UpdateData carries values between
 * controls and fields through the virtual DoDataExchange.
 */
#include "framework/dialog.h"

#include "framework/file_exception.h"
#include "framework/win_app.h"

CDialog::~CDialog() {
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
}

INT_PTR CDialog::DoModal() {
    // Owner: the given parent, otherwise the application's main window (unless that is us).
    CWnd* ownerWnd = m_pParentWnd;
    if (ownerWnd == nullptr && AfxGetApp() != nullptr && AfxGetApp()->m_pMainWnd != this) {
        ownerWnd = AfxGetApp()->m_pMainWnd;
    }
    HWND owner = ownerWnd != nullptr ? ownerWnd->m_hWnd : nullptr;
    // The top-level window is the one to disable; disabling only a child would leave the rest of
    // its frame usable.
    if (owner != nullptr) {
        owner = ::GetAncestor(owner, GA_ROOT);
    }
    // Remembered so that an owner that was already disabled, say by an outer dialog, is not
    // enabled on return.
    const bool ownerWasEnabled = owner != nullptr && ::IsWindowEnabled(owner);
    if (ownerWasEnabled) {
        ::EnableWindow(owner, FALSE);
    }

    // Reset before the window exists: WM_INITDIALOG runs inside CreateDialogParamW, and an
    // EndDialog called from there must not be lost.
    m_endRequested = false;
    m_modalResult = -1;
    const HWND created =
        ::CreateDialogParamW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(m_templateId), owner,
                             DialogProc, reinterpret_cast<LPARAM>(this));
    if (created != nullptr) {
        // A dialog ended during its own initialisation is never shown, and the loop below does not
        // start.
        if (!m_endRequested) {
            ::ShowWindow(created, SW_SHOWNORMAL);
        }
        while (!m_endRequested) {
            MSG message;
            const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
            // 0 means WM_QUIT, which is posted again so that the outer loop ends too; -1 is an
            // error. The result stays -1 unless EndDialog has run.
            if (got <= 0) {
                if (got == 0) {
                    ::PostQuitMessage(static_cast<int>(message.wParam));
                }
                break;
            }
            if (!PreTranslateMessage(&message)) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
        }
    }
    // The owner is enabled before we go away, so activation returns to it.
    if (ownerWasEnabled) {
        ::EnableWindow(owner, TRUE);
    }
    if (created != nullptr) {
        ::DestroyWindow(created);
    }
    // Keeps the destructor away from the destroyed window.
    m_hWnd = nullptr;
    return m_modalResult;
}

BOOL CDialog::PreTranslateMessage(MSG* message) {
    // The loop receives messages for the thread's other windows as well; FALSE sends those on to
    // normal dispatch.
    if (m_hWnd == nullptr || (message->hwnd != m_hWnd && !::IsChild(m_hWnd, message->hwnd))) {
        return FALSE;
    }
    return ::IsDialogMessageW(m_hWnd, message);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    CenterWindow(::GetWindow(m_hWnd, GW_OWNER));
    return TRUE;
}

void CDialog::CenterWindow(HWND owner) {
    RECT self;
    ::GetWindowRect(m_hWnd, &self);
    RECT area;
    if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
        ::GetWindowRect(owner, &area);
    } else {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        ::GetMonitorInfoW(::MonitorFromWindow(owner ? owner : m_hWnd, MONITOR_DEFAULTTOPRIMARY),
                          &monitor);
        area = monitor.rcWork;
    }
    const int width = self.right - self.left;
    const int height = self.bottom - self.top;
    // An area from 100 to 900 and a width of 300 give 100 + (800 - 300) / 2 = 350.
    const int left = area.left + ((area.right - area.left) - width) / 2;
    const int top = area.top + ((area.bottom - area.top) - height) / 2;
    ::SetWindowPos(m_hWnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDialog::OnOK() {
    if (UpdateData(TRUE)) {
        EndDialog(IDOK);
    }
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

// Only records the result and the request. The window lives until DoModal leaves its loop, so a
// handler may still use the controls after this call.
void CDialog::EndDialog(int result) {
    m_modalResult = result;
    m_endRequested = true;
    if (m_hWnd != nullptr) {
        ::PostMessageW(m_hWnd, WM_NULL, 0, 0); // wakes the modal loop
    }
}

// Returns TRUE whatever was exchanged: DoDataExchange has no result, and a text without an exact
// form shows only in the flag of DDX_ExactText.
BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return TRUE;
}

bool CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
    if (message == WM_INITDIALOG) {
        result = OnInitDialog();
        return true;
    }
    // The high word is the notification code; larger ones such as EN_CHANGE (0x0300) fall through
    // as unhandled.
    if (message == WM_COMMAND && HIWORD(wParam) <= 1) { // menu, accelerator or button click
        switch (LOWORD(wParam)) {
        case IDOK:
            OnOK();
            return true;
        case IDCANCEL:
            OnCancel();
            return true;
        default:
            return AfxGetApp() != nullptr && AfxGetApp()->OnCmdMsg(LOWORD(wParam));
        }
    }
    return false;
}

INT_PTR CDialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    bool handled = false;
    // A handler may send messages that come back through here before it returns, so the outer
    // call's flag is kept and put back.
    const bool savedHandled = m_msgHandled;
    m_msgHandled = true;
    // Exceptions are stopped here because they must not unwind through the system's frames that
    // called the dialog procedure.
    try {
        handled = OnWndMsg(message, wParam, lParam, result);
    } catch (const CFileException& error) {
        // A file error abandons the handler; the window goes on.
        ReportFileException(error, m_hWnd);
        handled = true;
        result = message == WM_INITDIALOG ? TRUE : 0;
    } catch (...) {
        ShowMessageBox(m_hWnd, "予期しないエラーが発生しました。", AfxGetAppName(),
                       MB_OK | MB_ICONERROR);
        handled = true;
        result = 0;
    }
    m_msgHandled = savedHandled;
    if (!handled) {
        return FALSE;
    }
    // For these messages the system takes the return value itself as the answer. For the others
    // the return value only says "handled", and the answer is read from DWLP_MSGRESULT.
    switch (message) {
    case WM_INITDIALOG:
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
        return static_cast<INT_PTR>(result);
    default:
        ::SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, result);
        return TRUE;
    }
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CDialog* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<CDialog*>(lParam);
        // Set before the first Dispatch, since OnInitDialog already works with the handle.
        self->m_hWnd = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, while the user data is still 0;
    // they get default processing.
    if (self == nullptr) {
        return FALSE;
    }
    // The window's last message: the link is cut so that nothing reaches the object through it
    // afterwards.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        return FALSE;
    }
    return self->Dispatch(message, wParam, lParam);
}
