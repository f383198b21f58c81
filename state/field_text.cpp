#include "state/field_text.h"

#include <cstring>

#include "framework/win32.h"

namespace {

// The longest run of whole characters of text[0..length) that fits in `room` bytes.
size_t WholeCharacters(const char* text, size_t length, size_t room) {
    if (length <= room) {
        return length;
    }
    size_t end = 0;
    while (end < room) {
        const size_t step = IsDBCSLeadByte(static_cast<BYTE>(text[end])) ? 2 : 1;
        if (end + step > room) {
            break;
        }
        end += step;
    }
    return end;
}

} // namespace

size_t FieldTextLength(const char* field, size_t width) {
    if (width == 0) {
        return 0;
    }
    const void* terminator = memchr(field, '\0', width);
    if (terminator != nullptr) {
        return static_cast<size_t>(static_cast<const char*>(terminator) - field);
    }
    return WholeCharacters(field, width, width - 1);
}

void TerminateField(char* field, size_t width) {
    if (width != 0 && memchr(field, '\0', width) == nullptr) {
        field[FieldTextLength(field, width)] = '\0';
    }
}

void CopyIntoField(char* field, size_t width, const char* text) {
    if (width == 0) {
        return;
    }
    const size_t length = WholeCharacters(text, strlen(text), width - 1);
    memcpy(field, text, length);
    field[length] = '\0';
}
