// Joining texts into the fixed-size buffers and fields of intake without ever cutting a
// path short: a result that does not fit is refused as a whole.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

// Writes the parts one after another and a terminator into field[0 .. capacity). Returns
// false, leaving field empty, when they need more than capacity - 1 bytes.
bool JoinInto(char* field, size_t capacity, std::initializer_list<std::string_view> parts);
