// A brief poll: a side that finds nothing to do looks again for a moment before it sleeps,
// since waking a sleeping thread is dear (on a virtual machine an idle processor must be woken
// first, which can take longer than the work waited for). It helps only where the other side
// runs on another processor.
#pragma once

#include "framework/win32.h"

// True when the process may run on more than one processor (its affinity allows it).
bool HasOtherProcessors();

// Performance-counter ticks of `microseconds`; 0 (never poll) on a single processor.
LONGLONG BriefPollTicks(LONGLONG microseconds);

inline LONGLONG PerformanceTicks() {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// Polls until `ready()` holds or `ticks` have passed; the caller checks again under its lock
// either way.
template <class Ready> void BriefPoll(LONGLONG ticks, Ready ready) {
    if (ticks == 0) {
        return;
    }
    const LONGLONG until = PerformanceTicks() + ticks;
    while (!ready() && PerformanceTicks() <= until) {
        YieldProcessor(); // a macro: the pause instruction
    }
}
