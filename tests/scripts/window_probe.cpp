// Looks at the program's main window from another process of the same Wine server, as the
// script tests need it: whether it answers, and its close.
//
//   window_probe answers   the main window handles a message within 10 s; prints its rows
//   window_probe close     posts WM_CLOSE to it, as its close box does
#include <cstdio>
#include <cstring>

#include "framework/win32.h"
#include "res/resource.h"

namespace {

// The program's main window: a top-level dialog with the queue's list and no owner.
BOOL CALLBACK Look(HWND window, LPARAM found) {
    char windowClass[16] = "";
    GetClassNameA(window, windowClass, sizeof windowClass);
    if (strcmp(windowClass, "#32770") == 0 && GetWindow(window, GW_OWNER) == nullptr &&
        GetDlgItem(window, IDC_QUEUE_LIST) != nullptr) {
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

} // namespace

int main(int argc, char** argv) {
    const char* command = argc > 1 ? argv[1] : "";
    const HWND main = MainWindow();
    if (main == nullptr) {
        printf("no main window\n");
        return 1;
    }
    if (strcmp(command, "answers") == 0) {
        DWORD_PTR rows = 0;
        if (!SendMessageTimeoutA(GetDlgItem(main, IDC_QUEUE_LIST), LVM_GETITEMCOUNT, 0, 0,
                                 SMTO_ABORTIFHUNG, 10000, &rows)) {
            printf("the main window does not answer\n");
            return 1;
        }
        printf("answers, %lu rows\n", static_cast<unsigned long>(rows));
        return 0;
    }
    if (strcmp(command, "close") == 0) {
        return PostMessageA(main, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    fprintf(stderr, "usage: window_probe answers | close\n");
    return 2;
}
