// HDROP handles as the shell hands them over, for tests and benchmarks that drop in-process.
#pragma once

#include <string>
#include <vector>

#include "framework/win32.h"

namespace testing_support {

// An HDROP of these ANSI paths in GlobalAlloc memory (the drop's handler releases it).
HDROP MakeDrop(const std::vector<std::string>& paths);
// An HDROP of wide paths (DROPFILES.fWide), as the shell sends them.
HDROP MakeWideDrop(const std::vector<std::wstring>& paths);

} // namespace testing_support
