// HeldLock: holds a slim reader/writer lock exclusively for its scope.
#pragma once

#include "framework/win32.h"

class HeldLock {
public:
    explicit HeldLock(SRWLOCK& lock) : m_lock(lock) { ::AcquireSRWLockExclusive(&m_lock); }
    ~HeldLock() { ::ReleaseSRWLockExclusive(&m_lock); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    SRWLOCK& m_lock;
};
