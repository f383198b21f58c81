// Paths of a chosen length, made of double-byte folder names, for the tests of deep trees.
#pragma once

#include <cstddef>
#include <string>

namespace testing_support {

// `base` followed by folder names of about 100 bytes of double-byte characters (one with the
// trail byte 0x5C), so that the whole has exactly `bytes` bytes (bytes > base's length + 2).
std::string DeepPath(const std::string& base, size_t bytes);

} // namespace testing_support
