// Memory per queued item: fills a queue with 100,000 and then 1,000,000 items of typical paths
// (sources of about 70 bytes, names of about 35, one destination per drop) and prints the
// peak working set over the empty process, per item.
#include <cstdio>
#include <memory>

#include "bench/bench_support.h"

#include <psapi.h>
#include "transfer/transfer_list.h"

namespace {

double PeakWorkingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PeakWorkingSetSize);
}

// Item i as a drop of a photo folder would give it; every 10,000 items another drop.
void Fill(TransferList& items, int count) {
    TransferItem item{};
    for (int i = 0; i < count; ++i) {
        snprintf(item.source, sizeof item.source,
                 "C:\\Users\\someone\\Pictures\\2019\\holiday-trip\\d%04d\\IMG_%06d.jpg", i / 100,
                 i);
        snprintf(item.name, sizeof item.name, "holiday-trip\\d%04d\\IMG_%06d.jpg", i / 100, i);
        snprintf(item.destination, sizeof item.destination, "E:\\backup\\pictures-%02d",
                 i / 10000 % 100);
        item.size = 3000000 + i;
        item.mode = kModeCopy;
        items.Append(item);
    }
}

} // namespace

int main() {
    const double empty = PeakWorkingSet();
    for (const int count : {100000, 1000000}) {
        auto items = std::make_unique<TransferList>();
        const double ms = bench::TimeMs([&] { Fill(*items, count); });
        const double peak = PeakWorkingSet();
        printf("queue of %7d items: peak working set %7.1f MB over %5.1f MB empty, %5.0f bytes "
               "per item (target: 300), filled in %.0f ms\n",
               count, (peak - empty) / 1048576, empty / 1048576, (peak - empty) / count, ms);
        fflush(stdout);
    }
    return 0;
}
