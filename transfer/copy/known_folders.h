// KnownFolders: folders a run has already made, found or seen in use, so that the run need not
// prove for every file that a folder it made a moment ago still exists. A folder that vanished
// since shows up as a failing copy or rename, which then walks the chain again. Each thread of
// a run (its worker, each helper) keeps its own, cleared when the run starts; none is shared.
#pragma once

#include <string>
#include <unordered_set>

class KnownFolders {
public:
    bool Contains(const std::string& folder) const { return m_folders.count(folder) != 0; }
    void Add(const std::string& folder) { m_folders.insert(folder); }
    void Forget(const std::string& folder) { m_folders.erase(folder); }
    void Clear() { m_folders.clear(); }

private:
    std::unordered_set<std::string> m_folders;
};
