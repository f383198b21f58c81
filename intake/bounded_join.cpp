/*
 * Adds up the sizes of the parts before copying, so a join that does not fit leaves no partial
 * text.
 */
#include "intake/bounded_join.h"

#include <cstring>

bool JoinInto(char* field, size_t capacity, std::initializer_list<std::string_view> parts) {
    size_t length = 0;
    for (std::string_view part : parts) {
        length += part.size();
    }
    if (capacity == 0) {
        return false;
    }
    // Equality is refused too, since the terminator needs one more byte.
    if (length >= capacity) {
        field[0] = '\0';
        return false;
    }
    char* cursor = field;
    for (std::string_view part : parts) {
        memcpy(cursor, part.data(), part.size());
        cursor += part.size();
    }
    *cursor = '\0';
    return true;
}
