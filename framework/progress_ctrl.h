// CProgressCtrl: the progress bar with a 32-bit range and position.
#pragma once

#include "framework/wnd.h"

class CProgressCtrl : public CWnd {
public:
    void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, lower, upper); }
    int SetPos(int position) { return static_cast<int>(SendMessage(PBM_SETPOS, position)); }
    // The same, the bar repainted with the window's next paint instead of at once: the bar
    // paints itself within PBM_SETPOS, which costs milliseconds under Wine.
    void SetPosPaintedLater(int position) {
        const BOOL back = position < GetPos();
        SetRedraw(FALSE);
        SetPos(position);
        SetRedraw(TRUE);
        ::InvalidateRect(m_hWnd, nullptr, back);
    }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
    int GetRangeUpper() const { return static_cast<int>(SendMessage(PBM_GETRANGE, FALSE, 0)); }
    int GetRangeLower() const { return static_cast<int>(SendMessage(PBM_GETRANGE, TRUE, 0)); }
};
