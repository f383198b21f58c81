#include "transfer/queue/target_key.h"

#include "framework/ansi_name.h"
#include "framework/mbcs_path.h"
#include "framework/system_path.h"
#include "framework/win32.h"

namespace {

// Upper-cases text[from ..) by the file system's casing (LCMapString's default, not a
// language's), in `room`; the characters of the code page map one unit to one unit.
void UpperCase(std::wstring& text, size_t from, std::wstring& room) {
    bool ascii = true;
    for (size_t i = from; i < text.size(); ++i) {
        wchar_t& unit = text[i];
        if (unit >= L'a' && unit <= L'z') {
            unit = static_cast<wchar_t>(unit - L'a' + L'A');
        } else if (unit >= 0x80) {
            ascii = false;
        }
    }
    const int units = static_cast<int>(text.size() - from);
    if (ascii || units == 0) {
        return;
    }
    room.resize(static_cast<size_t>(units));
    if (::LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, text.data() + from, units, room.data(),
                       units) == units) {
        text.replace(from, static_cast<size_t>(units), room);
    }
}

// Appends the ANSI text as UTF-16.
void AppendWide(std::wstring& text, std::string_view ansi) {
    const int bytes = static_cast<int>(ansi.size());
    const int units = ::MultiByteToWideChar(kNameCodePage, 0, ansi.data(), bytes, nullptr, 0);
    if (units <= 0) {
        return;
    }
    const size_t start = text.size();
    text.resize(start + static_cast<size_t>(units));
    ::MultiByteToWideChar(kNameCodePage, 0, ansi.data(), bytes, text.data() + start, units);
}

constexpr uint32_t kHashStart = 2166136261u; // FNV-1a

uint32_t HashOn(uint32_t hash, wchar_t unit) {
    return (hash ^ static_cast<uint32_t>(unit)) * 16777619u;
}

// FNV's low bits take nothing from its high ones, and a table uses the low bits: they are
// mixed with the rest at the end.
uint32_t Mixed(uint32_t hash) {
    hash ^= hash >> 16;
    hash *= 0x85ebca6bu;
    hash ^= hash >> 13;
    return hash;
}

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

void TargetKeys::FoldDestination(std::string_view destination) {
    if (m_any && destination == m_destination) {
        return;
    }
    m_destination.assign(destination);
    m_any = true;
    // Resolved as the run resolves it when it forms the target (relative, drive-relative, "/",
    // "." and "..", doubled separators); a text that does not resolve is taken as it stands.
    m_resolves = ResolveTypedPath(m_destination.c_str(), m_resolved);
    m_folded.clear();
    AppendWide(m_folded, m_resolves ? std::string_view(m_resolved) : destination);
    UpperCase(m_folded, 0, m_wide);
    while (!m_folded.empty() && (m_folded.back() == L'\\' || m_folded.back() == L'/')) {
        m_folded.pop_back();
    }
    m_folded.push_back(L'\\');
}

void TargetKeys::KeyOf(std::string_view destination, std::string_view name, std::wstring& key) {
    FoldDestination(destination);
    const TargetAnchor* anchor = AnchorOf(name);
    if (anchor == nullptr) {
        // Nothing of the path exists (or it does not resolve): the text is all there is.
        key.assign(m_folded);
        AppendFoldedName(key, name);
        return;
    }
    // The existing folder's identity, then the names below it and the file's own name.
    key.assign(anchor->tag);
    key.push_back(L'\\');
    m_below.assign(anchor->rest);
    if (!m_below.empty()) {
        m_below.push_back('\\');
    }
    const size_t cut = LastSeparator(name);
    m_below.append(cut == mbcs::npos ? name : name.substr(cut + 1));
    AppendFoldedName(key, m_below);
}

size_t TargetKeys::LastSeparator(std::string_view name) {
    m_name.assign(name); // terminated, for the double-byte walk
    return mbcs::LastBackslash(m_name.c_str());
}

bool TargetKeys::TargetFolder(std::string_view name) {
    if (!m_resolves) {
        return false;
    }
    // The folder that holds the file: the destination and the folders of the name.
    m_folder.assign(m_resolved);
    const size_t cut = LastSeparator(name);
    if (cut != mbcs::npos && cut > 0) {
        if (mbcs::LastBackslash(m_folder.c_str()) + 1 != m_folder.size()) { // a root ends in one
            m_folder.push_back('\\');
        }
        m_folder.append(name.substr(0, cut));
    }
    return true;
}

bool TargetKeys::FolderOf(std::string_view destination, std::string_view name,
                          std::string& folder) {
    FoldDestination(destination);
    if (!TargetFolder(name)) {
        return false;
    }
    folder = m_folder;
    return true;
}

const TargetAnchor* TargetKeys::AnchorOf(std::string_view name) {
    m_learned = true;
    if (!TargetFolder(name)) {
        return nullptr;
    }
    // A learned anchor never changes, so the last one found may be used again; one not
    // learned yet is asked for each time.
    if (m_lastAnchor == nullptr || m_folder != m_lastFolder) {
        const TargetAnchor* const known = m_anchors.Known(m_folder);
        if (known == nullptr) {
            m_learned = false;
            return nullptr;
        }
        m_lastFolder = m_folder;
        m_lastAnchor = known;
    }
    return m_lastAnchor->found ? m_lastAnchor : nullptr;
}

void TargetKeys::AppendFoldedName(std::wstring& key, std::string_view name) {
    const size_t start = key.size();
    if (IsAscii(name)) {
        for (const char c : name) {
            key.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
        }
    } else {
        AppendWide(key, name);
    }
    UpperCase(key, start, m_wide);
    // Separators single, as the system reads doubled ones (a dropped folder with an empty base
    // name gives the name "\a.jpg").
    size_t out = start;
    for (size_t i = start; i < key.size(); ++i) {
        const wchar_t unit = key[i] == L'/' ? L'\\' : key[i];
        if (unit == L'\\' && out > 0 && key[out - 1] == L'\\') {
            continue;
        }
        key[out++] = unit;
    }
    key.resize(out);
}

uint32_t TargetKeys::HashOf(std::string_view destination, std::string_view name,
                            std::wstring& key) {
    KeyOf(destination, name, key);
    uint32_t hash = kHashStart;
    for (const wchar_t unit : key) {
        hash = HashOn(hash, unit);
    }
    return Mixed(hash);
}
