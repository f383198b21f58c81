// Names between the system's wide form and the program's code page, 932 (Shift-JIS), whatever
// the system's ANSI code page is: records, rows and the state file hold those bytes. A name is
// usable only when its 932 form names that one file: converted without best-fit or default
// characters, and giving back exactly the same text. "café" would otherwise become "cafe" and
// "한" "?", and a text with bytes the code page does not define would reach "・".
#pragma once

#include <cstddef>
#include <string>

#include "framework/win32.h"

// The code page of every name and text the program keeps, its own texts included.
inline constexpr UINT kNameCodePage = 932;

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

// The flags a conversion may pass for a code page. Windows refuses WC_NO_BEST_FIT_CHARS and
// the default-character arguments for UTF-8 (65001), GB 18030, the ISO-2022 and ISCII pages
// and the symbol page (ERROR_INVALID_FLAGS); those pages have no best fit to turn off.
struct ConversionFlags {
    DWORD toBytes;   // WideCharToMultiByte's flags
    bool askDefault; // whether lpUsedDefaultChar may be given
    DWORD toWide;    // MultiByteToWideChar's flags
};
ConversionFlags ConversionFlagsFor(UINT codePage);

// The code page and the system calls the conversions above use. Tests put in another code
// page, or calls that hold the flag rules Windows enforces and Wine 8 does not.
struct NameConversion {
    UINT codePage = kNameCodePage;
    int(WINAPI* toBytes)(UINT, DWORD, LPCWCH, int, LPSTR, int, LPCCH,
                         LPBOOL) = ::WideCharToMultiByte;
    int(WINAPI* toWide)(UINT, DWORD, LPCCH, int, LPWSTR, int) = ::MultiByteToWideChar;
};

// Puts `conversion` in place for the object's life; for tests, on one thread, with no worker
// or window converting meanwhile.
class ScopedNameConversion {
public:
    explicit ScopedNameConversion(const NameConversion& conversion);
    ~ScopedNameConversion();
    ScopedNameConversion(const ScopedNameConversion&) = delete;
    ScopedNameConversion& operator=(const ScopedNameConversion&) = delete;

private:
    NameConversion m_saved;
};
