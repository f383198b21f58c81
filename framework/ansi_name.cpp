#include "framework/ansi_name.h"

#include <cstring>
#include <cwchar>
#include <vector>

#include "framework/win32.h"

namespace {

// Converts `bytes` ANSI bytes (their terminator included) to the wide form and answers
// whether that gives `chars` wide characters equal to `wide`.
bool WideFormEquals(const char* ansi, int bytes, const wchar_t* wide, int chars) {
    wchar_t local[MAX_PATH];
    std::vector<wchar_t> spill;
    wchar_t* back = local;
    if (chars > MAX_PATH) {
        spill.resize(static_cast<size_t>(chars));
        back = spill.data();
    }
    return ::MultiByteToWideChar(CP_ACP, 0, ansi, bytes, back, chars) == chars &&
           wmemcmp(back, wide, static_cast<size_t>(chars)) == 0;
}

} // namespace

AnsiName ToAnsiName(const wchar_t* wide, char* out, size_t capacity) {
    const int chars = static_cast<int>(wcslen(wide)) + 1;
    BOOL usedDefault = FALSE;
    const int needed = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, chars, nullptr,
                                             0, nullptr, &usedDefault);
    const auto refuse = [&](AnsiName why) {
        if (capacity > 0) {
            out[0] = '\0';
        }
        return why;
    };
    if (needed <= 0 || usedDefault) {
        return refuse(AnsiName::kLossy);
    }
    // A name too long for the buffer is converted aside, so it is still told apart from a
    // lossy one.
    std::vector<char> spill;
    char* ansi = out;
    if (static_cast<size_t>(needed) > capacity) {
        spill.resize(static_cast<size_t>(needed));
        ansi = spill.data();
    }
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, chars, ansi, needed, nullptr,
                          &usedDefault);
    if (usedDefault || !WideFormEquals(ansi, needed, wide, chars)) {
        return refuse(AnsiName::kLossy);
    }
    if (ansi != out) {
        return refuse(AnsiName::kTooLong);
    }
    return AnsiName::kExact;
}

bool IsExactAnsiName(const char* text) {
    std::wstring wide;
    return ToExactWide(text, wide);
}

bool ToExactWide(const char* text, std::wstring& wide) {
    wide.clear();
    const int bytes = static_cast<int>(strlen(text)) + 1;
    const int chars = ::MultiByteToWideChar(CP_ACP, 0, text, bytes, nullptr, 0);
    if (chars <= 0) {
        return false;
    }
    wide.resize(static_cast<size_t>(chars));
    ::MultiByteToWideChar(CP_ACP, 0, text, bytes, wide.data(), chars);
    char local[MAX_PATH];
    std::vector<char> spill;
    char* back = local;
    if (static_cast<size_t>(bytes) > sizeof local) {
        spill.resize(static_cast<size_t>(bytes));
        back = spill.data();
    }
    if (ToAnsiName(wide.c_str(), back, static_cast<size_t>(bytes)) != AnsiName::kExact ||
        memcmp(back, text, static_cast<size_t>(bytes)) != 0) {
        wide.clear();
        return false;
    }
    wide.resize(static_cast<size_t>(chars) - 1);
    return true;
}

bool ToExactAnsi(const wchar_t* wide, std::string& ansi) {
    // Every wide character takes at most two bytes of this code page.
    ansi.assign(2 * wcslen(wide) + 1, '\0');
    if (ToAnsiName(wide, ansi.data(), ansi.size()) != AnsiName::kExact) {
        ansi.clear();
        return false;
    }
    ansi.resize(strlen(ansi.c_str()));
    return true;
}
