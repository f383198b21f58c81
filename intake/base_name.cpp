#include "intake/base_name.h"

#include "framework/mbcs_path.h"

NameSpan BaseNameOf(const char* path) {
    size_t i = path[0] != '\0' && path[1] == ':' ? 2 : 0;
    size_t nameStart = i;
    size_t lastDot = mbcs::npos;
    // A lead byte is never '\\', '/' or '.', and its trail byte is stepped over with it.
    for (; path[i] != '\0'; i += mbcs::CharLength(path + i)) {
        if (path[i] == '\\' || path[i] == '/') {
            nameStart = i + 1;
        } else if (path[i] == '.') {
            lastDot = i;
        }
    }
    const size_t nameEnd = lastDot != mbcs::npos && lastDot >= nameStart ? lastDot : i;
    return NameSpan{nameStart, nameEnd - nameStart};
}
