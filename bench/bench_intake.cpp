// Intake benchmark: drops one folder of 100,000 files in 1,000 sub-folders onto a real main
// window and prints how long the rows take to come in, beside a bare find-first/find-next
// walk of the same tree; the longest gaps between handled timer ticks during the drop; how
// often the list and the window repainted meanwhile; and the memory per queued item.
//
//   bench_intake [ROOT]   ROOT holds the tree (bench_intake.sh makes it quickly on the Linux
//                         side); without it the tree is made here in a temporary folder.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/win32.h"

#include <psapi.h>
#include <shlobj.h>

#include "res/resource.h"
#include "ui/transfer_dlg.h"

namespace {

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;
constexpr UINT kStartMessage = WM_APP + 70;
constexpr UINT_PTR kOwnTimer = 77;
constexpr UINT kOwnTimerMs = 100;

double Seconds() {
    static LARGE_INTEGER frequency{};
    if (frequency.QuadPart == 0) {
        QueryPerformanceFrequency(&frequency);
    }
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Memory {
    double peakWorkingSet;
    double pagefile;
};

Memory MemoryNow() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return {static_cast<double>(counters.PeakWorkingSetSize),
            static_cast<double>(counters.PagefileUsage)};
}

void MakeTree(const std::string& root) {
    CreateDirectoryA(root.c_str(), nullptr);
    for (int folder = 0; folder < kFolders; ++folder) {
        char path[MAX_PATH];
        snprintf(path, sizeof path, "%s\\d%04d", root.c_str(), folder);
        CreateDirectoryA(path, nullptr);
        for (int file = 0; file < kFilesPerFolder; ++file) {
            char name[MAX_PATH];
            snprintf(name, sizeof name, "%s\\f%03d.dat", path, file);
            const HANDLE handle =
                CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            CloseHandle(handle);
        }
    }
}

int BareWalk(const std::string& folder) {
    int files = 0;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "\\*.*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return 0;
    }
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0) {
                files += BareWalk(folder + "\\" + found.cFileName);
            }
        } else {
            ++files;
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return files;
}

HDROP MakeDrop(const std::string& path) {
    const HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + path.size() + 2);
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), path.c_str(), path.size() + 1);
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

// Counts the list view's paints.
WNDPROC g_listProc = nullptr;
int g_listPaints = 0;
LRESULT CALLBACK CountingListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        ++g_listPaints;
    }
    return CallWindowProcA(g_listProc, window, message, wParam, lParam);
}

// The main window with a stopwatch around its drop handler and its timer.
class BenchDlg : public CTransferDlg {
public:
    explicit BenchDlg(std::string root) : m_root(std::move(root)) {}

    double dropSeconds = 0;
    int rows = 0;
    double longestProgramTickGap = 0;
    double longestOwnTickGap = 0;
    int programTicksDuringDrop = 0;
    int listPaintsDuringDrop = 0;
    int windowPaintsDuringDrop = 0;
    Memory before{};
    Memory after{};
    std::string rowsPerSecond;  // rows in at each whole second of the drop

protected:
    BOOL OnInitDialog() override {
        CTransferDlg::OnInitDialog();
        if (Header_GetItemCount(ListView_GetHeader(m_list.m_hWnd)) == 0) {
            // The window's own set-up does not insert its columns yet.
            const char* const headers[] = {"ファイル名", "サイズ", "転送サイズ",
                                           "％",         "転送先", "タイプ"};
            for (int column = 0; column < 6; ++column) {
                m_list.InsertColumn(column, headers[column], LVCFMT_LEFT, 60);
            }
        }
        g_listProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
            m_list.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingListProc)));
        SetDlgItemText(IDC_DESTINATION, "C:\\bench-destination");
        CheckDlgButton(m_hWnd, IDC_COPY, BST_CHECKED);
        ::SetTimer(m_hWnd, kOwnTimer, kOwnTimerMs, nullptr);
        PostMessage(kStartMessage);
        return TRUE;
    }

    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (message == kStartMessage) {
            Sleep(200); // let the window settle before the empty-window figure
            before = MemoryNow();
            PostMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(m_root)));
            return true;
        }
        if (message == WM_DROPFILES) {
            const int paintsBefore = g_listPaints;
            m_dropping = true;
            m_lastProgramTick = m_lastOwnTick = Seconds();
            const double start = m_dropStart = m_lastProgramTick;
            CTransferDlg::OnWndMsg(message, wParam, lParam, result);
            dropSeconds = Seconds() - start;
            m_dropping = false;
            rows = m_list.GetItemCount();
            listPaintsDuringDrop = g_listPaints - paintsBefore;
            after = MemoryNow();
            EndDialog(IDCANCEL); // without the save: this bench is about intake
            return true;
        }
        if (message == WM_TIMER && m_dropping) {
            const double now = Seconds();
            if (wParam == kOwnTimer) {
                longestOwnTickGap = std::max(longestOwnTickGap, now - m_lastOwnTick);
                m_lastOwnTick = now;
                if (now - m_dropStart >= m_nextSecond) {
                    char rowsNow[16];
                    snprintf(rowsNow, sizeof rowsNow, " %d", m_items.Count());
                    rowsPerSecond += rowsNow;
                    m_nextSecond += 1;
                }
                // The window must keep repainting during the walk: a corner away from the list.
                RECT corner{0, 0, 8, 8};
                ::InvalidateRect(m_hWnd, &corner, FALSE);
                return true;
            }
            longestProgramTickGap = std::max(longestProgramTickGap, now - m_lastProgramTick);
            m_lastProgramTick = now;
            ++programTicksDuringDrop;
        }
        if (message == WM_TIMER && wParam == kOwnTimer) {
            return true;
        }
        if (message == WM_PAINT && m_dropping) {
            ++windowPaintsDuringDrop;
        }
        return CTransferDlg::OnWndMsg(message, wParam, lParam, result);
    }

private:
    std::string m_root;
    bool m_dropping = false;
    double m_lastProgramTick = 0;
    double m_lastOwnTick = 0;
    double m_dropStart = 0;
    double m_nextSecond = 1;
};

} // namespace

int main(int argc, char** argv) {
    InitCommonControls();
    char temp[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    char work[MAX_PATH];
    snprintf(work, sizeof work, "%saogame-bench-intake-%lu", temp, GetCurrentProcessId());
    CreateDirectoryA(work, nullptr);
    SetCurrentDirectoryA(work); // the window's state file goes here, not beside the user's

    std::string root = argc > 1 ? argv[1] : std::string(work) + "\\tree";
    if (argc <= 1) {
        printf("making %d files in %d folders under %s (slow under Wine)...\n",
               kFolders * kFilesPerFolder, kFolders, root.c_str());
        fflush(stdout);
        MakeTree(root);
    }

    BareWalk(root); // both timings below find the tree in the cache
    const double walkStart = Seconds();
    const int files = BareWalk(root);
    const double walkSeconds = Seconds() - walkStart;

    BenchDlg dialog(root);
    dialog.DoModal();

    const double perItem = dialog.rows > 0 ? 1.0 / dialog.rows : 0;
    printf("drop of %d files in %d folders (%s)\n", files, kFolders, root.c_str());
    printf("  rows in after a drop of        %8.3f s   (%d rows; target: 10 s)\n",
           dialog.dropSeconds, dialog.rows);
    printf("  rows in after each second     %s\n", dialog.rowsPerSecond.c_str());
    printf("  bare FindFirst/FindNext walk   %8.3f s\n", walkSeconds);
    printf(
        "  longest gap, program's 1 s timer %6.3f s   (%d ticks during the drop; target: 1.5 s)\n",
        dialog.longestProgramTickGap, dialog.programTicksDuringDrop);
    printf("  longest gap, own %u ms timer    %6.3f s\n", kOwnTimerMs, dialog.longestOwnTickGap);
    printf("  list view paints during drop   %8d\n", dialog.listPaintsDuringDrop);
    printf("  window paints during drop      %8d   (a corner invalidated every %u ms)\n",
           dialog.windowPaintsDuringDrop, kOwnTimerMs);
    printf("  peak working set   empty %8.1f MB   queued %8.1f MB   per item %6.0f bytes (target: "
           "2662)\n",
           dialog.before.peakWorkingSet / 1048576, dialog.after.peakWorkingSet / 1048576,
           (dialog.after.peakWorkingSet - dialog.before.peakWorkingSet) * perItem);
    printf("  pagefile usage     empty %8.1f MB   queued %8.1f MB   per item %6.0f bytes\n",
           dialog.before.pagefile / 1048576, dialog.after.pagefile / 1048576,
           (dialog.after.pagefile - dialog.before.pagefile) * perItem);
    fflush(stdout);

    SetCurrentDirectoryA(temp);
    DeleteFileA((std::string(work) + "\\init.dat").c_str());
    if (argc <= 1) {
        printf("(the tree stays in %s for the next run; remove it by hand)\n", root.c_str());
    }
    RemoveDirectoryA(work);
    return 0;
}
