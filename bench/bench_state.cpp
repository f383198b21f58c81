// The state file with a huge queue: saves 100,000 unfinished items to "init.dat" and loads
// them back into a real list view (a visible window on this thread). Prints the time of each,
// over a few rounds, and the file's size.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "state/state_file.h"
#include "tests/support/queue_list_host.h"

namespace {

constexpr int kItems = 100000;
constexpr int kRounds = 3;

// Lets the windows paint what they hold.
void Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void Fill(TransferList& items) {
    for (int i = 0; i < kItems; ++i) {
        TransferItem item{};
        snprintf(item.source, sizeof item.source, "C:\\photos\\d%04d\\f%03d.jpg", i / 100, i % 100);
        snprintf(item.name, sizeof item.name, "photos\\d%04d\\f%03d.jpg", i / 100, i % 100);
        snprintf(item.destination, sizeof item.destination, "E:\\backup");
        item.size = 1000000 + i;
        item.transferred = i % 3 == 0 ? 500000 : 0;
        item.mode = kModeCopy;
        items.Append(item);
    }
}

// The list view's own share: the same rows and texts put straight into the control, redraw
// paused as the load does, with no file and no queue.
struct Figures {
    std::vector<double> times;
    void Print(const char* what, const char* target) {
        std::sort(times.begin(), times.end());
        printf("%s, %d items: median %.0f ms, min %.0f ms, max %.0f ms over %d rounds%s\n", what,
               kItems, times[times.size() / 2], times.front(), times.back(),
               static_cast<int>(times.size()), target);
    }
};

} // namespace

int main() {
    InitCommonControls();
    bench::ScratchFolder folder("aogame-bench-state");
    TransferList items;
    Fill(items);

    Figures save;
    Figures load;
    for (int round = 0; round < kRounds; ++round) {
        StateHeader header{};
        UnloadedRecords none;
        // Every round after the first replaces the file the previous round wrote.
        save.times.push_back(
            bench::TimeMs([&] { SaveState(header, "E:\\backup", items, none); }));

        testing_support::QueueListHost windows(true);
        Pump();
        StateHeader loadedHeader{};
        CString destination;
        UnloadedRecords unloaded;
        load.times.push_back(bench::TimeMs([&] {
            CFile file;
            LoadState(file, loadedHeader, destination, windows.items, unloaded);
            QueueView view = windows.View();
            ShowQueueRows(view);
        }));
        if (windows.list.GetItemCount() != kItems) {
            printf("load: %d rows instead of %d\n", windows.list.GetItemCount(), kItems);
            return 1;
        }
        Pump();
    }

    CFileStatus status;
    CFile::GetStatus(kStateFileName, status);
    printf("state file: %llu bytes\n", static_cast<unsigned long long>(status.m_size));
    save.Print("save (written, flushed and put in place)", " (target under 2000 ms)");
    load.Print("load into a visible list view", " (target under 2000 ms)");
    fflush(stdout);
    return 0;
}
