// TargetAnchors: where a target's folder is on the file system, whatever its spelling: the
// nearest existing folder of its path (its volume and file index, as GetFolderIdentity reads
// them) and the names below it still to be made. Two spellings of one folder (a drive mapped
// twice, a short name, a link) so get one anchor. Each folder text is asked about once and its
// answer kept, so a key made of it stays the same for the life of the index that holds it.
#pragma once

#include <string>
#include <unordered_map>

struct TargetAnchor {
    bool found = false; // false: no part of the path exists; keys fall back to the text
    std::wstring tag;   // the existing folder's identity, as units no text key starts with
    std::string rest;   // the names below it, joined by '\', empty when it is the folder
};

class TargetAnchors {
public:
    // The anchor of `folder`, a fully qualified ANSI path. The reference lasts until the next
    // call. Throws std::bad_alloc.
    const TargetAnchor& Of(const std::string& folder);

private:
    std::unordered_map<std::string, TargetAnchor> m_known;
    std::string m_last; // the folder asked about last, and its anchor
    const TargetAnchor* m_lastAnchor = nullptr;
};

// Walks `folder` up to its nearest existing part; what Of keeps.
TargetAnchor FindTargetAnchor(const std::string& folder);
