// A queue shown the way the main window shows it, in windows of the calling thread: a host
// window that answers the owner-data list view's text requests, the list view with the six
// columns, and a progress bar.
#pragma once

#include "view/queue_view.h"

namespace testing_support {

class QueueListHost {
public:
    // A visible host paints its rows, as the main window does.
    explicit QueueListHost(bool visible = false);
    ~QueueListHost();
    QueueListHost(const QueueListHost&) = delete;
    QueueListHost& operator=(const QueueListHost&) = delete;

    QueueView View() { return QueueView{items, list, progress}; }

    TransferList items;
    CListCtrl list;
    CProgressCtrl progress;

private:
    static LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND m_host = nullptr;
};

} // namespace testing_support
