// The base name of a dropped path: its last component cut before its last dot. A dropped
// folder's base name becomes the first component of every item name below it.
#pragma once

#include <cstddef>

struct NameSpan {
    size_t start = 0;  // byte offset in the path
    size_t length = 0; // bytes; 0 for ".cfg" or a path that ends in a separator
};

// Skips a drive ("D:"), takes the part after the last "\" or "/" and cuts it before its
// last dot. Double-byte characters are stepped over whole, so a trail byte 0x5C is neither
// a separator nor part of one.
NameSpan BaseNameOf(const char* path);
