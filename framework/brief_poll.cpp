#include "framework/brief_poll.h"

bool HasOtherProcessors() {
    // The process's own processors: one pinned to a single processor has no other side to
    // poll for, however many the machine has.
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) {
        return (process & (process - 1)) != 0;
    }
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 1;
}

LONGLONG BriefPollTicks(LONGLONG microseconds) {
    if (!HasOtherProcessors()) {
        return 0;
    }
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart * microseconds / 1000000;
}
