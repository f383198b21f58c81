#include "transfer/copy/make_directory_chain.h"

#include <string>

#include "framework/file.h"
#include "framework/mbcs_path.h"
#include "framework/wide_file.h"
#include "transfer/copy/known_folders.h"

namespace {

bool IsBareDriveName(const std::string& text) {
    return text.size() == 2 && text[1] == ':';
}

int WalkChain(const char* path, KnownFolders* known) {
    std::string walked(path, mbcs::TrimmedLength(path));
    walked += '\\';

    int result = 0;
    std::string prefix;
    size_t pos = 0;
    // prefix is always the start of walked, so "prefix\ differs from walked" is a length test.
    // The first search starts at byte 1, so a leading backslash never splits the path.
    while (prefix.size() + 1 != walked.size()) {
        pos = mbcs::NextBackslash(walked.c_str(), pos + 1);
        if (pos == mbcs::npos) {
            break; // only when a relative path starts inside a double-byte character
        }
        prefix.assign(walked, 0, pos);
        if (known != nullptr && known->Contains(prefix)) {
            continue;
        }
        CFileStatus status;
        bool folder = false;
        if (CFile::GetStatus(prefix.c_str(), status)) {
            folder = (status.m_attribute & FILE_ATTRIBUTE_DIRECTORY) != 0;
        } else if (!IsBareDriveName(prefix)) {
            result = wide_file::MakeFolder(prefix.c_str());
            folder = result != 0;
        }
        if (known != nullptr && folder) {
            known->Add(prefix);
        }
    }
    return result;
}

} // namespace

int MakeDirectoryChain(const char* path) {
    return WalkChain(path, nullptr);
}

int MakeDirectoryChain(const char* path, KnownFolders& known) {
    return WalkChain(path, &known);
}
