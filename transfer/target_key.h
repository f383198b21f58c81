// TargetKeys: an item's target (destination "\" name) in the form Windows file systems compare
// names by, so that two targets that name one file have one key: the destination made absolute
// as the system resolves it, separators single, and every UTF-16 unit upper-cased by the file
// system's rules. Names from a drop or a scan are exact, so nothing else in them is changed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TargetKeys {
public:
    // The key of destination "\" name into `key` (its room is reused).
    void KeyOf(std::string_view destination, std::string_view name, std::wstring& key);
    // The hash of that key; for a name of ASCII bytes alone (most names) without building it.
    uint32_t HashOf(std::string_view destination, std::string_view name);

private:
    // Folds the destination into m_folded unless it is the one folded last.
    void FoldDestination(std::string_view destination);

    std::string m_destination; // the destination m_folded stands for
    std::wstring m_folded;     // with the separator that joins the name
    uint32_t m_foldedHash = 0; // the hash of m_folded, to go on with a name's
    std::wstring m_wide;       // room for conversions
    std::wstring m_key;        // room for a key
    bool m_any = false;
};
