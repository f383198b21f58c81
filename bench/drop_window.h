// The real main window with a stopwatch around one drop: how long until its rows are in, the
// longest wait of another thread for the window's answer meanwhile, the longest gaps between
// handled timer ticks (the program's one-second timer and an own 100 ms one), how often the
// list and the window repainted, rows at each whole second, and the peak working set before
// and after.
#pragma once

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "bench/answer_watch.h"
#include "bench/bench_support.h"
#include "framework/message_pump.h"
#include "res/resource.h"
#include "tests/support/drop_files.h"
#include "tests/support/state_journal_probe.h"
#include "ui/transfer_dlg.h"

namespace bench {

class DropWindow : public CTransferDlg {
public:
    explicit DropWindow(std::vector<std::string> paths) : m_paths(std::move(paths)) {}

    double dropSeconds = 0;
    int rows = 0;
    double longestProgramTickGap = 0;
    double longestOwnTickGap = 0;
    double longestAnswer = 0;
    int questions = 0;
    double longestGapEndedAt = 0; // seconds into the drop
    int rowsAtLongestGap = 0;
    int programTicksDuringDrop = 0;
    int listPaintsDuringDrop = 0;
    int windowPaintsDuringDrop = 0;
    Memory before{};
    Memory after{};
    std::string rowsPerSecond; // rows in at each whole second of the drop
    // The longest a row in the list waited for init.dat's count to cover it (what a kill would
    // lose), during the drop and after its end.
    double longestCountWait = 0;
    double countedAfterDrop = -1;

    static constexpr UINT kOwnTimerMs = 100;

    // The rows in so far; any thread may ask.
    int RowsNow() const { return m_items.Count(); }

    // The figures of the drop beside a bare walk of the same tree.
    void PrintFigures(double walkSeconds, const char* dropTarget, const char* memoryTarget) const {
        printf("  rows in after a drop of        %8.3f s   (%d rows; %s)\n", dropSeconds, rows,
               dropTarget);
        printf("  rows in after each second     %s\n", rowsPerSecond.c_str());
        if (walkSeconds >= 0) {
            printf("  bare FindFirst/FindNext walk   %8.3f s   (drop / walk %.2f)\n", walkSeconds,
                   walkSeconds > 0 ? dropSeconds / walkSeconds : 0.0);
        }
        printf("  longest answer to a question   %8.3f s   (WM_NULL sent from another thread every "
               "10 ms, %d times; target: 1.5 s)%s\n",
               longestAnswer, questions, longestAnswer <= 1.5 ? "" : "  MISSED");
        printf("  longest gap, program's 1 s timer %6.3f s   (%d ticks during the drop; target: "
               "1.5 s; ended %.1f s into it, at %d rows)\n",
               longestProgramTickGap, programTicksDuringDrop, longestGapEndedAt, rowsAtLongestGap);
        printf("  longest gap, own %u ms timer    %6.3f s\n", kOwnTimerMs, longestOwnTickGap);
        printf("  longest a row waited for its count in init.dat %6.3f s during the drop, all "
               "counted %.3f s after its end (target: 1 s)%s\n",
               longestCountWait, countedAfterDrop,
               longestCountWait <= 1.0 && countedAfterDrop <= 1.0 ? "" : "  MISSED");
        printf("  list view paints during drop   %8d\n", listPaintsDuringDrop);
        printf("  window paints during drop      %8d   (a corner invalidated every %u ms)\n",
               windowPaintsDuringDrop, kOwnTimerMs);
        const std::string target = std::string(" (") + memoryTarget + ")";
        PrintMemoryPerItem(before, after, rows, target.c_str());
    }

protected:
    BOOL OnInitDialog() override {
        CTransferDlg::OnInitDialog();
        t_listProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
            m_list.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingListProc)));
        SetDlgItemText(IDC_DESTINATION, "C:\\bench-destination");
        CheckDlgButton(m_hWnd, IDC_COPY, BST_CHECKED);
        ::SetTimer(m_hWnd, kOwnTimer, kOwnTimerMs, nullptr);
        PostMessage(kStartMessage);
        return TRUE;
    }

    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (message == kStartMessage) {
            Sleep(200); // let the window settle before the empty-window figure
            before = MemoryNow();
            PostMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(testing_support::MakeDrop(m_paths)));
            return true;
        }
        if (message == WM_DROPFILES) {
            const int paintsBefore = t_listPaints;
            m_dropping = true;
            m_lastProgramTick = m_lastOwnTick = Seconds();
            const double start = m_dropStart = m_lastProgramTick;
            AnswerWatch answers(m_hWnd);
            try {
                CTransferDlg::OnWndMsg(message, wParam, lParam, result);
            } catch (const std::bad_alloc&) {
                printf("  !! out of memory during the drop, after %d rows\n", m_items.Count());
            } catch (...) {
                printf("  !! the drop failed after %d rows\n", m_items.Count());
            }
            dropSeconds = Seconds() - start;
            answers.Stop();
            longestAnswer = answers.LongestSeconds();
            questions = answers.Questions();
            m_dropping = false;
            rows = m_list.GetItemCount();
            listPaintsDuringDrop = t_listPaints - paintsBefore;
            after = MemoryNow();
            const double ended = Seconds();
            PumpMessagesUntil([&] {
                return StateJournalProbe::Records(m_journal) >= m_items.Count() ||
                       !m_journal.Active() || Seconds() - ended > 120;
            });
            countedAfterDrop = Seconds() - ended;
            EndDialog(IDCANCEL); // without the save: this is about intake
            return true;
        }
        if (message == WM_TIMER && m_dropping) {
            const double now = Seconds();
            if (wParam == kOwnTimer) {
                longestOwnTickGap = std::max(longestOwnTickGap, now - m_lastOwnTick);
                m_lastOwnTick = now;
                m_rowTimes.push_back({now, m_items.Count()});
                const int counted = StateJournalProbe::Records(m_journal);
                while (m_firstUncounted < m_rowTimes.size() &&
                       m_rowTimes[m_firstUncounted].second <= counted) {
                    ++m_firstUncounted;
                }
                if (m_firstUncounted < m_rowTimes.size()) {
                    longestCountWait =
                        std::max(longestCountWait, now - m_rowTimes[m_firstUncounted].first);
                }
                if (now - m_dropStart >= m_nextSecond) {
                    char rowsNow[16];
                    snprintf(rowsNow, sizeof rowsNow, " %d", m_items.Count());
                    rowsPerSecond += rowsNow;
                    m_nextSecond += 1;
                }
                // The window must keep repainting during the walk: a corner away from the list.
                RECT corner{0, 0, 8, 8};
                ::InvalidateRect(m_hWnd, &corner, FALSE);
                return true;
            }
            if (now - m_lastProgramTick > longestProgramTickGap) {
                longestProgramTickGap = now - m_lastProgramTick;
                longestGapEndedAt = now - m_dropStart;
                rowsAtLongestGap = m_items.Count();
            }
            m_lastProgramTick = now;
            ++programTicksDuringDrop;
        }
        if (message == WM_TIMER && wParam == kOwnTimer) {
            return true;
        }
        if (message == WM_PAINT && m_dropping) {
            ++windowPaintsDuringDrop;
        }
        return CTransferDlg::OnWndMsg(message, wParam, lParam, result);
    }

private:
    static constexpr UINT kStartMessage = WM_APP + 70;
    static constexpr UINT_PTR kOwnTimer = 77;

    // Counts the list view's paints.
    static LRESULT CALLBACK CountingListProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
        if (message == WM_PAINT) {
            ++t_listPaints;
        }
        return CallWindowProcA(t_listProc, window, message, wParam, lParam);
    }

    static inline thread_local WNDPROC t_listProc = nullptr;
    static inline thread_local int t_listPaints = 0;

    std::vector<std::string> m_paths;
    bool m_dropping = false;
    double m_lastProgramTick = 0;
    double m_lastOwnTick = 0;
    double m_dropStart = 0;
    double m_nextSecond = 1;
    std::vector<std::pair<double, int>> m_rowTimes; // rows in at each own tick
    size_t m_firstUncounted = 0;
};

} // namespace bench
