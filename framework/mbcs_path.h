// Separator searches and cuts in texts of the program's code page (932), whatever the system's.
// Each search walks from the byte where it starts and steps over double-byte characters, so a
// trail byte 0x5C (as in Shift-JIS "ソ") is never taken for a backslash. A lead byte right before
// the terminator never steps past it.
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

// The longest run of whole characters of text[0 .. length) that fits in `room` bytes: a text
// cut short never ends in a lead byte without its trail byte.
size_t WholeCharacters(const char* text, size_t length, size_t room);

// Bytes of the text a fixed-size field of `width` bytes holds: up to its terminator, or, when
// it has none (a damaged record), the whole characters that fit in width - 1 bytes.
size_t FieldTextLength(const char* field, size_t width);

} // namespace mbcs
