// The items a dropped folder should give, found by a walk of our own in the order the
// system's search returns the entries (ANSI names; for folders without links).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct WalkEntry {
    std::string name;
    std::string source;
    int32_t size;
};

std::vector<WalkEntry> ExpectedWalk(const std::string& folder, const std::string& prefix);

}  // namespace testing_support
