// QuietList: keeps the queue's list view from repainting after every row a drop inserts
// (each repaint costs far more than the row itself), while rows still appear every ~150 ms
// and the list paints normally whenever other handlers run in the middle of a scan.
#pragma once

#include "framework/win32.h"

class QuietList {
public:
    explicit QuietList(HWND list) : m_list(list) {}
    ~QuietList() { Release(); }
    QuietList(const QuietList&) = delete;
    QuietList& operator=(const QuietList&) = delete;

    // Redraw back on and the list repainted now, if this drop had turned it off.
    void Release();
    // Before a row goes in: redraw off.
    void BeforeInsert();
    // Every ~150 ms while redraw is off: show the rows inserted so far, now.
    void Pace(DWORD now);
    // Before a message of the scan is dispatched: redraw on again unless the message runs
    // none of the program's handlers, since a handler may open a modal window or change rows.
    void BeforeDispatch(const MSG& message, DWORD now);

    static constexpr DWORD kShowEveryMs = 150;

private:
    void RedrawOn(bool paintNow, DWORD now);

    HWND m_list;
    bool m_quiet = false;  // redraw is off (as far as this drop has set it)
    DWORD m_shownAt = 0;
};
