// Whether every thread of the test process has begun running its code. Wine crashes the
// process (a segmentation fault in its own signal handler) when the exit stops a thread that
// is still being set up; GoogleTest starts such a thread, which watches each thread that uses
// its per-thread state (SCOPED_TRACE, an assertion), at any moment of a test. The test
// program's main waits for these threads before the process ends.
#pragma once

#include "framework/win32.h"

namespace testing_support {

// Threads of the process that the system lists but that have not yet started: created and
// not yet run (or held suspended), counted against those that announced their start.
int ThreadsNotStarted();

// Waits until every thread of the process has started; false when one still has not after
// `timeoutMs` (a thread held suspended for good).
bool AwaitThreadStarts(DWORD timeoutMs);

} // namespace testing_support
