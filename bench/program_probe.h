// Watching the built aogame.exe from outside, as a user's stop watch would: its start with a
// current folder of its own, its windows (the main window, message boxes), its list's rows.
// Shared by the probes of bench_outside and bench_copy_run, which print "key value" lines
// for their scripts.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "framework/scoped_handles.h"
#include "res/resource.h"

namespace bench {

// How often the windows are looked at: the resolution of the figures.
inline constexpr DWORD kPollMs = 10;
// A hang ends the benchmark, not CI.
inline constexpr double kPatienceMs = 900000;
// Rows that stay as they are for this long once the window is shown are all it will show.
inline constexpr double kSettledMs = 10000;

inline void Say(const char* key, const std::string& value) {
    printf("%s %s\n", key, value.c_str());
    fflush(stdout);
}

inline void SayMs(const char* key, double ms) {
    char text[32];
    snprintf(text, sizeof text, "%.1f", ms);
    Say(key, text);
}

// The program's top-level dialogs: its main window (the one that holds the queue's list
// view) and any other, which can only be a message box.
struct ProgramWindows {
    DWORD process = 0;
    HWND main = nullptr;
    std::vector<HWND> boxes;
};

inline BOOL CALLBACK LookAtWindow(HWND window, LPARAM parameter) {
    auto* windows = reinterpret_cast<ProgramWindows*>(parameter);
    if (!IsDialogOf(window, windows->process)) {
        return TRUE;
    }
    if (GetDlgItem(window, IDC_QUEUE_LIST) != nullptr && GetWindow(window, GW_OWNER) == nullptr) {
        windows->main = window; // shown only once its set-up, and so the load, has ended
    } else if (IsWindowVisible(window)) {
        windows->boxes.push_back(window);
    }
    return TRUE;
}

// The program's windows now; every message box among them not answered before is reported,
// answered and kept in `answered` (an answered box may take a moment to go).
inline ProgramWindows LookAt(DWORD process, std::vector<HWND>& answered) {
    ProgramWindows windows;
    windows.process = process;
    EnumWindows(LookAtWindow, reinterpret_cast<LPARAM>(&windows));
    for (HWND box : windows.boxes) {
        if (std::find(answered.begin(), answered.end(), box) == answered.end()) {
            ReportAndAnswerBox(box);
            answered.push_back(box);
        }
    }
    return windows;
}

// The rows of the list view in another process's window; -1 when it does not answer.
inline int RowCount(HWND main) {
    DWORD_PTR rows = 0;
    if (!SendMessageTimeoutA(GetDlgItem(main, IDC_QUEUE_LIST), LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL,
                             1000, &rows)) {
        return -1;
    }
    return static_cast<int>(rows);
}

inline bool Ended(HANDLE process, DWORD waitMs) {
    return WaitForSingleObject(process, waitMs) == WAIT_OBJECT_0;
}

// Starts `exe` with `folder` as its current folder, its own output going nowhere (ours is
// the script's pipe); false, said as "failed", when it cannot.
inline bool StartProgram(const std::string& exe, const std::string& folder,
                         PROCESS_INFORMATION& started) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const FileHandle nul(CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                                     0, nullptr));
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nul.Get();
    std::string commandLine = "\"" + exe + "\"";
    if (!CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        folder.c_str(), &startup, &started)) {
        Say("failed", "cannot start " + exe + ": error " + std::to_string(GetLastError()));
        return false;
    }
    return true;
}

// Until the main window is shown with `count` rows, or its rows stand still: the load runs in
// its set-up, between the window's creation and its showing. `created` and `loaded` are when
// the window was first seen and when its rows were counted last; null when the program ended
// or hung first (said as "failed").
inline HWND WaitForRows(const PROCESS_INFORMATION& started, int count, LARGE_INTEGER start,
                        std::vector<HWND>& boxes, LARGE_INTEGER& created, LARGE_INTEGER& loaded,
                        int& rows) {
    HWND main = nullptr;
    rows = -1;
    int lastRows = -1;
    LARGE_INTEGER lastChange = start;
    for (;;) {
        const ProgramWindows windows = LookAt(started.dwProcessId, boxes);
        QueryPerformanceCounter(&loaded);
        if (windows.main != nullptr && main == nullptr) {
            created = loaded;
        }
        main = windows.main;
        // A window in its set-up would not answer: its thread is busy loading.
        if (main != nullptr && IsWindowVisible(main)) {
            rows = RowCount(main);
            QueryPerformanceCounter(&loaded);
        }
        if (rows != lastRows) {
            lastRows = rows;
            lastChange = loaded;
        }
        if (rows >= count || (rows >= 0 && Milliseconds(lastChange, loaded) > kSettledMs)) {
            return main;
        }
        if (Ended(started.hProcess, 0) || Milliseconds(start, loaded) > kPatienceMs) {
            Say("failed", "the program ended or hung with " + std::to_string(rows) + " rows");
            TerminateProcess(started.hProcess, 1);
            return nullptr;
        }
        Sleep(kPollMs);
    }
}

// The program as started by StartAndLoad: its process, its main window once shown with its
// rows, and when that happened.
struct WatchedProgram {
    PROCESS_INFORMATION started{};
    ThreadHandle thread;
    ScopedHandle<KernelHandleTraits> process;
    LARGE_INTEGER start{};
    LARGE_INTEGER created{};
    LARGE_INTEGER loaded{};
    int rows = -1;
    HWND main = nullptr;
};

// Starts `exe` in `folder` and waits until its main window shows `count` rows (or its rows
// stand still); false when it did not start or ended or hung first.
inline bool StartAndLoad(const std::string& exe, const std::string& folder, int count,
                         std::vector<HWND>& boxes, WatchedProgram& program) {
    QueryPerformanceCounter(&program.start);
    if (!StartProgram(exe, folder, program.started)) {
        return false;
    }
    program.thread.Reset(program.started.hThread);
    program.process.Reset(program.started.hProcess);
    program.main = WaitForRows(program.started, count, program.start, boxes, program.created,
                               program.loaded, program.rows);
    return program.main != nullptr;
}

// Closes the main window as its close box does and waits for the process to end; false
// (said as "failed") when it does not, or when a box in the close (a failed save) stays
// unanswered by the program's own end. Boxes seen meanwhile are added to `boxes`.
inline bool CloseAndWait(HWND main, const PROCESS_INFORMATION& started, std::vector<HWND>& boxes,
                         LARGE_INTEGER& closing, LARGE_INTEGER& ended) {
    const size_t boxesBefore = boxes.size();
    QueryPerformanceCounter(&closing);
    PostMessageA(main, WM_CLOSE, 0, 0);
    LARGE_INTEGER firstCloseBox{};
    for (;;) {
        // The wait ends the moment the process does; the look between waits finds boxes.
        const bool done = Ended(started.hProcess, kPollMs);
        QueryPerformanceCounter(&ended);
        if (done) {
            return true;
        }
        LookAt(started.dwProcessId, boxes);
        if (boxes.size() > boxesBefore && firstCloseBox.QuadPart == 0) {
            firstCloseBox = ended;
        }
        // What the user answers to a box in the close is not measured.
        const bool givenUp =
            firstCloseBox.QuadPart != 0 && Milliseconds(firstCloseBox, ended) > kSettledMs;
        if (givenUp || Milliseconds(closing, ended) > kPatienceMs) {
            Say("failed", "the program did not end after its window was closed");
            TerminateProcess(started.hProcess, 1);
            return false;
        }
    }
}

} // namespace bench
