// The one-second refresh with a huge queue, on the real main window: `rows` rows, the run at
// the last row. Prints the time of one OnTimer call when only the current row moved (every
// tick of a long run) and, when asked, of the tick after which every row changed (a run of
// renames or empty files finishes thousands of rows a second); both have one target.
#pragma once

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "bench/bench_support.h"
#include "tests/support/record_count.h"
#include "tests/support/transfer_run_probe.h"
#include "ui/transfer_dlg.h"

namespace bench {

class RefreshWindow : public CTransferDlg {
public:
    static constexpr double kTargetMs = 5;

    RefreshWindow(int rows, bool everyRowChanged)
        : m_rows(rows), m_everyRowChanged(everyRowChanged) {}

    double medianTickMs = -1; // stays negative when the rows could not all be added

protected:
    BOOL OnInitDialog() override {
        const BOOL result = CTransferDlg::OnInitDialog();
        KillTimer(1); // ticks are called one by one below
        PostMessage(kRunBench);
        return result;
    }
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (message == kRunBench) {
            try {
                Run();
            } catch (...) {
                printf("  !! the refresh benchmark failed\n");
            }
            EndDialog(IDCANCEL); // no save: the bench leaves no state file behind
            return true;
        }
        return CTransferDlg::OnWndMsg(message, wParam, lParam, result);
    }

private:
    static constexpr UINT kRunBench = WM_APP + 40;
    static constexpr int kTicks = 20;
    static constexpr int32_t kSize = 1000000;

    double TimeTick() {
        return TimeMs([&] { OnTimer(1); });
    }

    // A long run: every row before the last is done, the last one is being copied.
    bool Fill() {
        m_list.SetRedraw(FALSE);
        QueueView queue = Queue();
        try {
            m_items.Reserve(m_rows);
            for (int i = 0; i < m_rows; ++i) {
                TransferItem item{};
                snprintf(item.source, sizeof item.source, "C:\\src\\file%07d.bin", i);
                snprintf(item.name, sizeof item.name, "file%07d.bin", i);
                snprintf(item.destination, sizeof item.destination, "D:\\dest");
                item.size = kSize;
                item.transferred = i == m_rows - 1 ? 0 : kSize;
                item.mode = kModeCopy;
                AddQueueRow(queue, item, RowTexts::kComputed);
            }
        } catch (const std::bad_alloc&) {
            printf("  !! out of memory after %d of %d rows: no refresh figure\n", m_items.Count(),
                   m_rows);
        }
        m_list.SetRedraw(TRUE);
        ::UpdateWindow(m_hWnd);
        return m_items.Count() == m_rows;
    }

    void Run() {
        const double fillMs = TimeMs([&] { m_filled = Fill(); });
        printf("  fill: %d rows added in %.0f ms\n", m_items.Count(), fillMs);
        if (!m_filled) {
            return;
        }
        TransferRunProbe::Pose(m_run, true, m_rows - 1);
        const TransferList::Entry current = m_items.At(m_rows - 1);
        // The run's first tick looks at every row once; the ticks after it are the figure.
        const double firstMs = TimeTick();
        std::vector<double> ticks;
        std::vector<double> paints;
        for (int tick = 1; tick <= kTicks; ++tick) {
            current->StoreTransferred(kSize / kTicks * tick);
            ticks.push_back(TimeTick());
            // The repaint of the changed row and the bar, outside the tick.
            paints.push_back(TimeMs([&] { ::UpdateWindow(m_hWnd); }));
        }
        std::sort(ticks.begin(), ticks.end());
        std::sort(paints.begin(), paints.end());
        medianTickMs = ticks[ticks.size() / 2];
        printf("  one refresh at %d rows, one row changed:   median %8.2f ms (min %.2f, max %.2f "
               "over %d ticks; target <= %.0f ms)%s\n",
               m_rows, medianTickMs, ticks.front(), ticks.back(), kTicks, kTargetMs,
               medianTickMs <= kTargetMs ? "" : "  MISSED");
        printf("  the run's first tick, every row looked at once:  %.0f ms\n", firstMs);
        printf("  (for reference: the repaint after each tick, median %.2f ms, max %.2f)\n",
               paints[paints.size() / 2], paints.back());

        if (m_everyRowChanged) {
            // For comparison: a new run's first tick, after which every row changed.
            TransferRunProbe::Pose(m_run, false, m_rows - 1);
            OnTimer(1);
            for (int i = 0; i < m_rows; ++i) {
                m_items.At(i)->StoreTransferred(kSize / 2);
            }
            TransferRunProbe::Pose(m_run, true, m_rows - 1);
            const double everyMs = TimeTick();
            printf("  one refresh at %d rows, every row changed: %8.2f ms (target <= %.0f ms)%s\n",
                   m_rows, everyMs, kTargetMs, everyMs <= kTargetMs ? "" : "  MISSED");
        }
        TransferRunProbe::Pose(m_run, false, TransferRun::kNoRun);
    }

    int m_rows;
    bool m_everyRowChanged;
    bool m_filled = false;
};

} // namespace bench
