// The Linux host under the tests' Wine: shell commands for what the Windows functions cannot
// make here (a folder mounted, two names that differ only in case), and a path's host name.
#pragma once

#include <string>

namespace testing_support {

// Runs a Linux shell command and returns its exit status (-1 when it could not run). The
// command goes inside double quotes: it may hold single quotes, not double ones.
int RunShell(const std::string& command);

// The host's name of an existing Windows path, in single quotes for a shell command.
std::string HostPath(const std::string& path);

// The same existing file or folder named through Z:\, which the test prefix maps to the
// host's root: a second name for one folder, as a mapped drive or a SUBST drive gives.
std::string ThroughRootDrive(const std::string& path);

} // namespace testing_support
