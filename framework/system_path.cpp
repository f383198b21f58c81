#include "framework/system_path.h"

#include <cstring>
#include <cwchar>

#include "framework/ansi_name.h"
#include "framework/win32.h"
#include "framework/wow64_redirection.h"

namespace {

constexpr wchar_t kPrefix[] = L"\\\\?\\";
constexpr wchar_t kSharePrefix[] = L"\\\\?\\UNC\\";
constexpr size_t kPrefixLength = 4;

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool IsDriveLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

enum class Root { kNone, kDrive, kShare, kSystem };

// What kind of absolute path the text is, in the backslash form the system gives.
Root RootOf(const std::wstring& path) {
    if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && path[2] == L'\\') {
        return Root::kDrive;
    }
    // Tested before the share: "\\?\D:\a" also starts with two backslashes and a non-separator,
    // and would otherwise get the UNC prefix.
    if (path.size() >= 4 && path[0] == L'\\' && path[1] == L'\\' &&
        (path[2] == L'?' || path[2] == L'.') && path[3] == L'\\') {
        return Root::kSystem;
    }
    if (path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && !IsSeparator(path[2])) {
        return Root::kShare;
    }
    return Root::kNone;
}

// The path as the system resolves a path that is not fully qualified.
bool FullPath(const std::wstring& path, std::wstring& full) {
    // The size asked for counts the terminator, the length returned below does not. A length of
    // `needed` or more means the result outgrew the buffer, as when the current folder changed
    // between the calls.
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return false;
    }
    full.assign(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) {
        return false;
    }
    full.resize(length);
    return true;
}

// Appends text[from ..) to out, each run of backslashes as one.
void AppendCollapsed(std::wstring& out, const std::wstring& text, size_t from) {
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] == L'\\' && !out.empty() && out.back() == L'\\') {
            continue;
        }
        out += text[i];
    }
}

} // namespace

bool ToSystemPath(const char* path, std::wstring& wide) {
    wide.clear();
    std::wstring exact;
    if (!ToExactWide(path, exact)) {
        return false;
    }
    Root root = RootOf(exact);
    const bool qualified = root != Root::kNone;
    if (root == Root::kNone) {
        std::wstring full;
        if (!FullPath(exact, full)) {
            return false;
        }
        exact.swap(full);
        root = RootOf(exact);
    }
    switch (root) {
    case Root::kDrive:
        wide.reserve(kPrefixLength + exact.size());
        wide = kPrefix;
        AppendCollapsed(wide, exact, 0);
        // A path the program was given in full names the System32 the user sees; one resolved
        // against the current folder (init.dat) stays where the system has always put it.
        if (qualified) {
            NameRealSystemFolder(wide);
        }
        return true;
    case Root::kShare:
        wide.reserve(kPrefixLength + 4 + exact.size());
        wide = kSharePrefix;
        AppendCollapsed(wide, exact, 2);
        return true;
    case Root::kSystem:
    case Root::kNone:
        break;
    }
    wide.swap(exact);
    return true;
}

bool ResolveTypedPath(const char* typed, std::string& resolved) {
    resolved.clear();
    std::wstring exact, full;
    if (!ToExactWide(typed, exact) || exact.empty() || !FullPath(exact, full)) {
        return false;
    }
    // A drive's root keeps its separator: "D:" alone names the current folder of D:.
    size_t rootLength = RootOf(full) == Root::kDrive ? 3 : 1;
    if (RootOf(full) == Root::kSystem && full.size() >= 7 && full[5] == L':') {
        rootLength = 7; // "\\?\D:\"
    }
    // "D:\a\" shrinks to "D:\a", while "D:\" is already at its root length of 3 and stays.
    while (full.size() > rootLength && full.back() == L'\\') {
        full.pop_back();
    }
    return ToExactAnsi(full.c_str(), resolved);
}
