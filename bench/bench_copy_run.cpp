// A real folder of this system copied by the real program's run, watched from outside:
// bench_copy_run.sh compares every file afterwards and sets the time beside `cp -rL`.
//
//   bench_copy_run queue TREE DESTINATION FOLDER
//       writes FOLDER\init.dat with one unfinished copy item per file below TREE, named under
//       TREE's folder name and bound for DESTINATION, as a drop of TREE would queue them;
//       files that cannot be opened (links that lead nowhere, names outside the code page)
//       are left out and counted, as the drop's own walk would not take them either, and so
//       is a file whose target another queued file writes (a case twin), each named on a
//       "twin" line
//   bench_copy_run run EXE FOLDER N
//       starts EXE in FOLDER, waits until its list shows N rows, presses 「実行」 and waits for
//       the end box 「糸冬　了」, answering (and reporting) any other box; then closes it.
//       Besides the time to the end box (run-ms), which comes with the program's next
//       one-second refresh, it gives the time until the button read 「実行」 again (done-ms),
//       the worker's last step, when it saw the button read 「中止」 first
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/program_probe.h"
#include "state/state_file.h"
#include "tests/support/folder_walk.h"

namespace {

using bench::Say;
using bench::SayMs;

constexpr char kEndCaption[] = "糸冬　了";
constexpr char kExecuteText[] = "実行";
constexpr char kStopText[] = "中止";

bool Readable(const std::string& path) {
    const FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    return file.Valid();
}

int Queue(const std::string& tree, const std::string& destination, const std::string& folder) {
    TransferList items;
    int skipped = 0;
    int twins = 0;
    unsigned long long bytes = 0;
    const std::string base = tree.substr(tree.find_last_of('\\') + 1);
    testing_support::WalkTree(tree, [&](const std::string& inside, const WIN32_FIND_DATAA& found) {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            return true;
        }
        const std::string source = inside + "\\" + found.cFileName;
        const std::string name = base + source.substr(tree.size());
        TransferItem item{};
        if (strcmp(found.cFileName, "Thumbs.db") == 0) {
            return false;
        }
        if (source.size() >= sizeof item.source || name.size() >= sizeof item.name ||
            !Readable(source)) {
            ++skipped;
            return false;
        }
        memcpy(item.source, source.c_str(), source.size() + 1);
        memcpy(item.name, name.c_str(), name.size() + 1);
        snprintf(item.destination, sizeof item.destination, "%s", destination.c_str());
        item.size = static_cast<int32_t>(found.nFileSizeLow);
        item.mode = kModeCopy;
        if (!items.Append(item, Twins::kRefuse)) {
            ++twins;
            Say("twin", name);
            return false;
        }
        bytes += (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        return false;
    });
    if (!SetCurrentDirectoryA(folder.c_str())) {
        Say("failed", "no folder " + folder);
        return 1;
    }
    StateHeader header{};
    UnloadedRecords none;
    try {
        SaveState(header, destination.c_str(), items, none);
    } catch (...) {
        Say("failed", "cannot write " + folder + "\\init.dat");
        return 1;
    }
    Say("items", std::to_string(items.Count()));
    Say("skipped", std::to_string(skipped));
    Say("twins", std::to_string(twins));
    Say("bytes", std::to_string(bytes));
    return 0;
}

// Answers every new box of the program; true when one of them was the end box.
bool AnswerBoxes(DWORD process, std::vector<HWND>& answered) {
    bench::ProgramWindows windows;
    windows.process = process;
    EnumWindows(bench::LookAtWindow, reinterpret_cast<LPARAM>(&windows));
    bool end = false;
    for (HWND box : windows.boxes) {
        if (std::find(answered.begin(), answered.end(), box) != answered.end()) {
            continue;
        }
        answered.push_back(box);
        char caption[64] = "";
        GetWindowTextA(box, caption, sizeof caption);
        if (strcmp(caption, kEndCaption) == 0) {
            end = true;
            PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        } else {
            bench::ReportAndAnswerBox(box); // an error: printed, so the script sees it
        }
    }
    return end;
}

std::string ButtonText(HWND main) {
    char text[32] = "";
    SendMessageTimeoutA(GetDlgItem(main, IDC_EXECUTE), WM_GETTEXT, sizeof text,
                        reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 1000, nullptr);
    return text;
}

int Run(const std::string& exe, const std::string& folder, int count) {
    std::vector<HWND> boxes;
    bench::WatchedProgram program;
    if (!bench::StartAndLoad(exe, folder, count, boxes, program)) {
        return 1;
    }
    const HWND main = program.main;
    Say("rows", std::to_string(program.rows));

    LARGE_INTEGER pressed;
    QueryPerformanceCounter(&pressed);
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDC_EXECUTE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(main, IDC_EXECUTE)));
    const size_t boxesBefore = boxes.size();
    LARGE_INTEGER now;
    LARGE_INTEGER lastErrorBox{};
    bool ended = false;
    bool stopShown = false;
    double doneMs = -1;
    for (;;) {
        const size_t seen = boxes.size();
        ended = AnswerBoxes(program.started.dwProcessId, boxes);
        QueryPerformanceCounter(&now);
        if (ended) {
            break;
        }
        if (doneMs < 0) {
            const std::string text = ButtonText(main);
            if (text == kStopText) {
                stopShown = true;
            } else if (stopShown && text == kExecuteText) {
                doneMs = bench::Milliseconds(pressed, now);
            }
        }
        if (boxes.size() > seen) {
            lastErrorBox = now;
        }
        // A run that an error ended shows no end box: its button reads 「実行」 again.
        if (lastErrorBox.QuadPart != 0 &&
            bench::Milliseconds(lastErrorBox, now) > bench::kSettledMs &&
            ButtonText(main) == kExecuteText) {
            break;
        }
        if (bench::Ended(program.process.Get(), 0) ||
            bench::Milliseconds(pressed, now) > bench::kPatienceMs) {
            Say("failed", "the program ended or hung during its run");
            TerminateProcess(program.process.Get(), 1);
            return 1;
        }
        Sleep(bench::kPollMs);
    }
    SayMs("run-ms", bench::Milliseconds(pressed, now));
    if (doneMs >= 0) {
        SayMs("done-ms", doneMs);
    }
    Say("end-box", ended ? "yes" : "no");
    Say("run-boxes", std::to_string(boxes.size() - boxesBefore - (ended ? 1 : 0)));
    Sleep(500); // the end box goes before the close
    LARGE_INTEGER closing;
    LARGE_INTEGER closed;
    if (!bench::CloseAndWait(main, program.started, boxes, closing, closed)) {
        return 1;
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(program.process.Get(), &exitCode);
    Say("exit-code", std::to_string(exitCode));
    return ended ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "queue" && argc > 4) {
        return Queue(argv[2], argv[3], argv[4]);
    }
    if (command == "run" && argc > 4) {
        return Run(argv[2], argv[3], atoi(argv[4]));
    }
    fprintf(stderr, "usage: bench_copy_run queue TREE DESTINATION FOLDER | run EXE FOLDER N\n");
    return 2;
}
