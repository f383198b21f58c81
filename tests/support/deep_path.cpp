/*
 * Builds the path from whole double-byte names and lets a last name of single-byte 'p's take up
 * the remainder, so no double-byte character is split.
 */
#include "tests/support/deep_path.h"

namespace testing_support {

std::string DeepPath(const std::string& base, size_t bytes) {
    const std::string part = "深い階層のソフォルダ"; // 20 bytes
    std::string path = base;
    // Stops with at most 211 bytes to go, which leaves at most 210 for the last name after its
    // backslash.
    for (int level = 0; path.size() + 1 + 2 * 105 < bytes; ++level) {
        path += "\\";
        for (int i = 0; i < 5; ++i) {
            path += part;
        }
        path += std::to_string(level);
    }
    path += "\\";
    path += std::string(bytes - path.size(), 'p');
    return path;
}

} // namespace testing_support
