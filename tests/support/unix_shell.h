// Linux commands from a test under Wine, for what only the Linux side can make: mounts, named
// pipes and sockets.
#pragma once

#include <string>

namespace testing_support {

// Runs a Linux shell command and returns its exit status (-1 when it could not run). Wine
// starts Linux programs as they are, but their end and status do not come back through the
// process handle, so the shell leaves its status in a file that is waited for.
int RunShell(const std::string& command);

} // namespace testing_support
