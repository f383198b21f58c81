// The one-second refresh with a huge queue: 100,000 rows, the run at the last row. Prints the
// time of one OnTimer call when only the current row moved (every tick of a long run), and
// for comparison the tick after which every row changed.
#include "bench/bench_support.h"
#include "bench/refresh_window.h"

int main() {
    InitCommonControls();
    // The window loads init.dat from the current folder: give it an empty one of its own.
    bench::ScratchFolder folder("aogame-bench-timer");
    bench::RefreshWindow dialog(100000, "target under 20 ms", true);
    dialog.DoModal();
    fflush(stdout);
    return 0;
}
