/*
 * A set of folder names matched byte for byte, where each call takes the lock by itself, so
 * Contains followed by Add is not one atomic step.
 */
#include "transfer/known_folders.h"

bool KnownFolders::Contains(const std::string& folder) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_folders.count(folder) != 0;
}

void KnownFolders::Add(const std::string& folder) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_folders.insert(folder);
}

void KnownFolders::Forget(const std::string& folder) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_folders.erase(folder);
}

void KnownFolders::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_folders.clear();
}
