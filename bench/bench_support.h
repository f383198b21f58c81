// What the benchmarks share: clocks, memory figures, a scratch current folder for the state
// file, and a watcher that answers message boxes. The bare walk of a tree and drop handles
// are the tests' own (tests/support).
#pragma once

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "framework/win32.h"

#include <psapi.h>

namespace bench {

inline double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 /
           static_cast<double>(frequency.QuadPart);
}

template <typename F> double TimeMs(F&& work) {
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceCounter(&start);
    work();
    QueryPerformanceCounter(&end);
    return Milliseconds(start, end);
}

inline double Seconds() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Memory {
    double peakWorkingSet;
    double pagefile;
};

inline Memory MemoryNow() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return {static_cast<double>(counters.PeakWorkingSetSize),
            static_cast<double>(counters.PagefileUsage)};
}

// Peak working set and pagefile use per item between an empty and a filled queue.
inline void PrintMemoryPerItem(const Memory& empty, const Memory& queued, int items,
                               const char* target) {
    const double perItem = items > 0 ? 1.0 / items : 0;
    printf("  peak working set   empty %8.1f MB   queued %8.1f MB   per item %6.0f bytes%s\n",
           empty.peakWorkingSet / 1048576, queued.peakWorkingSet / 1048576,
           (queued.peakWorkingSet - empty.peakWorkingSet) * perItem, target);
    printf("  pagefile usage     empty %8.1f MB   queued %8.1f MB   per item %6.0f bytes\n",
           empty.pagefile / 1048576, queued.pagefile / 1048576,
           (queued.pagefile - empty.pagefile) * perItem);
}

// A fresh current folder under the temp folder, so the benchmark's "init.dat" is its own;
// the previous folder comes back and the scratch one goes at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* tag) {
        char base[MAX_PATH] = "";
        GetTempPathA(sizeof base, base);
        GetCurrentDirectoryA(sizeof m_previous, m_previous);
        m_path = std::string(base) + tag + "-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(m_path.c_str(), nullptr);
        SetCurrentDirectoryA(m_path.c_str());
    }
    ~ScratchFolder() {
        SetCurrentDirectoryA(m_previous);
        Empty();
        RemoveDirectoryA(m_path.c_str());
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // Removes the state file a window saved here, so the next window starts empty.
    void Empty() const {
        for (const char* name : {"init.dat", "init.dat.tmp"}) {
            DeleteFileA((m_path + "\\" + name).c_str());
        }
    }

private:
    char m_previous[MAX_PATH] = "";
    std::string m_path;
};

// ANSI (code page 932) text as UTF-8, for the terminal the figures go to.
inline std::string Utf8(const char* ansi) {
    wchar_t wide[1024];
    const int length = MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, 1024);
    char utf8[3072] = "";
    if (length > 0) {
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, sizeof utf8, nullptr, nullptr);
    }
    return utf8;
}

// Prints a message box's caption and text, then presses its OK.
// True for a top-level dialog (a main window or a message box) of `process`.
inline bool IsDialogOf(HWND window, DWORD process) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char windowClass[16] = "";
    GetClassNameA(window, windowClass, sizeof windowClass);
    return owner == process && strcmp(windowClass, "#32770") == 0;
}

inline void ReportAndAnswerBox(HWND box) {
    char caption[256] = "";
    char text[1024] = "";
    GetWindowTextA(box, caption, sizeof caption);
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text); // a box's text control
    for (char* c = text; *c != '\0'; ++c) {
        if (*c == '\r' || *c == '\n') {
            *c = ' '; // one line: it goes out among figures read line by line
        }
    }
    printf("  !! message box \"%s\": %s\n", Utf8(caption).c_str(), Utf8(text).c_str());
    fflush(stdout);
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// Presses OK on every message box this process opens (a benchmark has no one to do it) and
// prints its text, so that an error such as running out of memory is reported and the
// benchmark goes on with its other figures.
class BoxWatcher {
public:
    BoxWatcher() : m_thread([this] { Watch(); }) {}
    ~BoxWatcher() {
        m_stop.store(true);
        m_thread.join();
    }
    BoxWatcher(const BoxWatcher&) = delete;
    BoxWatcher& operator=(const BoxWatcher&) = delete;

    int Boxes() const { return m_boxes.load(); }

private:
    struct Search {
        HWND found;
    };

    static BOOL CALLBACK Look(HWND window, LPARAM parameter) {
        auto* search = reinterpret_cast<Search*>(parameter);
        // Boxes have an owner; the benchmark's main window, also a dialog, has none.
        if (IsDialogOf(window, GetCurrentProcessId()) && IsWindowVisible(window) &&
            GetWindow(window, GW_OWNER) != nullptr) {
            search->found = window;
            return FALSE;
        }
        return TRUE;
    }

    void Watch() {
        while (!m_stop.load()) {
            Search search{nullptr};
            EnumWindows(Look, reinterpret_cast<LPARAM>(&search));
            if (search.found == nullptr) {
                Sleep(100);
                continue;
            }
            ReportAndAnswerBox(search.found);
            ++m_boxes;
            for (int i = 0; i < 100 && IsWindow(search.found) && IsWindowVisible(search.found);
                 ++i) {
                Sleep(50);
            }
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_boxes{0};
    std::thread m_thread;
};

} // namespace bench
