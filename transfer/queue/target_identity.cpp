#include "transfer/queue/target_identity.h"

#include <vector>

#include "framework/folder_identity.h"
#include "framework/mbcs_path.h"

namespace {

// Tags start with a control unit, which no absolute path does.
constexpr wchar_t kTagMark = L'\x1';

void AppendWord(std::wstring& tag, DWORD word) {
    tag.push_back(static_cast<wchar_t>(word & 0xFFFF));
    tag.push_back(static_cast<wchar_t>(word >> 16));
}

// The folder that holds `folder` ("D:\a" for "D:\a\b", "D:\" for "D:\a"), and the last name;
// false for a root or a text without a separator.
bool SplitParent(const std::string& folder, std::string& parent, std::string& name) {
    const size_t length = mbcs::TrimmedLength(folder.c_str());
    const std::string trimmed = folder.substr(0, length);
    const size_t cut = mbcs::LastBackslash(trimmed.c_str());
    if (cut == mbcs::npos || cut == 0) {
        return false;
    }
    name = trimmed.substr(cut + 1);
    parent = trimmed.substr(0, cut);
    if (!parent.empty() && parent.back() == ':') {
        parent.push_back('\\'); // a drive's root keeps its separator
    }
    return true;
}

// The anchor of a folder whose parent's anchor is known: a parent that does not exist holds
// no folder, so only a folder below an existing one is asked about.
TargetAnchor Below(const TargetAnchor* parent, const std::string& folder, const std::string& name) {
    if (parent != nullptr && parent->found && !parent->rest.empty()) {
        return TargetAnchor{true, parent->tag, parent->rest + '\\' + name};
    }
    FolderIdentity identity;
    if (GetFolderIdentity(folder.c_str(), identity)) {
        TargetAnchor anchor;
        anchor.found = true;
        anchor.tag.push_back(kTagMark);
        AppendWord(anchor.tag, identity.volume);
        AppendWord(anchor.tag, identity.indexHigh);
        AppendWord(anchor.tag, identity.indexLow);
        return anchor;
    }
    if (parent != nullptr && parent->found) {
        return TargetAnchor{true, parent->tag, name};
    }
    return TargetAnchor{};
}

} // namespace

TargetAnchor FindTargetAnchor(const std::string& folder) {
    TargetAnchors anchors;
    anchors.Learn(folder);
    return *anchors.Known(folder);
}

const TargetAnchor* TargetAnchors::Known(const std::string& folder) const {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_known.find(folder);
    return found == m_known.end() ? nullptr : &found->second;
}

void TargetAnchors::Learn(const std::string& folder) {
    if (Known(folder) != nullptr) {
        return;
    }
    // The folders up to the first one known (or the root), then their anchors from the top
    // down, each from its parent's.
    std::vector<std::pair<std::string, std::string>> chain; // folder, its last name
    const TargetAnchor* parent = nullptr;
    std::string at = folder;
    for (;;) {
        std::string above, name;
        const bool split = SplitParent(at, above, name);
        chain.emplace_back(at, split ? name : std::string());
        if (!split) {
            break;
        }
        parent = Known(above);
        if (parent != nullptr) {
            break;
        }
        at = std::move(above);
    }
    for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
        TargetAnchor anchor = Below(parent, step->first, step->second); // the file system's
        std::lock_guard<std::mutex> guard(m_lock);
        // Another thread may have learned it meanwhile: the first answer stays.
        parent = &m_known.emplace(step->first, std::move(anchor)).first->second;
    }
}
