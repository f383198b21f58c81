// The one-second refresh with a huge queue: 100,000 rows, the run at the last row. Prints the
// time of one OnTimer call when only the current row moved (every tick of a long run), and
// for comparison the tick after which every row changed.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "res/resource.h"
#include "tests/support/transfer_run_probe.h"
#include "ui/transfer_dlg.h"

namespace {

constexpr int kRows = 100000;
constexpr int kTicks = 20;
constexpr int32_t kSize = 1000000;
constexpr UINT kRunBench = WM_APP + 40;

class BenchDialog : public CTransferDlg {
protected:
    BOOL OnInitDialog() override {
        const BOOL result = CTransferDlg::OnInitDialog();
        KillTimer(1);  // ticks are called one by one below
        PostMessage(kRunBench);
        return result;
    }
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (message == kRunBench) {
            Run();
            return true;
        }
        return CTransferDlg::OnWndMsg(message, wParam, lParam, result);
    }

private:
    double TimeTick() {
        LARGE_INTEGER start;
        LARGE_INTEGER end;
        QueryPerformanceCounter(&start);
        OnTimer(1);
        QueryPerformanceCounter(&end);
        return bench::Milliseconds(start, end);
    }

    void Run() {
        // A long run: every row before the last is done, the last one is being copied.
        LARGE_INTEGER start;
        LARGE_INTEGER end;
        QueryPerformanceCounter(&start);
        m_list.SetRedraw(FALSE);
        QueueView queue = Queue();
        for (int i = 0; i < kRows; ++i) {
            TransferItem item{};
            snprintf(item.source, sizeof item.source, "C:\\src\\file%06d.bin", i);
            snprintf(item.name, sizeof item.name, "file%06d.bin", i);
            snprintf(item.destination, sizeof item.destination, "D:\\dest");
            item.size = kSize;
            item.transferred = i == kRows - 1 ? 0 : kSize;
            item.mode = kModeCopy;
            AddQueueRow(queue, item, RowTexts::kComputed);
        }
        m_list.SetRedraw(TRUE);
        ::UpdateWindow(m_hWnd);
        QueryPerformanceCounter(&end);
        printf("fill: %d rows added in %.0f ms\n", kRows, bench::Milliseconds(start, end));

        TransferRunProbe::Pose(m_run, true, kRows - 1);
        const TransferList::Entry current = m_items.At(kRows - 1);
        std::vector<double> ticks;
        for (int tick = 1; tick <= kTicks; ++tick) {
            StoreTransferred(current->item, kSize / kTicks * tick);
            ticks.push_back(TimeTick());
            ::UpdateWindow(m_hWnd);  // the repaint of the changed row, outside the tick
        }
        std::sort(ticks.begin(), ticks.end());
        printf(
            "OnTimer, %d rows, index at the last row, one row moved: median %.2f ms, min %.2f ms, "
            "max %.2f ms over %d ticks (target under 20 ms)\n",
            kRows, ticks[ticks.size() / 2], ticks.front(), ticks.back(), kTicks);

        // For comparison: every row's transferred count changed since the last tick.
        for (int i = 0; i < kRows; ++i) {
            StoreTransferred(m_items.At(i)->item, kSize / 2);
        }
        printf("OnTimer, %d rows, every row changed: %.0f ms\n", kRows, TimeTick());

        TransferRunProbe::Pose(m_run, false, TransferRun::kNoRun);
        EndDialog(IDCANCEL);  // no save: the bench leaves no state file behind
    }
};

}  // namespace

int main() {
    InitCommonControls();
    // The window loads init.dat from the current folder: give it an empty one of its own.
    bench::ScratchFolder folder("aogame-bench-timer");
    BenchDialog dialog;
    dialog.DoModal();
    fflush(stdout);
    return 0;
}
