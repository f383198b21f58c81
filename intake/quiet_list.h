// QuietList: keeps the queue's list view from repainting while a drop inserts its rows.
// Under Wine a row inserted with redraw on costs milliseconds once the list is long, and a
// repaint tens of them, so the rows are shown at intervals instead (every 150 ms or more,
// so that repainting takes at most about a tenth of the time). When a handler dispatched in
// the middle of a scan runs a loop of its own (a modal window), a guard timer that only such
// a loop can fire turns redraw back on, so the list paints normally under the window.
#pragma once

#include "framework/win32.h"

class QuietList {
public:
    explicit QuietList(HWND list);
    ~QuietList();
    QuietList(const QuietList&) = delete;
    QuietList& operator=(const QuietList&) = delete;

    // Redraw back on and the list repainted now, if this drop had turned it off.
    void Release();
    // Before a row goes in: redraw off.
    void BeforeInsert();
    // True when rows inserted since the last show are due to be shown (the interval has
    // passed); Show then repaints the list with them.
    bool Due(DWORD now) const;
    void Show() { RedrawOn(true); }

    // Around the dispatch of a message of the scan. Other code may change the redraw state
    // meanwhile, so it is set again before the next row.
    void EnterDispatch() { m_dispatching = true; }
    void LeaveDispatch();
    // A tick of a guard timer (of any drop), which scans do not dispatch.
    static bool IsGuardTick(const MSG& message);

    static constexpr DWORD kShowEveryMs = 150;
    static constexpr DWORD kGuardEveryMs = 200;

private:
    void RedrawOn(bool paintNow);
    static void CALLBACK OnGuardTimer(HWND, UINT, UINT_PTR id, DWORD);

    HWND m_list;
    QuietList* m_outer;     // the drop this one runs inside, if any
    bool m_off = false;     // redraw is surely off
    bool m_unshown = false; // this drop turned redraw off and has not turned it on since
    bool m_dispatching = false;
    DWORD m_shownAt = 0;
    DWORD m_showEvery = kShowEveryMs;
    UINT_PTR m_guard = 0;

    static thread_local QuietList* t_innermost;
};
