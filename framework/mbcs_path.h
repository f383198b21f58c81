// Separator searches in ANSI code-page paths. Each search walks from the byte where it starts
// and steps over double-byte characters, so a trail byte 0x5C (as in Shift-JIS "ソ") is never
// taken for a backslash. A lead byte right before the terminator never steps past it.
#pragma once

#include <cstddef>

namespace mbcs {

inline constexpr size_t npos = static_cast<size_t>(-1);

// Position of the last '\' in text, or npos.
size_t LastBackslash(const char* text);

// Position of the first '\' at or after byte `from` (from <= strlen(text)), or npos.
size_t NextBackslash(const char* text, size_t from);

// Length of text without its run of trailing backslashes.
size_t TrimmedLength(const char* text);

// Number of bytes the character at text[0] occupies (1 or 2; 1 for a lead byte before NUL).
size_t CharLength(const char* text);

}  // namespace mbcs
