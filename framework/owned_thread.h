// OwnedThread: a thread of the program's own, started with every step checked and joined by
// its owner before the data it works on goes. Handshake: the one way such a thread and its
// owner wait for each other: a lock, a condition to sleep on, and the owner's request to stop.
#pragma once

#include <atomic>

#include "framework/scoped_handles.h"
#include "framework/win32.h"

class OwnedThread {
public:
    using Body = void (*)(void* context);

    OwnedThread() = default;
    // Joins: the owner must have asked the body to end first.
    ~OwnedThread() { Join(); }
    OwnedThread(const OwnedThread&) = delete;
    OwnedThread& operator=(const OwnedThread&) = delete;

    // Runs body(context) on a new thread with `stackReserve` bytes of stack reserved. False,
    // with nothing started, when the thread could not be made (GetLastError says why).
    bool Start(Body body, void* context, SIZE_T stackReserve,
               int priority = THREAD_PRIORITY_NORMAL);
    bool Started() const { return m_thread.Valid(); }
    // Waits until the thread has ended and forgets it; at once when none runs.
    void Join();
    // True when the body ended by an exception; the thread's edge caught it.
    bool Escaped() const { return m_escaped.load(); }

private:
    static DWORD WINAPI Entry(LPVOID self);

    ThreadHandle m_thread;
    Body m_body = nullptr;
    void* m_context = nullptr;
    std::atomic<bool> m_escaped{false};
};

class Handshake {
public:
    Handshake() = default;
    Handshake(const Handshake&) = delete;
    Handshake& operator=(const Handshake&) = delete;

    // The lock held for a scope; what the two sides share is read and changed under it.
    class Held {
    public:
        explicit Held(Handshake& handshake) : m_handshake(handshake) {
            ::AcquireSRWLockExclusive(&m_handshake.m_lock);
        }
        ~Held() { ::ReleaseSRWLockExclusive(&m_handshake.m_lock); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

        // Sleeps until woken (or, rarely, for no reason: callers look again) with the lock
        // given up meanwhile. False when `ms` passed first.
        bool Wait(DWORD ms = INFINITE) {
            return ::SleepConditionVariableSRW(&m_handshake.m_changed, &m_handshake.m_lock, ms,
                                               0) != FALSE;
        }

    private:
        Handshake& m_handshake;
    };

    void Wake() { ::WakeConditionVariable(&m_changed); }
    void WakeAll() { ::WakeAllConditionVariable(&m_changed); }

    // The owner's request to stop, made under the lock so a side about to sleep sees it, and
    // every sleeper woken. Stopping() may be asked with or without the lock.
    void Stop();
    bool Stopping() const { return m_stopping.load(); }
    // For an owner that starts its thread again.
    void Rearm() { m_stopping.store(false); }

private:
    SRWLOCK m_lock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_changed = CONDITION_VARIABLE_INIT;
    std::atomic<bool> m_stopping{false};
};
