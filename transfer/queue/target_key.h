// TargetKeys: an item's target (destination "\" name) in the form Windows file systems compare
// names by, so that two targets that name one file have one key: the nearest existing folder of
// the target's path by its identity (TargetAnchors), whatever name or drive reaches it, then
// the names below it with separators single and every UTF-16 unit upper-cased by the file
// system's rules. Where no part of the path exists, the destination made absolute as the
// system resolves it stands for the folder. Names from a drop or a scan are exact, so nothing
// else in them is changed. A key asks nothing of the file system: it is made of the anchors
// learned before (TargetAnchors::Learn on the folder FolderOf gives); a folder not learned yet
// counts as one of which nothing exists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "transfer/queue/target_identity.h"

class TargetKeys {
public:
    explicit TargetKeys(const TargetAnchors& anchors) : m_anchors(anchors) {}

    // The folder that holds the target, whose anchor the key is made of, into `folder`; false
    // when the destination does not resolve (its key is its text).
    bool FolderOf(std::string_view destination, std::string_view name, std::string& folder);
    // The key of destination "\" name into `key` (its room is reused).
    void KeyOf(std::string_view destination, std::string_view name, std::wstring& key);
    // The same key into `key`, and its hash.
    uint32_t HashOf(std::string_view destination, std::string_view name, std::wstring& key);
    // Whether the key made last rested on a learned folder, or on none to learn.
    bool Learned() const { return m_learned; }

private:
    // Folds the destination into m_folded unless it is the one folded last.
    void FoldDestination(std::string_view destination);
    // The folder that holds the current destination's `name` into m_folder; false when the
    // destination does not resolve.
    bool TargetFolder(std::string_view name);
    // The anchor of that folder; null when none is known.
    const TargetAnchor* AnchorOf(std::string_view name);
    // The name's last backslash, or npos.
    size_t LastSeparator(std::string_view name);
    // Appends the name upper-cased, separators single.
    void AppendFoldedName(std::wstring& key, std::string_view name);

    std::string m_destination; // the destination m_folded stands for
    std::string m_resolved;    // it resolved, when m_resolves
    bool m_resolves = false;
    const TargetAnchors& m_anchors;
    std::string m_folder;     // room for a target's folder
    std::string m_lastFolder; // the folder whose anchor was found last, and that anchor
    const TargetAnchor* m_lastAnchor = nullptr;
    bool m_learned = true;
    std::string m_below;   // room for the names below an anchor
    std::string m_name;    // room for a name
    std::wstring m_folded; // with the separator that joins the name
    std::wstring m_wide;   // room for conversions
    bool m_any = false;
};
