// What keeping init.dat in step costs a run: the journal's writes for 10,000 items, as a run
// of 10,000 small files makes them (a move by rename: in flight, then carried out; a copy:
// carried out), on a real init.dat that holds their records. Compare with the run itself
// (bench_transfer's tree cases); both are taken with the Wine server on one processor.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "state/state_journal.h"
#include "tests/support/state_journal_probe.h"

namespace {

constexpr int kItems = 10000;
constexpr int kRounds = 5;

} // namespace

int main() {
    bench::ScratchFolder scratch("aogame-bench-journal");
    TransferList items;
    std::vector<TransferItem> records(kItems);
    for (int i = 0; i < kItems; ++i) {
        TransferItem& record = records[static_cast<size_t>(i)];
        record = TransferItem{};
        snprintf(record.source, sizeof record.source, "C:\\src\\d%03d\\f%03d.bin", i / 100,
                 i % 100);
        snprintf(record.name, sizeof record.name, "src\\d%03d\\f%03d.bin", i / 100, i % 100);
        snprintf(record.destination, sizeof record.destination, "D:\\out");
        record.size = 4096;
        record.mode = kModeMove;
    }
    StateJournal journal;
    StateHeader header{};
    CString destination;
    UnloadedRecords unloaded;
    LoadedFile found;
    LoadState(journal.File(), header, destination, items, unloaded, &found); // an empty file
    journal.Start(found, header, items);
    size_t appended = 0;
    items.AppendAll(records.data(), records.size(), appended); // as a drop does
    journal.AppendNow();

    std::vector<double> renames;
    std::vector<double> copies;
    for (int round = 0; round < kRounds; ++round) {
        for (bool rename : {true, false}) {
            const double ms = bench::TimeMs([&] {
                for (int i = 0; i < kItems; ++i) {
                    QueuedItem& item = *items.At(i);
                    items.SetCursor(i); // as the run stands at its item
                    if (rename) {
                        journal.RenameComing(item);
                    }
                    journal.Settled(item);
                }
            });
            (rename ? renames : copies).push_back(ms);
        }
    }
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    printf("journal of a run of %d items (%d records in init.dat)\n", kItems,
           StateJournalProbe::Records(journal));
    printf("  moves by rename (in flight, carried out)  %8.1f ms  %6.1f us per item\n",
           median(renames), median(renames) * 1000.0 / kItems);
    printf("  copies (carried out)                      %8.1f ms  %6.1f us per item\n",
           median(copies), median(copies) * 1000.0 / kItems);
    journal.Close();
    return 0;
}
