// The state file with a huge queue: saves 100,000 unfinished items to "init.dat" and loads
// them back into a real list view (a visible window on this thread). Prints the time of each,
// over a few rounds, and the file's size.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "state/state_file.h"

namespace {

constexpr int kItems = 100000;
constexpr int kRounds = 3;

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 /
           static_cast<double>(frequency.QuadPart);
}

template <typename F> double Time(F&& work) {
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceCounter(&start);
    work();
    QueryPerformanceCounter(&end);
    return Milliseconds(start, end);
}

// The list view and progress bar of the main window, in a visible host window of this thread
// that answers the owner-data list view's text requests as the main window does.
class QueueWindows {
public:
    QueueWindows() {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = HostProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "BenchQueueHost";
        RegisterClassA(&windowClass);
        m_host = CreateWindowExA(0, "BenchQueueHost", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 840, 640, nullptr, nullptr, GetModuleHandleA(nullptr), this);
        m_list.m_hWnd = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA,
                                        0, 0, 800, 600, m_host, nullptr, nullptr, nullptr);
        m_progress.m_hWnd = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | PBS_VERTICAL, 800, 0, 20,
                                            300, m_host, nullptr, nullptr, nullptr);
        const char* const headings[] = {"name", "size", "done", "%", "destination", "type"};
        for (int column = 0; column < 6; ++column) {
            m_list.InsertColumn(column, headings[column], LVCFMT_LEFT, 100);
        }
        Pump();
    }
    ~QueueWindows() { DestroyWindow(m_host); }
    QueueWindows(const QueueWindows&) = delete;
    QueueWindows& operator=(const QueueWindows&) = delete;

    QueueView View() { return QueueView{m_items, m_list, m_progress}; }
    int Rows() const { return m_list.GetItemCount(); }

    // Lets the window paint what it holds.
    static void Pump() {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }

private:
    static LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
            SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<QueueWindows*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (message == WM_NOTIFY && self != nullptr &&
            reinterpret_cast<NMHDR*>(lParam)->code == static_cast<UINT>(LVN_GETDISPINFOA)) {
            QueueView view = self->View();
            AnswerQueueRowText(view, reinterpret_cast<NMLVDISPINFOA*>(lParam));
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    HWND m_host = nullptr;
    TransferList m_items;
    CListCtrl m_list;
    CProgressCtrl m_progress;
};

class ScratchFolder {
public:
    ScratchFolder() {
        char base[MAX_PATH] = "";
        GetTempPathA(sizeof base, base);
        GetCurrentDirectoryA(sizeof m_previous, m_previous);
        m_path = std::string(base) + "aogame-bench-state-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(m_path.c_str(), nullptr);
        SetCurrentDirectoryA(m_path.c_str());
    }
    ~ScratchFolder() {
        SetCurrentDirectoryA(m_previous);
        DeleteFileA((m_path + "\\" + kStateFileName).c_str());
        RemoveDirectoryA(m_path.c_str());
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    char m_previous[MAX_PATH] = "";
    std::string m_path;
};

void Fill(TransferList& items) {
    for (int i = 0; i < kItems; ++i) {
        TransferItem item{};
        snprintf(item.source, sizeof item.source, "C:\\photos\\d%04d\\f%03d.jpg", i / 100, i % 100);
        snprintf(item.name, sizeof item.name, "photos\\d%04d\\f%03d.jpg", i / 100, i % 100);
        snprintf(item.destination, sizeof item.destination, "E:\\backup");
        item.size = 1000000 + i;
        item.transferred = i % 3 == 0 ? 500000 : 0;
        item.mode = kModeCopy;
        items.Append(item);
    }
}

// The list view's own share: the same rows and texts put straight into the control, redraw
// paused as the load does, with no file and no queue.
struct Figures {
    std::vector<double> times;
    void Print(const char* what, const char* target) {
        std::sort(times.begin(), times.end());
        printf("%s, %d items: median %.0f ms, min %.0f ms, max %.0f ms over %d rounds%s\n", what,
               kItems, times[times.size() / 2], times.front(), times.back(),
               static_cast<int>(times.size()), target);
    }
};

} // namespace

int main() {
    InitCommonControls();
    ScratchFolder folder;
    TransferList items;
    Fill(items);

    Figures save;
    Figures load;
    for (int round = 0; round < kRounds; ++round) {
        StateHeader header{};
        // Every round after the first replaces the file the previous round wrote.
        save.times.push_back(Time([&] { SaveState(header, "E:\\backup", items); }));

        QueueWindows windows;
        StateHeader loadedHeader{};
        CString destination;
        load.times.push_back(Time([&] {
            CFile file;
            QueueView view = windows.View();
            LoadState(file, loadedHeader, destination, view);
        }));
        if (windows.Rows() != kItems) {
            printf("load: %d rows instead of %d\n", windows.Rows(), kItems);
            return 1;
        }
        QueueWindows::Pump();
    }

    CFileStatus status;
    CFile::GetStatus(kStateFileName, status);
    printf("state file: %llu bytes\n", static_cast<unsigned long long>(status.m_size));
    save.Print("save (written, flushed and put in place)", " (target under 2000 ms)");
    load.Print("load into a visible list view", " (target under 2000 ms)");
    fflush(stdout);
    return 0;
}
