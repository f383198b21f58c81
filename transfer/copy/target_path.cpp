#include "transfer/copy/target_path.h"

#include "framework/mbcs_path.h"
#include "framework/system_path.h"

bool ResolveTargetPath(const char* destination, const char* name, std::string& target) {
    if (!ResolveTypedPath(destination, target)) {
        return false;
    }
    if (mbcs::LastBackslash(target.c_str()) + 1 != target.size()) {
        target += '\\'; // a drive's root ends in one already
    }
    target += name;
    return true;
}
