// Text in the fixed-size fields of the state file's records. A field read from a damaged file
// may lack its terminator, and a text copied in must stay inside its field; either way the cut
// falls between characters, so no lead byte is left without its trail byte.
#pragma once

#include <cstddef>

#include "framework/mbcs_path.h"

// Copies text and its terminator into the field, cut between characters when it does not
// fit. The bytes after the terminator keep what they held.
void CopyIntoField(char* field, size_t width, const char* text);

// Bytes of the text the field holds (mbcs::FieldTextLength).
template <size_t N> size_t FieldTextLength(const char (&field)[N]) {
    return mbcs::FieldTextLength(field, N);
}
template <size_t N> void CopyIntoField(char (&field)[N], const char* text) {
    CopyIntoField(field, N, text);
}
