/*
 * Lets C-style writers fill the string in place: GetBuffer hands out the storage, ReleaseBuffer
 * settles the length afterwards, and Format does both steps itself.
 */
#include "framework/cstring.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

char* CString::GetBuffer(int minLength) {
    if (minLength > GetLength()) {
        m_text.resize(static_cast<size_t>(minLength));
    }
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) {
        newLength = static_cast<int>(strnlen(m_text.c_str(), m_text.size()));
    }
    if (static_cast<size_t>(newLength) <= m_text.size()) {
        m_text.resize(static_cast<size_t>(newLength));
    }
}

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // Measuring uses up its argument list, so it works on the copy and leaves args for the second
    // pass.
    const int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        m_text.clear();
    } else {
        // One byte more for the terminator vsnprintf writes: "ab" gets 3 bytes here and is cut
        // back to 2.
        m_text.resize(static_cast<size_t>(length) + 1);
        vsnprintf(m_text.data(), m_text.size(), format, args);
        m_text.resize(static_cast<size_t>(length));
    }
    va_end(args);
}
