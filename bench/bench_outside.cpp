// The real program measured from outside: bench_outside.sh makes an "init.dat", then this
// probe starts the built aogame.exe on it, unmodified, and watches it through its windows
// only, the way a user's stop watch would. Each command prints "key value" lines that the
// script reads:
//
//   bench_outside make N FILE        writes a state file of N items (bench_million's fixture)
//   bench_outside read FILE          a plain sequential read of the file, timed once warm
//   bench_outside write N FILE       a plain write-and-flush of the same bytes, left in place
//   bench_outside run EXE FOLDER N   starts EXE with FOLDER as its current folder, waits until
//                                    its list view shows N rows, then, on a line "close" on
//                                    the standard input, closes its window and waits for the
//                                    process to end and "init.dat" to be replaced
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/state_file_fixture.h"
#include "framework/scoped_handles.h"
#include "res/resource.h"
#include "state/state_file.h"

namespace {

// How often the windows are looked at: the resolution of the load's figure.
constexpr DWORD kPollMs = 10;
// A hang ends the benchmark, not CI.
constexpr double kPatienceMs = 900000;
// Rows that stay as they are for this long once the window is shown are all it will show.
constexpr double kSettledMs = 10000;

void Say(const char* key, const std::string& value) {
    printf("%s %s\n", key, value.c_str());
    fflush(stdout);
}

void SayMs(const char* key, double ms) {
    char text[32];
    snprintf(text, sizeof text, "%.1f", ms);
    Say(key, text);
}

// The file's identity: a replacement by rename gives the name another one.
bool FileIdentity(const std::string& path, ULONGLONG& identity) {
    const FileHandle file(CreateFileA(path.c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file.Valid() || !GetFileInformationByHandle(file.Get(), &information)) {
        return false;
    }
    identity = (static_cast<ULONGLONG>(information.nFileIndexHigh) << 32) |
               information.nFileIndexLow;
    return true;
}

// The program's top-level dialogs: its main window (the one that holds the queue's list
// view) and any other, which can only be a message box.
struct Windows {
    DWORD process = 0;
    HWND main = nullptr;
    std::vector<HWND> boxes;
};

BOOL CALLBACK Look(HWND window, LPARAM parameter) {
    auto* windows = reinterpret_cast<Windows*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char windowClass[16] = "";
    GetClassNameA(window, windowClass, sizeof windowClass);
    if (process != windows->process || strcmp(windowClass, "#32770") != 0) {
        return TRUE;
    }
    if (GetDlgItem(window, IDC_QUEUE_LIST) != nullptr && GetWindow(window, GW_OWNER) == nullptr) {
        windows->main = window;  // shown only once its set-up, and so the load, has ended
    } else if (IsWindowVisible(window)) {
        windows->boxes.push_back(window);
    }
    return TRUE;
}

// The program's windows now; every message box among them not answered before is reported,
// answered and kept in `answered` (an answered box may take a moment to go).
Windows LookAt(DWORD process, std::vector<HWND>& answered) {
    Windows windows;
    windows.process = process;
    EnumWindows(Look, reinterpret_cast<LPARAM>(&windows));
    for (HWND box : windows.boxes) {
        if (std::find(answered.begin(), answered.end(), box) == answered.end()) {
            bench::ReportAndAnswerBox(box);
            answered.push_back(box);
        }
    }
    return windows;
}

// The rows of the list view in another process's window; -1 when it does not answer.
int RowCount(HWND main) {
    DWORD_PTR rows = 0;
    if (!SendMessageTimeoutA(GetDlgItem(main, IDC_QUEUE_LIST), LVM_GETITEMCOUNT, 0, 0,
                             SMTO_NORMAL, 1000, &rows)) {
        return -1;
    }
    return static_cast<int>(rows);
}

bool Ended(HANDLE process, DWORD waitMs) {
    return WaitForSingleObject(process, waitMs) == WAIT_OBJECT_0;
}

int Run(const std::string& exe, const std::string& folder, int count) {
    const std::string stateFile = folder + "\\" + kStateFileName;
    ULONGLONG before = 0;
    if (!FileIdentity(stateFile, before)) {
        Say("failed", "no " + stateFile);
        return 1;
    }
    // The program's own output goes nowhere: our standard output is the script's pipe.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const FileHandle nul(CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                                     0, nullptr));
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nul.Get();
    PROCESS_INFORMATION started{};
    std::string commandLine = "\"" + exe + "\"";

    std::vector<HWND> boxes;
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    if (!CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        folder.c_str(), &startup, &started)) {
        Say("failed", "cannot start " + exe + ": error " + std::to_string(GetLastError()));
        return 1;
    }
    const ThreadHandle thread(started.hThread);
    const ScopedHandle<KernelHandleTraits> process(started.hProcess);

    // Until the main window is shown with every row: the load runs in its set-up, between
    // the window's creation and its showing, so the window appears with the rows it loaded.
    LARGE_INTEGER created{};
    LARGE_INTEGER loaded;
    HWND main = nullptr;
    int rows = -1;
    int lastRows = -1;
    LARGE_INTEGER lastChange = start;
    for (;;) {
        const Windows windows = LookAt(started.dwProcessId, boxes);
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
        // All in; or a shown window whose rows stand still: the load has ended short.
        if (rows >= count || (rows >= 0 && bench::Milliseconds(lastChange, loaded) > kSettledMs)) {
            break;
        }
        if (Ended(process.Get(), 0) || bench::Milliseconds(start, loaded) > kPatienceMs) {
            Say("failed", "the program ended or hung with " + std::to_string(rows) + " rows");
            TerminateProcess(process.Get(), 1);
            return 1;
        }
        Sleep(kPollMs);
    }
    SayMs("window-ms", bench::Milliseconds(start, created));
    SayMs("loaded-ms", bench::Milliseconds(start, loaded));
    Say("rows", std::to_string(rows));
    Say("load-boxes", std::to_string(boxes.size()));
    Say("ready", "close");

    char line[64] = "";
    if (fgets(line, sizeof line, stdin) == nullptr || strncmp(line, "close", 5) != 0) {
        TerminateProcess(process.Get(), 1);
        Say("failed", "no close asked");
        return 1;
    }
    const size_t loadBoxes = boxes.size();
    LARGE_INTEGER closing;
    QueryPerformanceCounter(&closing);
    PostMessageA(main, WM_CLOSE, 0, 0);  // the close box's message
    LARGE_INTEGER ended;
    LARGE_INTEGER firstCloseBox{};
    for (;;) {
        // The wait ends the moment the process does; the look between waits finds boxes.
        const bool done = Ended(process.Get(), kPollMs);
        QueryPerformanceCounter(&ended);
        if (done) {
            break;
        }
        LookAt(started.dwProcessId, boxes);
        if (boxes.size() > loadBoxes && firstCloseBox.QuadPart == 0) {
            firstCloseBox = ended;
        }
        // A box in the close is a failed save: what the user answers then is not measured.
        const bool givenUp =
            firstCloseBox.QuadPart != 0 && bench::Milliseconds(firstCloseBox, ended) > kSettledMs;
        if (givenUp || bench::Milliseconds(closing, ended) > kPatienceMs) {
            Say("failed", "the program did not end after its window was closed");
            TerminateProcess(process.Get(), 1);
            return 1;
        }
    }
    ULONGLONG after = 0;
    const bool replaced = FileIdentity(stateFile, after) && after != before &&
                          GetFileAttributesA((stateFile + ".tmp").c_str()) ==
                              INVALID_FILE_ATTRIBUTES;
    DWORD exitCode = 0;
    GetExitCodeProcess(process.Get(), &exitCode);
    SayMs("closed-ms", bench::Milliseconds(closing, ended));
    Say("replaced", replaced ? "yes" : "no");
    Say("exit-code", std::to_string(exitCode));
    Say("close-boxes", std::to_string(boxes.size() - loadBoxes));
    return rows == count && boxes.empty() && replaced ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "make" && argc > 3) {
        return bench::WriteFixture(argv[3], atoi(argv[2])) ? 0 : 1;
    }
    if (command == "read" && argc > 2) {
        // A ReadFile loop under Wine: the program's load reads through the same layer.
        bench::PlainRead(argv[2]);  // from the cache, as the program will find it
        uint64_t bytes = 0;
        SayMs("read-ms", bench::TimeMs([&] { bytes = bench::PlainRead(argv[2]); }));
        Say("read-bytes", std::to_string(bytes));
        return bytes > 0 ? 0 : 1;
    }
    if (command == "write" && argc > 3) {
        // WriteFile and FlushFileBuffers under Wine: the program's save writes the same way.
        // Kept until the save is done, so its removal does not run under the save.
        const double ms = bench::PlainWriteMs(argv[3], atoi(argv[2]), true);
        SayMs("write-ms", ms);
        return ms >= 0 ? 0 : 1;
    }
    if (command == "run" && argc > 4) {
        return Run(argv[2], argv[3], atoi(argv[4]));
    }
    fprintf(stderr, "usage: bench_outside make N FILE | read FILE | write N FILE | "
                    "run EXE FOLDER N\n");
    return 2;
}
