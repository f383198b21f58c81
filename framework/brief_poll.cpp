#include "framework/brief_poll.h"

bool HasOtherProcessors() {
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
