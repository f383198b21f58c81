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
#include "bench/program_probe.h"
#include "bench/state_file_fixture.h"
#include "framework/scoped_handles.h"
#include "res/resource.h"
#include "state/state_file.h"

namespace {

using bench::Say;
using bench::SayMs;

// The file's identity: a replacement by rename gives the name another one.
bool FileIdentity(const std::string& path, ULONGLONG& identity) {
    const FileHandle file(CreateFileA(path.c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file.Valid() || !GetFileInformationByHandle(file.Get(), &information)) {
        return false;
    }
    identity =
        (static_cast<ULONGLONG>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

int Run(const std::string& exe, const std::string& folder, int count) {
    const std::string stateFile = folder + "\\" + kStateFileName;
    ULONGLONG before = 0;
    if (!FileIdentity(stateFile, before)) {
        Say("failed", "no " + stateFile);
        return 1;
    }
    std::vector<HWND> boxes;
    bench::WatchedProgram program;
    if (!bench::StartAndLoad(exe, folder, count, boxes, program)) {
        return 1;
    }
    const HWND main = program.main;
    const int rows = program.rows;
    SayMs("window-ms", bench::Milliseconds(program.start, program.created));
    SayMs("loaded-ms", bench::Milliseconds(program.start, program.loaded));
    Say("rows", std::to_string(rows));
    Say("load-boxes", std::to_string(boxes.size()));
    Say("ready", "close");

    char line[64] = "";
    if (fgets(line, sizeof line, stdin) == nullptr || strncmp(line, "close", 5) != 0) {
        TerminateProcess(program.process.Get(), 1);
        Say("failed", "no close asked");
        return 1;
    }
    const size_t loadBoxes = boxes.size();
    LARGE_INTEGER closing;
    LARGE_INTEGER ended;
    if (!bench::CloseAndWait(main, program.started, boxes, closing, ended)) {
        return 1;
    }
    ULONGLONG after = 0;
    const bool replaced =
        FileIdentity(stateFile, after) && after != before &&
        GetFileAttributesA((stateFile + ".tmp").c_str()) == INVALID_FILE_ATTRIBUTES;
    DWORD exitCode = 0;
    GetExitCodeProcess(program.process.Get(), &exitCode);
    SayMs("closed-ms", bench::Milliseconds(closing, ended));
    Say("replaced", replaced ? "yes" : "no");
    Say("exit-code", std::to_string(exitCode));
    Say("close-boxes", std::to_string(boxes.size() - loadBoxes));
    return rows == count && boxes.empty() && replaced ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "make" && argc > 3) {
        return bench::WriteFixture(argv[3], atoi(argv[2])) ? 0 : 1;
    }
    if (command == "read" && argc > 2) {
        // A ReadFile loop under Wine: the program's load reads through the same layer.
        bench::PlainRead(argv[2]); // from the cache, as the program will find it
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
