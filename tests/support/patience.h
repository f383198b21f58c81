// The bound of every wait in the tests for something that must happen: only a hang misses
// it, also on a loaded two-core machine. Nothing is expected to take anywhere near it.
#pragma once

#include "framework/win32.h"

namespace testing_support {

inline constexpr DWORD kPatientMs = 60000;

} // namespace testing_support
