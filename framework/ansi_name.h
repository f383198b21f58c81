// Names between the system's wide form and the program's ANSI code page. A name is usable only
// when its ANSI form names that one file: converted without best-fit or default characters,
// and giving back exactly the same text. "café" would otherwise become "cafe" and "한" "?",
// and an ANSI text with bytes the code page does not define would reach "・".
#pragma once

#include <cstddef>
#include <string>

enum class AnsiName {
    kExact,   // written into the buffer
    kLossy,   // has no exact ANSI form; the buffer holds an empty string
    kTooLong, // exact, but needs more than capacity - 1 bytes; the buffer holds an empty string
};

// Converts a NUL-terminated wide name into out[0 .. capacity).
AnsiName ToAnsiName(const wchar_t* wide, char* out, size_t capacity);

// True when the ANSI text converts to the wide form and back to the very same bytes.
bool IsExactAnsiName(const char* text);

// The wide form of an ANSI text of any length into `wide`; false (wide empty) when it is not
// exact in the sense of IsExactAnsiName.
bool ToExactWide(const char* text, std::wstring& wide);

// The exact ANSI form of a wide text of any length into `ansi`; false (ansi empty) when it has
// none.
bool ToExactAnsi(const wchar_t* wide, std::string& ansi);
