// TargetAnchors: where a target's folder is on the file system, whatever its spelling: the
// nearest existing folder of its path (its volume and file index, as GetFolderIdentity reads
// them) and the names below it still to be made. Two spellings of one folder (a drive mapped
// twice, a short name, a link) so get one anchor. Each folder text is asked about once and its
// answer kept for good, so a key made of it stays the same for the life of the index that
// holds it. Learning asks the file system, which may answer slowly (a share), and takes no
// lock meanwhile; reading what was learned asks nothing. Any thread.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

struct TargetAnchor {
    bool found = false; // false: no part of the path exists; keys fall back to the text
    std::wstring tag;   // the existing folder's identity, as units no text key starts with
    std::string rest;   // the names below it, joined by '\', empty when it is the folder
};

class TargetAnchors {
public:
    // The anchor of `folder`, a fully qualified ANSI path, once learned; null before. Asks
    // nothing of the file system. An anchor never changes once learned and lasts as long as
    // this object. Throws std::bad_alloc.
    const TargetAnchor* Known(const std::string& folder) const;
    // Learns the anchor of `folder`, asking the file system about the folders of its path not
    // learned yet. Throws std::bad_alloc.
    void Learn(const std::string& folder);

private:
    mutable std::mutex m_lock; // guards the map, never held while the file system is asked
    std::unordered_map<std::string, TargetAnchor> m_known; // its elements keep their address
};

// Walks `folder` up to its nearest existing part; what Learn keeps.
TargetAnchor FindTargetAnchor(const std::string& folder);
