/*
 * Keeps one byte for the terminator; a zero width returns early, as width - 1 would wrap.
 */
#include "state/field_text.h"

#include <cstring>

#include "framework/mbcs_path.h"

void CopyIntoField(char* field, size_t width, const char* text) {
    if (width == 0) {
        return;
    }
    const size_t length = mbcs::WholeCharacters(text, strlen(text), width - 1);
    memcpy(field, text, length);
    field[length] = '\0';
}
