// The form in which our paths reach the system's file functions. The program keeps its paths
// as ANSI texts of the code page (records, rows and the state file hold those bytes); the
// system is asked through the wide functions with the path converted exactly and given the
// extended-length prefix ("\\?\", "\\?\UNC\" for a share). That form takes any length, and
// the system takes every name in it as it stands: a trailing dot or space stays, and "/",
// "." and ".." are no separators or steps. Short paths take it too, so a name means the same
// file whatever the length of the path it is in.
#pragma once

#include <string>

// `path` in the system's form. A fully qualified path ("D:\...", "\\server\share\...") keeps
// its names exactly; a run of backslashes counts as one, since no name is empty. Any other
// path (relative, "D:x", "\x") is first resolved against the current folder, as the system
// resolves it. A path already in the system's form ("\\?\", "\\.\") is taken as it is.
// False, with `wide` empty, when the text has no exact wide form.
bool ToSystemPath(const char* path, std::wstring& wide);

// A folder a person typed, resolved as the system resolves such a text: made absolute against
// the current folder, "/" taken for "\", "." and ".." and doubled separators resolved, the
// trailing dots and spaces of names dropped, and no trailing separator unless it is a root
// ("D:\"). False when the text or its resolved form has no exact form in the other code.
bool ResolveTypedPath(const char* typed, std::string& resolved);

// A path converted once for one or more file calls.
class SystemPath {
public:
    explicit SystemPath(const char* path) : m_valid(ToSystemPath(path, m_wide)) {}

    // False when the path has no exact wide form; Get() then gives an empty text, which every
    // file function refuses.
    bool Valid() const { return m_valid; }
    const wchar_t* Get() const { return m_wide.c_str(); }

private:
    std::wstring m_wide;
    bool m_valid;
};
