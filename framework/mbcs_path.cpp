/*
 * Steps forward through text by whole characters, so lead and trail bytes stay paired while
 * backslashes are sought. WholeCharacters is bounded by byte counts instead of a terminator, and
 * FieldTextLength builds on it.
 */
#include "framework/mbcs_path.h"

#include <cstring>

#include "framework/ansi_name.h"
#include "framework/win32.h"

namespace mbcs {

size_t CharLength(const char* text) {
    if (IsDBCSLeadByteEx(kNameCodePage, static_cast<BYTE>(text[0])) && text[1] != '\0') {
        return 2;
    }
    return 1;
}

size_t LastBackslash(const char* text) {
    size_t found = npos;
    for (size_t i = 0; text[i] != '\0'; i += CharLength(text + i)) {
        if (text[i] == '\\') {
            found = i;
        }
    }
    return found;
}

size_t NextBackslash(const char* text, size_t from) {
    for (size_t i = from; text[i] != '\0'; i += CharLength(text + i)) {
        if (text[i] == '\\') {
            return i;
        }
    }
    return npos;
}

size_t TrimmedLength(const char* text) {
    size_t end = 0; // one past the last character that is not a trailing backslash
    for (size_t i = 0; text[i] != '\0'; i += CharLength(text + i)) {
        if (text[i] != '\\') {
            end = i + CharLength(text + i);
        }
    }
    return end;
}

size_t WholeCharacters(const char* text, size_t length, size_t room) {
    if (length <= room) {
        return length;
    }
    size_t end = 0;
    while (end < room) {
        // With room 3 and a two-byte character at byte 2, end stays 2, since 2 + 2 exceeds 3.
        const size_t step = IsDBCSLeadByteEx(kNameCodePage, static_cast<BYTE>(text[end])) ? 2 : 1;
        if (end + step > room) {
            break;
        }
        end += step;
    }
    return end;
}

size_t FieldTextLength(const char* field, size_t width) {
    if (width == 0) {
        return 0;
    }
    // Without a terminator strnlen gives width, one more than the room, so the cut applies.
    return WholeCharacters(field, strnlen(field, width), width - 1);
}

} // namespace mbcs
