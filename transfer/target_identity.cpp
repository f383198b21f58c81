#include "transfer/target_identity.h"

#include "framework/folder_identity.h"
#include "framework/mbcs_path.h"

namespace {

// Tags start with a control unit, which no absolute path does.
constexpr wchar_t kTagMark = L'\x1';

void AppendWord(std::wstring& tag, DWORD word) {
    tag.push_back(static_cast<wchar_t>(word & 0xFFFF));
    tag.push_back(static_cast<wchar_t>(word >> 16));
}

} // namespace

TargetAnchor FindTargetAnchor(const std::string& folder) {
    TargetAnchor anchor;
    std::string path = folder;
    for (;;) {
        FolderIdentity identity;
        if (GetFolderIdentity(path.c_str(), identity)) {
            anchor.found = true;
            anchor.tag.push_back(kTagMark);
            AppendWord(anchor.tag, identity.volume);
            AppendWord(anchor.tag, identity.indexHigh);
            AppendWord(anchor.tag, identity.indexLow);
            return anchor;
        }
        // Up one level; every step makes the path shorter, and a drive's root is the last.
        path.resize(mbcs::TrimmedLength(path.c_str()));
        const size_t cut = mbcs::LastBackslash(path.c_str());
        if (cut == mbcs::npos || cut == 0) {
            return TargetAnchor{};
        }
        const std::string name = path.substr(cut + 1);
        anchor.rest = anchor.rest.empty() ? name : name + '\\' + anchor.rest;
        path.resize(cut);
        if (!path.empty() && path.back() == ':') {
            path.push_back('\\');
        }
    }
}

const TargetAnchor& TargetAnchors::Of(const std::string& folder) {
    if (m_lastAnchor != nullptr && folder == m_last) {
        return *m_lastAnchor;
    }
    auto found = m_known.find(folder);
    if (found == m_known.end()) {
        found = m_known.emplace(folder, FindTargetAnchor(folder)).first;
    }
    m_last = folder; // elements of the map keep their address
    m_lastAnchor = &found->second;
    return found->second;
}
