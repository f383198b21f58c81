/*
 * Creates a host window with a report-style list view and a progress bar as its children, and
 * answers the list's requests for row text out of the queue's items. The list is owner-data and
 * holds no text itself, so a request arrives at HostProc as a notification. HostProc finds its
 * object through the window's user data and passes a new QueueView to AnswerQueueRowText. The
 * windows belong to the thread that constructs the object, and that thread must dispatch their
 * messages.
 */
#include "tests/support/queue_list_host.h"

namespace testing_support {

QueueListHost::QueueListHost(bool visible) {
    InitCommonControls();
    static const wchar_t kClass[] = L"AogameQueueListHost";
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = HostProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kClass;
    RegisterClassW(&windowClass); // fails harmlessly when already registered
    const DWORD shown = visible ? WS_VISIBLE : 0;
    m_host = CreateWindowExW(0, kClass, L"", WS_POPUP | shown, 0, 0, 640, 320, nullptr, nullptr,
                             GetModuleHandleA(nullptr), this);
    list.m_hWnd =
        CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | shown | LVS_REPORT | LVS_OWNERDATA, 0, 0,
                        600, 300, m_host, reinterpret_cast<HMENU>(1), nullptr, nullptr);
    progress.m_hWnd = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | PBS_VERTICAL, 600, 0, 20,
                                      300, m_host, reinterpret_cast<HMENU>(2), nullptr, nullptr);
    const char* const headings[] = {"name", "size", "done", "%", "destination", "type"};
    for (int column = 0; column < 6; ++column) {
        list.InsertColumn(column, headings[column], LVCFMT_LEFT, 80);
    }
}

// Destroying the host destroys its children too, the list and the progress bar. It must happen on
// the thread that created the host, as DestroyWindow refuses another thread's window.
QueueListHost::~QueueListHost() {
    DestroyWindow(m_host);
}

LRESULT CALLBACK QueueListHost::HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Null until WM_NCCREATE has stored the pointer.
    auto* self = reinterpret_cast<QueueListHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NOTIFY && self != nullptr &&
        reinterpret_cast<NMHDR*>(lParam)->code == static_cast<UINT>(LVN_GETDISPINFOW)) {
        QueueView view = self->View();
        AnswerQueueRowText(view, reinterpret_cast<NMLVDISPINFOW*>(lParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace testing_support
