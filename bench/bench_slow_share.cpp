// The window's answers during a run onto a slow share, watched from outside:
// bench_slow_share.sh mounts the tests' slow file system (tests/slow_fs), queues small files
// for it with bench_copy_run and sets how late each metadata call answers.
//
//   bench_slow_share run EXE FOLDER N SECONDS
//       starts EXE in FOLDER, waits until its list shows N rows and presses 「実行」; another
//       thread sends the window WM_NULL every 10 ms meanwhile, as the system does to find a
//       window that does not answer. After SECONDS (or the run's end) it presses 「中止」 and
//       waits for the end box, answering (and reporting) any other box. It gives the longest
//       wait for an answer (worst-ms), from 「実行」 to the end box, and the questions asked.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/answer_watch.h"
#include "bench/program_probe.h"

namespace {

using bench::Say;
using bench::SayMs;

constexpr char kEndCaption[] = "糸冬　了";

void Press(HWND main) {
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDC_EXECUTE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(main, IDC_EXECUTE)));
}

// True once the end box has been seen and answered; any other box is reported and answered.
bool EndBoxAnswered(DWORD process, std::vector<HWND>& answered) {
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
            bench::ReportAndAnswerBox(box);
        }
    }
    return end;
}

int Run(const std::string& exe, const std::string& folder, int count, double seconds) {
    std::vector<HWND> boxes;
    bench::WatchedProgram program;
    if (!bench::StartAndLoad(exe, folder, count, boxes, program)) {
        return 1;
    }
    const HWND main = program.main;
    Say("rows", std::to_string(program.rows));
    LARGE_INTEGER pressed;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&pressed);
    bench::AnswerWatch watch(main);
    Press(main);
    bool stopped = false;
    bool ended = false;
    for (;;) {
        ended = EndBoxAnswered(program.started.dwProcessId, boxes);
        QueryPerformanceCounter(&now);
        const double ms = bench::Milliseconds(pressed, now);
        if (ended) {
            break;
        }
        if (!stopped && ms > seconds * 1000) {
            Press(main); // 「中止」
            stopped = true;
        }
        if (bench::Ended(program.process.Get(), 0) || ms > bench::kPatienceMs) {
            Say("failed", "the program ended or hung during its run");
            TerminateProcess(program.process.Get(), 1);
            return 1;
        }
        Sleep(bench::kPollMs);
    }
    watch.Stop();
    SayMs("run-ms", bench::Milliseconds(pressed, now));
    SayMs("worst-ms", watch.LongestSeconds() * 1000);
    Say("questions", std::to_string(watch.Questions()));
    Say("stopped", stopped ? "yes" : "no");
    Sleep(500); // the end box goes before the close
    LARGE_INTEGER closing;
    LARGE_INTEGER closed;
    return bench::CloseAndWait(main, program.started, boxes, closing, closed) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 5 && strcmp(argv[1], "run") == 0) {
        return Run(argv[2], argv[3], atoi(argv[4]), atof(argv[5]));
    }
    fprintf(stderr, "usage: bench_slow_share run EXE FOLDER N SECONDS\n");
    return 2;
}
