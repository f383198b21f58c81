// Waiting out a file that is held for a moment (in use by a virus scanner, an indexer, a sync
// client, a program still writing it) or a network that drops for a moment, instead of failing
// the copy at once: the step is tried again after a growing wait, about 30 s in all, before
// its error is given up. A stop ends a wait at once. Runs on the thread carrying the copy out;
// a run waits on its worker only, where the item's row can show the wait.
#pragma once

#include <atomic>

#include "framework/win32.h"

// The errors that pass by themselves: sharing and lock violations, a file mapped by another
// program, and a share or connection that went away for a moment. Every other error (access
// denied, not found, disk full) is reported at once.
bool IsTransientError(DWORD error);

class TransientWait {
public:
    // `cancel` is the run's flag, watched during every wait; `waiting`, when given, is true
    // while a wait goes on (the window shows it in the item's row). Without `waits` a passing
    // error is given up at once, for a caller that has the step tried again elsewhere.
    TransientWait(const BOOL& cancel, std::atomic<bool>* waiting, bool waits = true)
        : m_cancel(cancel), m_waiting(waiting), m_waits(waits ? 0 : kNoWaits) {}

    // After a step failed with `error`: waits and answers true when the step is worth another
    // try; false when the error is not a passing one, the waits are spent, or a stop came
    // (Stopped() then says so). GetLastError is `error` again on return.
    bool Again(DWORD error);
    bool Stopped() const;

private:
    const BOOL& m_cancel;
    std::atomic<bool>* m_waiting;
    static constexpr int kNoWaits = 1 << 16; // past any count of waits
    int m_waits;                             // waits made so far
};
