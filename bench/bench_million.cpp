// A queue of 100,000 and of a million items: the state file's load and save, a drop of a big
// tree and of many files selected one by one, the memory per queued item and the one-second
// refresh, each as a ratio to the plain work it stands on, measured in the same run, or with
// its target. bench_million.sh runs one part per process, so every peak working
// set is that part's own and a part that runs out of memory leaves the others their figures:
//
//   bench_million state N FOLDER   writes a state file of N items in FOLDER, reads it plainly,
//                                  loads it into a real main window, saves it back, writes and
//                                  flushes the same bytes plainly, checks what the save wrote
//   bench_million drop FOLDER...   drops the folders onto a real main window, beside a bare
//                                  walk of the same folders
//   bench_million files FOLDER     drops FOLDER, then its files selected one by one, each onto
//                                  a real main window
//   bench_million refresh N [every]  one refresh tick at N rows with the run at the last row,
//                                  when one row changed (and when every row changed)
//   bench_million queue N          N items in a queue without a window: memory per item
//   bench_million session N FOLDER  the answers to the session's end with N rows loaded
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/drop_window.h"
#include "bench/refresh_window.h"
#include "bench/state_file_fixture.h"
#include "framework/scoped_handles.h"
#include "state/state_file.h"
#include "tests/support/folder_walk.h"
#include "ui/transfer_dlg.h"

namespace {

using bench::FileBytes;
using bench::FixtureBytes;
using bench::kChunkBytes;
using bench::PlainRead;
using bench::PlainWriteMs;
using bench::WriteFixture;

constexpr int kRounds = 3;

// Compares the file with the fixture: -1 when they are the same, else the first record (or
// 0 for the header) that differs.
long long FirstDifference(const char* path, int count) {
    if (CFileStatus status; !CFile::GetStatus(path, status) || status.m_size != FileBytes(count)) {
        return 0;
    }
    FileHandle file(CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    FixtureBytes expected(count);
    std::vector<char> actual(kChunkBytes);
    uint64_t offset = 0;
    for (;;) {
        const std::vector<char>& chunk = expected.Next();
        if (chunk.empty()) {
            return -1;
        }
        DWORD read = 0;
        if (!ReadFile(file.Get(), actual.data(), static_cast<DWORD>(chunk.size()), &read,
                      nullptr) ||
            read != chunk.size() || memcmp(actual.data(), chunk.data(), chunk.size()) != 0) {
            return offset < sizeof(StateHeader)
                       ? 0
                       : static_cast<long long>((offset - sizeof(StateHeader)) /
                                                sizeof(TransferItem));
        }
        offset += chunk.size();
    }
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

void PrintRatio(const char* what, double ours, double plain, double target) {
    const double ratio = plain > 0 ? ours / plain : 0;
    printf("  %-40s %9.0f ms vs %9.0f ms plain: %5.2f x (target <= %.1f x)%s\n", what, ours, plain,
           ratio, target, ratio <= target ? "" : "  MISSED");
}

// The real main window loading the state file at set-up, then saving it in a few rounds.
class StateWindow : public CTransferDlg {
public:
    explicit StateWindow(int count) : m_count(count) {}

    double loadMs = 0;
    int rows = 0;
    int listRows = 0;
    bool loadFailed = false;
    bench::Memory before{};
    bench::Memory after{};
    std::vector<double> saveMs;
    std::vector<double> plainWriteMs;
    bool saveFailed = false;

protected:
    BOOL OnInitDialog() override {
        before = bench::MemoryNow();
        BOOL result = TRUE;
        try {
            loadMs = bench::TimeMs([&] { result = CTransferDlg::OnInitDialog(); });
        } catch (const std::bad_alloc&) {
            loadFailed = true;
            printf("  !! out of memory during the load\n");
        } catch (...) {
            loadFailed = true;
            printf("  !! the load failed\n");
        }
        after = bench::MemoryNow();
        rows = m_items.Count();
        listRows = m_list.GetItemCount();
        PostMessage(kSaveRounds);
        return result;
    }

    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (message != kSaveRounds) {
            return CTransferDlg::OnWndMsg(message, wParam, lParam, result);
        }
        if (rows == m_count && !loadFailed) {
            SaveRounds();
        }
        EndDialog(IDCANCEL); // the saves above stand in for the close's
        return true;
    }

private:
    static constexpr UINT kSaveRounds = WM_APP + 90;

    void SaveRounds() {
        m_journal.Close(); // as the close does: the save replaces the file the journal holds
        for (int round = 0; round < kRounds && !saveFailed; ++round) {
            plainWriteMs.push_back(PlainWriteMs("plain.dat", m_count));
            try {
                saveMs.push_back(bench::TimeMs(
                    [&] { SaveState(m_header, m_destination, m_items, m_unloaded); }));
            } catch (...) {
                saveFailed = true;
                printf("  !! the save failed\n");
            }
        }
    }

    int m_count;
};

int StatePart(int count, const std::string& folder) {
    CreateDirectoryA(folder.c_str(), nullptr);
    SetCurrentDirectoryA(folder.c_str());
    printf("state file of %d items (%.2f GB)%s\n", count, FileBytes(count) / 1e9,
           count < 1000000 ? ", for comparison: the load and save targets are for 1,000,000" : "");
    fflush(stdout);
    if (!WriteFixture(kStateFileName, count)) {
        printf("  !! could not write the state file\n");
        return 1;
    }
    PlainRead(kStateFileName); // both reads below find the file in the cache
    uint64_t readBytes = 0;
    const double plainReadMs = bench::TimeMs([&] { readBytes = PlainRead(kStateFileName); });

    bench::BoxWatcher boxes;
    StateWindow window(count);
    window.DoModal();

    const bool whole = window.rows == count && window.listRows == count && !window.loadFailed;
    printf("  load: %d records in the queue, %d rows in the list (%s)\n", window.rows,
           window.listRows, whole ? "every record" : "NOT every record");
    if (readBytes != FileBytes(count)) {
        printf("  !! the plain read gave %llu bytes\n", static_cast<unsigned long long>(readBytes));
    }
    PrintRatio("load into the main window", window.loadMs, plainReadMs, 3.0);
    bench::PrintMemoryPerItem(window.before, window.after, window.rows, " (after the load)");
    if (!whole) {
        printf("  save: not measured, the load did not take every record\n");
    } else if (window.saveFailed || window.saveMs.empty() ||
               *std::min_element(window.plainWriteMs.begin(), window.plainWriteMs.end()) < 0) {
        printf("  save: not measured, a write failed\n");
    } else {
        const long long difference = FirstDifference(kStateFileName, count);
        PrintRatio("save (written, flushed, in place)", Median(window.saveMs),
                   Median(window.plainWriteMs), 1.5);
        printf("  (medians of %d rounds each, the plain write first in every round)\n",
               static_cast<int>(window.saveMs.size()));
        if (difference < 0) {
            printf("  save wrote the same %d records back, byte for byte\n", count);
        } else {
            printf("  !! the saved file differs from the loaded one at record %lld\n", difference);
        }
    }
    if (boxes.Boxes() > 0) {
        printf("  (%d message boxes were shown and answered)\n", boxes.Boxes());
    }
    for (const char* name : {kStateFileName, "init.dat.tmp", "plain.dat"}) {
        DeleteFileA(name);
    }
    return whole ? 0 : 1;
}

// The real main window with the state file loaded, told that the session ends: how long it
// takes to answer each of the two messages (the system waits about 5 s for each).
class SessionWindow : public CTransferDlg {
public:
    double queryMs = -1;
    double endMs = -1;
    LRESULT queryAnswer = FALSE;
    int rows = 0;

protected:
    BOOL OnInitDialog() override {
        const BOOL result = CTransferDlg::OnInitDialog();
        rows = m_items.Count();
        PostMessage(kSessionEnd);
        return result;
    }

    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (message != kSessionEnd) {
            return CTransferDlg::OnWndMsg(message, wParam, lParam, result);
        }
        queryMs = bench::TimeMs(
            [&] { queryAnswer = SendMessage(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF); });
        endMs = bench::TimeMs([&] { SendMessage(WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF); });
        if (::IsWindow(m_hWnd)) {
            EndDialog(IDCANCEL); // the session's end did not end it
        }
        return true;
    }

private:
    static constexpr UINT kSessionEnd = WM_APP + 91;
};

// Which file the name leads to, so a file written anew shows.
bool FileIndex(const char* path, ULONGLONG& index) {
    const FileHandle file(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION information;
    if (!file.Valid() || !GetFileInformationByHandle(file.Get(), &information)) {
        return false;
    }
    index = (static_cast<ULONGLONG>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

int SessionPart(int count, const std::string& folder) {
    CreateDirectoryA(folder.c_str(), nullptr);
    SetCurrentDirectoryA(folder.c_str());
    printf("session's end with %d rows (init.dat of %.2f GB)\n", count, FileBytes(count) / 1e9);
    if (!WriteFixture(kStateFileName, count)) {
        printf("  !! could not write the state file\n");
        return 1;
    }
    ULONGLONG before = 0;
    FileIndex(kStateFileName, before);
    bench::BoxWatcher boxes;
    SessionWindow window;
    window.DoModal();
    ULONGLONG after = 0;
    const bool inPlace = FileIndex(kStateFileName, after) && after == before;
    if (window.rows != count) {
        printf("  !! the load took %d of %d records\n", window.rows, count);
    }
    const std::pair<const char*, double> answers[] = {{"WM_QUERYENDSESSION", window.queryMs},
                                                      {"WM_ENDSESSION", window.endMs}};
    for (const auto& [what, ms] : answers) {
        printf("  %-20s answered in %8.1f ms (target < 5000 ms)%s\n", what, ms,
               ms >= 0 && ms < 5000 ? "" : "  MISSED");
    }
    printf("  init.dat %s\n", inPlace ? "left in place (the journal holds the queue)"
                                      : "WRITTEN ANEW at the session's end");
    if (window.queryAnswer != TRUE) {
        printf("  !! the window refused the session's end\n");
    }
    if (boxes.Boxes() > 0) {
        printf("  (%d message boxes were shown and answered)\n", boxes.Boxes());
    }
    DeleteFileA(kStateFileName);
    return window.rows == count && inPlace ? 0 : 1;
}

// A bare walk of the folders a drop is set against: its seconds, and the files it found.
double BareWalkSeconds(const std::vector<std::string>& paths, int& files) {
    const auto walk = [&] {
        int found = 0;
        for (const std::string& path : paths) {
            found += testing_support::CountFiles(path);
        }
        return found;
    };
    walk(); // both timings, the walk's and the drop's, find the tree in the cache
    return bench::TimeMs([&] { files = walk(); }) / 1000;
}

int DropPart(const std::vector<std::string>& paths) {
    // The window's state file goes to a scratch folder, not beside the user's.
    bench::ScratchFolder scratch("aogame-bench-million");
    bench::BoxWatcher boxes;
    int files = 0;
    const double walkSeconds = BareWalkSeconds(paths, files);
    bench::DropWindow window(paths);
    window.DoModal();

    printf("drop of %d files in %d dropped folder%s\n", files, static_cast<int>(paths.size()),
           paths.size() == 1 ? "" : "s");
    window.PrintFigures(walkSeconds, files == window.rows ? "every file" : "NOT every file",
                        "target: <= 300");
    const double ratio = walkSeconds > 0 ? window.dropSeconds / walkSeconds : 0;
    printf("  all rows in / bare walk         %6.2f x (target <= 2.0 x)%s\n", ratio,
           ratio <= 2.0 ? "" : "  MISSED");
    if (window.longestProgramTickGap > 1.5) {
        printf("  the program's timer waited %.3f s: MISSED (target <= 1.5 s)\n",
               window.longestProgramTickGap);
    }
    if (boxes.Boxes() > 0) {
        printf("  (%d message boxes were shown and answered)\n", boxes.Boxes());
    }
    return files == window.rows ? 0 : 1;
}

// Ends the process when a drop is not in after `limitSeconds`, saying how far it came, so that
// a drop whose cost grows faster than its files leaves the benchmark a bounded time.
class DropCutOff {
public:
    DropCutOff(const bench::DropWindow& window, double limitSeconds)
        : m_window(window), m_limitMs(static_cast<DWORD>(limitSeconds * 1000)),
          m_done(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          m_thread(CreateThread(nullptr, 0, Watch, this, 0, nullptr)) {}
    ~DropCutOff() {
        SetEvent(m_done.Get());
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }
    DropCutOff(const DropCutOff&) = delete;
    DropCutOff& operator=(const DropCutOff&) = delete;

private:
    static DWORD WINAPI Watch(void* self) {
        auto* cut = static_cast<DropCutOff*>(self);
        if (WaitForSingleObject(cut->m_done.Get(), cut->m_limitMs) == WAIT_TIMEOUT) {
            printf("  !! the drop was not in after %.0f s: %d rows by then; cut off here "
                   "(MISSED)\n",
                   cut->m_limitMs / 1000.0, cut->m_window.RowsNow());
            fflush(stdout);
            TerminateProcess(GetCurrentProcess(), 3);
        }
        return 0;
    }

    const bench::DropWindow& m_window;
    DWORD m_limitMs;
    EventHandle m_done;
    HANDLE m_thread;
};

// A drop of a folder, and then of its files selected one by one (an HDROP that names each
// file), each onto a real main window of its own; the folder first, so that its figures stand
// even when the other drop is cut off.
int FilesPart(const std::string& folder) {
    std::vector<std::string> files;
    testing_support::WalkTree(folder,
                              [&](const std::string& inside, const WIN32_FIND_DATAA& found) {
                                  files.push_back(inside + "\\" + found.cFileName);
                                  return false;
                              });
    bench::ScratchFolder scratch("aogame-bench-million");
    bench::BoxWatcher boxes;
    int found = 0;
    const double walkSeconds = BareWalkSeconds({folder}, found);
    // The first window goes before the second comes: each holds init.dat for its life.
    int wholeRows = 0;
    double wholeSeconds = 0;
    double wholeAnswer = 0;
    {
        bench::DropWindow whole({folder});
        whole.DoModal();
        printf("drop of a folder of %d files\n", found);
        whole.PrintFigures(walkSeconds, found == whole.rows ? "every file" : "NOT every file",
                           "target: <= 300");
        wholeRows = whole.rows;
        wholeSeconds = whole.dropSeconds;
        wholeAnswer = whole.longestAnswer;
    }
    scratch.Empty(); // the first window's queue, saved as it closed, is not the second's

    bench::DropWindow selected(files);
    {
        const DropCutOff cutOff(selected, 300);
        selected.DoModal();
    }
    const bool every = selected.rows == static_cast<int>(files.size());
    printf("beside it, a drop of the same %d files selected one by one\n",
           static_cast<int>(files.size()));
    selected.PrintFigures(-1, every ? "every file" : "NOT every file", "target: <= 300");
    printf("  files one by one / their folder %6.2f x, longest answer %.3f s vs %.3f s\n",
           wholeSeconds > 0 ? selected.dropSeconds / wholeSeconds : 0, selected.longestAnswer,
           wholeAnswer);
    if (boxes.Boxes() > 0) {
        printf("  (%d message boxes were shown and answered)\n", boxes.Boxes());
    }
    return every && found == wholeRows ? 0 : 1;
}

int RefreshPart(int count, bool everyRowChanged) {
    bench::ScratchFolder scratch("aogame-bench-million");
    bench::BoxWatcher boxes;
    bench::RefreshWindow window(count, everyRowChanged);
    window.DoModal();
    return window.medianTickMs < 0 ? 1 : 0;
}

// The queue alone, without a window: items of typical paths (sources of about 70 bytes, names
// of about 35, another destination every 10,000 items), peak working set over the empty
// process.
int QueuePart(int count) {
    const bench::Memory empty = bench::MemoryNow();
    auto items = std::make_unique<TransferList>();
    TransferItem item{};
    const double ms = bench::TimeMs([&] {
        for (int i = 0; i < count; ++i) {
            snprintf(item.source, sizeof item.source,
                     "C:\\Users\\someone\\Pictures\\2019\\holiday-trip\\d%04d\\IMG_%06d.jpg",
                     i / 100, i);
            snprintf(item.name, sizeof item.name, "holiday-trip\\d%04d\\IMG_%06d.jpg", i / 100, i);
            snprintf(item.destination, sizeof item.destination, "E:\\backup\\pictures-%02d",
                     i / 10000 % 100);
            item.size = 3000000 + i;
            item.mode = kModeCopy;
            items->Append(item);
        }
    });
    const bench::Memory queued = bench::MemoryNow();
    const double perItem = (queued.peakWorkingSet - empty.peakWorkingSet) / count;
    printf("  queue of %d items without a window: peak working set %.1f MB over %.1f MB empty, "
           "%.0f bytes per item (target <= 300)%s, filled in %.0f ms\n",
           count, (queued.peakWorkingSet - empty.peakWorkingSet) / 1048576,
           empty.peakWorkingSet / 1048576, perItem, perItem <= 300 ? "" : "  MISSED", ms);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    InitCommonControls();
    setvbuf(stdout, nullptr, _IONBF, 0); // a part that dies still leaves what it printed
    const std::string part = argc > 1 ? argv[1] : "";
    const int count = argc > 2 ? atoi(argv[2]) : 0;
    if (part == "state" && argc > 3) {
        return StatePart(count, argv[3]);
    }
    if (part == "session" && argc > 3) {
        return SessionPart(count, argv[3]);
    }
    if (part == "drop" && argc > 2) {
        return DropPart(std::vector<std::string>(argv + 2, argv + argc));
    }
    if (part == "files" && argc > 2) {
        return FilesPart(argv[2]);
    }
    if (part == "refresh" && count > 0) {
        return RefreshPart(count, argc > 3 && strcmp(argv[3], "every") == 0);
    }
    if (part == "queue" && count > 0) {
        return QueuePart(count);
    }
    fprintf(stderr, "usage: bench_million state N FOLDER | session N FOLDER | drop FOLDER... | "
                    "files FOLDER | refresh N [every] | queue N\n");
    return 2;
}
