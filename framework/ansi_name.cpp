#include "framework/ansi_name.h"

#include <cstring>
#include <cwchar>
#include <vector>

namespace {

NameConversion g_conversion;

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
    const UINT page = g_conversion.codePage;
    return g_conversion.toWide(page, ConversionFlagsFor(page).toWide, ansi, bytes, back, chars) ==
               chars &&
           wmemcmp(back, wide, static_cast<size_t>(chars)) == 0;
}

// WideCharToMultiByte with the flags the code page allows; `usedDefault` stays FALSE where it
// cannot be asked (the round trip tells a lossy name there).
int ToBytes(const wchar_t* wide, int chars, char* out, int room, BOOL& usedDefault) {
    const UINT page = g_conversion.codePage;
    const ConversionFlags flags = ConversionFlagsFor(page);
    usedDefault = FALSE;
    return g_conversion.toBytes(page, flags.toBytes, wide, chars, out, room, nullptr,
                                flags.askDefault ? &usedDefault : nullptr);
}

} // namespace

ConversionFlags ConversionFlagsFor(UINT codePage) {
    if (codePage == CP_UTF8 || codePage == 54936) { // 54936: GB 18030
        return {WC_ERR_INVALID_CHARS, false, MB_ERR_INVALID_CHARS};
    }
    const bool iso2022 = codePage >= 50220 && codePage <= 50229;
    const bool iscii = codePage >= 57002 && codePage <= 57011;
    if (codePage == 42 || codePage == CP_UTF7 || iso2022 || iscii) { // 42: symbol
        return {0, false, 0};
    }
    return {WC_NO_BEST_FIT_CHARS, true, 0};
}

ScopedNameConversion::ScopedNameConversion(const NameConversion& conversion)
    : m_saved(g_conversion) {
    g_conversion = conversion;
}

ScopedNameConversion::~ScopedNameConversion() {
    g_conversion = m_saved;
}

AnsiName ToAnsiName(const wchar_t* wide, char* out, size_t capacity) {
    const int chars = static_cast<int>(wcslen(wide)) + 1;
    BOOL usedDefault = FALSE;
    const int needed = ToBytes(wide, chars, nullptr, 0, usedDefault);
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
    if (ToBytes(wide, chars, ansi, needed, usedDefault) != needed || usedDefault ||
        !WideFormEquals(ansi, needed, wide, chars)) {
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
    const UINT page = g_conversion.codePage;
    const DWORD flags = ConversionFlagsFor(page).toWide;
    const int chars = g_conversion.toWide(page, flags, text, bytes, nullptr, 0);
    if (chars <= 0) {
        return false;
    }
    wide.resize(static_cast<size_t>(chars));
    g_conversion.toWide(page, flags, text, bytes, wide.data(), chars);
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
    // No UTF-16 unit takes more than three bytes in any code page the conversion may use.
    ansi.assign(3 * wcslen(wide) + 1, '\0');
    if (ToAnsiName(wide, ansi.data(), ansi.size()) != AnsiName::kExact) {
        ansi.clear();
        return false;
    }
    ansi.resize(strlen(ansi.c_str()));
    return true;
}
