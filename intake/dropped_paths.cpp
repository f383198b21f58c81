#include "intake/dropped_paths.h"

#include <cstring>
#include <string>

#include <shlobj.h>

namespace {

constexpr int kNotDefined = -1;
constexpr int kNoRoom = -2;

// An ANSI block holds the sender's system code page, as DragQueryFileW reads it. The wide
// form of its path into wide[0 .. room - 1), or kNotDefined when the bytes are not all that
// code page defines (read as "・" or "?", which may name another file), or kNoRoom.
int SystemAnsiToWide(const char* ansi, size_t bytes, wchar_t* wide, size_t room) {
    if (bytes == 0) {
        return 0;
    }
    const UINT page = ::GetACP();
    const ConversionFlags flags = ConversionFlagsFor(page);
    const int needed =
        ::MultiByteToWideChar(page, flags.toWide, ansi, static_cast<int>(bytes), nullptr, 0);
    if (needed <= 0) {
        return kNotDefined;
    }
    if (static_cast<size_t>(needed) >= room) {
        return kNoRoom;
    }
    const int chars =
        ::MultiByteToWideChar(page, flags.toWide, ansi, static_cast<int>(bytes), wide, needed);
    std::string back(bytes * 2 + 2, '\0');
    BOOL usedDefault = FALSE;
    const int backBytes = ::WideCharToMultiByte(page, flags.toBytes, wide, chars, back.data(),
                                                static_cast<int>(back.size()), nullptr,
                                                flags.askDefault ? &usedDefault : nullptr);
    if (chars != needed || usedDefault || backBytes != static_cast<int>(bytes) ||
        memcmp(back.data(), ansi, bytes) != 0) {
        return kNotDefined;
    }
    return chars;
}

} // namespace

DroppedPaths::DroppedPaths(HDROP drop)
    : m_drop(drop), m_count(::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0)) {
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
        const char* ansi = m_cursor;
        const size_t bytes = strnlen(ansi, rest);
        if (bytes == rest) {
            m_cursor = m_end;
            return AnsiName::kTooLong;
        }
        m_cursor += bytes + 1;
        const int converted = SystemAnsiToWide(ansi, bytes, wide, sizeof path);
        if (converted == kNoRoom) {
            return AnsiName::kTooLong;
        }
        if (converted < 0) {
            return AnsiName::kLossy;
        }
        chars = static_cast<size_t>(converted);
    }
    if (chars >= sizeof path) {
        return AnsiName::kTooLong;
    }
    wide[chars] = L'\0';
    return ToAnsiName(wide, path, sizeof path);
}
