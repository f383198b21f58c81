#include "intake/dropped_paths.h"

#include <cstring>

#include <shlobj.h>

DroppedPaths::DroppedPaths(HDROP drop)
    : m_drop(drop), m_count(::DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0)) {
    const auto* header = static_cast<const DROPFILES*>(::GlobalLock(drop));
    if (header == nullptr) {
        m_count = 0;
        return;
    }
    const size_t size = ::GlobalSize(drop);
    m_wide = header->fWide != FALSE;
    m_end = reinterpret_cast<const char*>(header) + size;
    m_cursor =
        header->pFiles < size ? reinterpret_cast<const char*>(header) + header->pFiles : m_end;
}

DroppedPaths::~DroppedPaths() {
    if (m_cursor != nullptr) {
        ::GlobalUnlock(m_drop);
    }
}

AnsiName DroppedPaths::Next(char (&path)[sizeof(TransferItem::source)]) {
    path[0] = '\0';
    if (m_cursor == nullptr) {
        return AnsiName::kTooLong;
    }
    const size_t rest = static_cast<size_t>(m_end - m_cursor);
    // Every wide character needs at least one byte of the path.
    wchar_t wide[sizeof path];
    size_t chars = 0;
    const char* ansi = nullptr;
    if (m_wide) {
        // Copied a character at a time: the shell's block need not align its wide text.
        const size_t most = rest / sizeof(wchar_t);
        size_t length = 0;
        for (wchar_t unit = L'\0'; length < most; ++length) {
            memcpy(&unit, m_cursor + length * sizeof unit, sizeof unit);
            if (unit == L'\0') {
                break;
            }
            if (length < sizeof path) {
                wide[length] = unit;
            }
        }
        if (length == most) {
            m_cursor = m_end;
            return AnsiName::kTooLong; // no terminator inside the block: not a path
        }
        m_cursor += (length + 1) * sizeof(wchar_t);
        chars = length;
    } else {
        ansi = m_cursor;
        const size_t bytes = strnlen(ansi, rest);
        if (bytes == rest) {
            m_cursor = m_end;
            return AnsiName::kTooLong;
        }
        m_cursor += bytes + 1;
        const int converted = ::MultiByteToWideChar(CP_ACP, 0, ansi, static_cast<int>(bytes), wide,
                                                    static_cast<int>(sizeof path));
        chars = converted > 0 || bytes == 0 ? static_cast<size_t>(converted) : sizeof path;
    }
    if (chars >= sizeof path) {
        return AnsiName::kTooLong;
    }
    wide[chars] = L'\0';
    const AnsiName form = ToAnsiName(wide, path, sizeof path);
    if (form == AnsiName::kExact && ansi != nullptr && !IsExactAnsiName(ansi)) {
        path[0] = '\0';
        return AnsiName::kLossy;
    }
    return form;
}
