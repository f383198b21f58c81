// Names in the host's /tmp, which every test suite on the machine shares: several build folders
// at once, each with several Wine servers (one per prefix), whose Windows process ids start
// from the same number and so repeat from one server to the next. A name is taken by creating
// it exclusively; one that exists already (another suite's, or left by a killed test) makes
// the next one be drawn, so no two tests ever share a name, and none removes another's.
#pragma once

#include <string>

namespace testing_support {

// Creates the empty folder /tmp/aogame-<tag>-<…> and returns its name (no path).
std::string ClaimHostTmpFolder(const std::string& tag);
// Creates the empty file /tmp/aogame-<tag>-<…> and returns its name (no path).
std::string ClaimHostTmpFile(const std::string& tag);

} // namespace testing_support
