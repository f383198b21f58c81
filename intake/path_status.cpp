/*
 * Asks the C runtime first and the system only when that call fails, so a runtime success is
 * final.
 */
#include "intake/path_status.h"

#include <sys/stat.h>

#include "framework/win32.h"

bool IsFolderPath(const char* path) {
    struct _stat64 status {};
    if (_stat64(path, &status) == 0) {
        return (status.st_mode & 0xF000) == 0x4000;
    }
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
