// Times one case of the engine benchmark on fixtures bench_transfer.sh has made, and prints
// the seconds. Our cases call TransferOne for every item as a run does, without a window;
// the baselines are bare loops of the system calls.
//
//   bench_transfer ours-copy   SOURCE_ROOT DEST_ROOT   every file below SOURCE_ROOT, copy mode
//   bench_transfer ours-move   SOURCE_ROOT DEST_ROOT   the same in move mode
//   bench_transfer ours-copy   SOURCE_ROOT DEST_ROOT N ours-copy with N threads each taking
//                                                      the next file
//   bench_transfer run-copy    SOURCE_ROOT DEST_ROOT [N] the run itself over a queue of the
//                                                      files, copy mode, with N helpers
//                                                      copying small files ahead (0: none;
//                                                      without N, as many as the program has)
//   bench_transfer bare-copy   SOURCE_ROOT DEST_ROOT   CopyFileA into folders made beforehand
//   bench_transfer bare-move   SOURCE_ROOT DEST_ROOT   MoveFileA into folders made beforehand
//   bench_transfer stop-half   SOURCE_FILE TARGET_FILE a restartable copy stopped at half;
//                                                      prints the byte it stopped at
//   bench_transfer resume      SOURCE_FILE TARGET_FILE a restartable copy, as the next attempt
//                                                      after a stop; prints the seconds and
//                                                      the byte its first report started at
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "framework/win32.h"
#include "tests/support/record_copy.h"
#include "tests/support/transfer_run_probe.h"
#include "transfer/copy/copy_file.h"
#include "transfer/copy/free_space_budget.h"
#include "transfer/copy/transfer_one.h"
#include "transfer/queue/transfer_item.h"
#include "transfer/run/transfer_run.h"

namespace {

// Failures are counted from the results; no box may hold the figures up.
class SilentReporter : public TransferReporter {
public:
    void CopyFailed(const QueuedItem&) override {}
    void DiskSpaceShort(const QueuedItem&) override {}
};

// TransferOne for one item, as a run's worker takes it; false when the run would end.
bool CarryOut(TransferItem& item, OneCopyContext& context) {
    return testing_support::GoesOn(testing_support::CopyRecord(item, context));
}

struct File {
    std::string source;
    std::string name; // relative to the source root's parent, as a dropped folder gives it
    int32_t size;
};

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Depth first, as the folder scan goes; folders are listed before the files below them.
void Walk(const std::string& folder, const std::string& name, std::vector<File>& files,
          std::vector<std::string>& folders) {
    folders.push_back(name);
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    std::vector<std::string> subFolders;
    do {
        const std::string leaf = found.cFileName;
        if (leaf == "." || leaf == "..") {
            continue;
        }
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            subFolders.push_back(leaf);
        } else {
            files.push_back({folder + "\\" + leaf, name + "\\" + leaf,
                             static_cast<int32_t>(found.nFileSizeLow)});
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    for (const std::string& sub : subFolders) {
        Walk(folder + "\\" + sub, name + "\\" + sub, files, folders);
    }
}

double Now() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

TransferItem MakeItem(const File& file, const std::string& destination, int32_t mode) {
    TransferItem item{};
    strncpy(item.source, file.source.c_str(), sizeof item.source - 1);
    strncpy(item.name, file.name.c_str(), sizeof item.name - 1);
    strncpy(item.destination, destination.c_str(), sizeof item.destination - 1);
    item.size = file.size;
    item.mode = mode;
    return item;
}

// The restartable copy as the engine makes it, watched by a progress routine of the bench's own.
struct Watch {
    BOOL cancel = 0;
    bool stopAtHalf = false;
    LONGLONG firstReport = -1;
    LONGLONG last = 0;
};

DWORD CALLBACK Watched(LARGE_INTEGER total, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER done, DWORD,
                       DWORD, HANDLE, HANDLE, LPVOID data) {
    auto* watch = static_cast<Watch*>(data);
    if (watch->firstReport < 0) {
        watch->firstReport = done.QuadPart;
    }
    watch->last = done.QuadPart;
    if (watch->stopAtHalf && done.QuadPart >= total.QuadPart / 2) {
        watch->cancel = 1; // the routine runs between chunks: the copy stops at this chunk
    }
    return PROGRESS_CONTINUE;
}

int RestartableCopy(const std::string& mode, const char* source, const char* target) {
    Watch watch;
    watch.stopAtHalf = mode == "stop-half";
    const double start = Now();
    const BOOL copied = CopyFileWithProgress(source, target, Watched, &watch, &watch.cancel,
                                             COPY_FILE_RESTARTABLE, CopyDurability::kBuffered);
    const double seconds = Now() - start;
    if (watch.stopAtHalf) {
        if (copied || GetLastError() != ERROR_REQUEST_ABORTED) {
            fprintf(stderr, "the copy did not stop\n");
            return 1;
        }
        printf("%lld\n", watch.last);
        return 0;
    }
    if (!copied) {
        fprintf(stderr, "the copy failed (%lu)\n", GetLastError());
        return 1;
    }
    printf("%.3f %lld\n", seconds, watch.firstReport);
    return 0;
}

} // namespace

// Every thread takes the next item and carries it out with a folder cache of its own.
int CopyOnThreads(std::vector<TransferItem>& items, int threads) {
    std::atomic<size_t> next{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            BOOL cancel = 0;
            KnownFolders known;
            OneCopyContext context{cancel, known};
            for (size_t i = next++; i < items.size(); i = next++) {
                if (!CarryOut(items[i], context)) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& thread : pool) {
        thread.join();
    }
    return failures.load();
}

class QuietObserver : public RunObserver {
public:
    void RunStarted() override {}
    void RunStopped() override {}
    void RunEnded() override {}
};

// The run's worker, and its helpers, over a queue of the items, as Execute starts it.
int RunQueue(const std::vector<TransferItem>& items, int helpers) {
    TransferList queue;
    for (const TransferItem& item : items) {
        queue.Append(item);
    }
    SilentReporter reporter;
    QuietObserver observer;
    TransferRun run(queue, reporter, observer);
    run.SetIdle();
    if (helpers >= 0) {
        TransferRunProbe::SetHelpers(run, helpers);
    }
    run.ExecutePressed();
    run.WaitForWorker();
    int failures = 0;
    for (int i = 0; i < queue.Count(); ++i) {
        failures += IsFinished(*queue.At(i)) ? 0 : 1;
    }
    return failures;
}

int main(int argc, char** argv) {
    const int threads = argc == 5 ? atoi(argv[4]) : 1;
    if ((argc != 4 && argc != 5) || threads < 0) {
        fprintf(stderr,
                "usage: bench_transfer "
                "ours-copy|ours-move|bare-copy|bare-move|stop-half|resume SOURCE DEST [N]\n");
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "stop-half" || mode == "resume") {
        return RestartableCopy(mode, argv[2], argv[3]);
    }
    const std::string sourceRoot = argv[2];
    const std::string destination = argv[3];
    std::vector<File> files;
    std::vector<std::string> folders;
    DWORD attributes = GetFileAttributesA(sourceRoot.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        fprintf(stderr, "no such source: %s\n", sourceRoot.c_str());
        return 2;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        Walk(sourceRoot, BaseName(sourceRoot), files, folders);
    } else {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        GetFileAttributesExA(sourceRoot.c_str(), GetFileExInfoStandard, &data);
        files.push_back(
            {sourceRoot, BaseName(sourceRoot), static_cast<int32_t>(data.nFileSizeLow)});
    }

    double seconds = 0;
    int failures = 0;
    if (mode == "run-copy") {
        std::vector<TransferItem> items;
        for (const File& file : files) {
            items.push_back(MakeItem(file, destination, kModeCopy));
        }
        const double start = Now();
        failures = RunQueue(items, argc == 5 ? threads : -1);
        seconds = Now() - start;
    } else if (mode == "ours-copy" || mode == "ours-move") {
        std::vector<TransferItem> items;
        items.reserve(files.size());
        for (const File& file : files) {
            items.push_back(
                MakeItem(file, destination, mode == "ours-copy" ? kModeCopy : kModeMove));
        }
        BOOL cancel = 0;
        KnownFolders known; // as a run starts
        FreeSpaceBudget space;
        OneCopyContext context{cancel, known, &space};
        const double start = Now();
        if (threads > 1) {
            failures = CopyOnThreads(items, threads);
        } else {
            for (TransferItem& item : items) {
                if (!CarryOut(item, context)) {
                    ++failures;
                }
            }
        }
        seconds = Now() - start;
    } else if (mode == "bare-copy" || mode == "bare-move") {
        CreateDirectoryA(destination.c_str(), nullptr);
        for (const std::string& folder : folders) {
            CreateDirectoryA((destination + "\\" + folder).c_str(), nullptr);
        }
        const double start = Now();
        for (const File& file : files) {
            const std::string target = destination + "\\" + file.name;
            const BOOL done = mode == "bare-copy"
                                  ? CopyFileA(file.source.c_str(), target.c_str(), FALSE)
                                  : MoveFileA(file.source.c_str(), target.c_str());
            if (!done) {
                ++failures;
            }
        }
        seconds = Now() - start;
    } else {
        fprintf(stderr, "unknown case %s\n", mode.c_str());
        return 2;
    }
    if (failures != 0) {
        fprintf(stderr, "%d of %u files failed\n", failures, static_cast<unsigned>(files.size()));
        return 1;
    }
    printf("%.3f\n", seconds);
    return 0;
}
