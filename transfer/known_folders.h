// KnownFolders: target folders a run has already seen in use, so that the run need not prove
// for every file that a folder it made a moment ago still exists. A folder that vanished
// since shows up as a failing copy or rename, which then walks the chain again.
#pragma once

#include <mutex>
#include <string>
#include <unordered_set>

class KnownFolders {
public:
    bool Contains(const std::string& folder) const;
    void Add(const std::string& folder);
    void Forget(const std::string& folder);
    void Clear();

private:
    mutable std::mutex m_lock;
    std::unordered_set<std::string> m_folders;
};
