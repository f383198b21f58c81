// Looks at the program's main window from another process and checks its layout at the
// system's DPI: every control inside the client area, no two overlapping, the list's columns
// at their widths scaled from 96 DPI. Prints the layout; exits 0 when it holds, 1 otherwise.
//
//   layout_probe DPI    the DPI the system is expected to have
//   layout_probe close  posts WM_CLOSE to the main window
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "framework/win32.h"
#include "res/resource.h"

namespace {

// Windows of the test programs that run meanwhile look the same: the program is told by its
// file name.
bool OfTheProgram(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    const HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    if (handle == nullptr) {
        return false;
    }
    wchar_t image[MAX_PATH] = L"";
    DWORD length = MAX_PATH;
    const bool named = QueryFullProcessImageNameW(handle, 0, image, &length) != FALSE;
    CloseHandle(handle);
    const wchar_t* slash = wcsrchr(image, L'\\');
    return named && _wcsicmp(slash != nullptr ? slash + 1 : image, L"aogame.exe") == 0;
}

BOOL CALLBACK Look(HWND window, LPARAM found) {
    char windowClass[16] = "";
    GetClassNameA(window, windowClass, sizeof windowClass);
    if (strcmp(windowClass, "#32770") == 0 && GetWindow(window, GW_OWNER) == nullptr &&
        GetDlgItem(window, IDC_QUEUE_LIST) != nullptr && IsWindowVisible(window) &&
        OfTheProgram(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

HWND MainWindow() {
    HWND found = nullptr;
    // The window may still be on its way up: up to a minute, which only a hang uses.
    for (int attempt = 0; attempt < 600 && found == nullptr; ++attempt) {
        EnumWindows(Look, reinterpret_cast<LPARAM>(&found));
        if (found == nullptr) {
            Sleep(100);
        }
    }
    return found;
}

bool Overlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: layout_probe DPI|close\n");
        return 2;
    }
    SetProcessDPIAware(); // the window's own pixels, as the program sees them
    const HWND window = MainWindow();
    if (window == nullptr) {
        printf("no main window\n");
        return 1;
    }
    if (strcmp(argv[1], "close") == 0) {
        return PostMessageA(window, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    const int expected = atoi(argv[1]);
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    bool holds = true;
    if (dpi != expected) {
        printf("FAIL: the system's DPI is %d, not %d\n", dpi, expected);
        holds = false;
    }
    RECT client;
    GetClientRect(window, &client);
    printf("client %ld x %ld at %d DPI\n", client.right, client.bottom, dpi);

    struct Control {
        int id;
        RECT rect;
    };
    std::vector<Control> controls;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        RECT rect;
        GetWindowRect(child, &rect);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
        const int id = GetDlgCtrlID(child);
        printf("control %d: %ld,%ld %ld x %ld\n", id, rect.left, rect.top, rect.right - rect.left,
               rect.bottom - rect.top);
        if (rect.left < 0 || rect.top < 0 || rect.right > client.right ||
            rect.bottom > client.bottom) {
            printf("FAIL: control %d lies outside the client area\n", id);
            holds = false;
        }
        for (const Control& other : controls) {
            if (Overlap(rect, other.rect)) {
                printf("FAIL: controls %d and %d overlap\n", id, other.id);
                holds = false;
            }
        }
        controls.push_back({id, rect});
    }
    if (controls.size() != 7) {
        printf("FAIL: %zu controls, not 7\n", controls.size());
        holds = false;
    }

    const int widths[] = {100, 50, 50, 30, 100, 60}; // at 96 DPI
    const HWND list = GetDlgItem(window, IDC_QUEUE_LIST);
    for (int column = 0; column < 6; ++column) {
        const int width = static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, column, 0));
        const int scaled = MulDiv(widths[column], dpi, 96);
        printf("column %d: %d\n", column, width);
        if (width != scaled) {
            printf("FAIL: column %d is %d pixels wide, not %d\n", column, width, scaled);
            holds = false;
        }
    }
    return holds ? 0 : 1;
}
