/*
 * Classifies a path in up to two steps. The attribute query settles files, folders and devices; if
 * it fails, a handle is opened and its type, or the error from opening it, decides between
 * kSpecial and kUnknown. KindOfPath converts the path first and answers kUnknown when that fails.
 */
#include "framework/path_kind.h"

#include "framework/scoped_handles.h"
#include "framework/system_path.h"

namespace {

// Errors that say the file is there but not ours to look at now, or is gone: still a file.
bool IsFileError(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return true;
    default:
        return false;
    }
}

} // namespace

PathKind KindOfPath(const char* path) {
    const SystemPath wide(path);
    return wide.Valid() ? KindOfSystemPath(wide.Get()) : PathKind::kUnknown;
}

PathKind KindOfSystemPath(const wchar_t* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (::GetFileAttributesExW(path, GetFileExInfoStandard, &data)) {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            return PathKind::kFolder;
        }
        return (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) ? PathKind::kSpecial
                                                               : PathKind::kFile;
    }
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS, and the path may still be
    // one here.
    const FileHandle handle(::CreateFileW(
        path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.Valid()) {
        // A socket cannot be opened at all.
        return IsFileError(::GetLastError()) ? PathKind::kUnknown : PathKind::kSpecial;
    }
    switch (::GetFileType(handle.Get())) {
    case FILE_TYPE_DISK:
        // Files and folders both have this type, and the attributes that would tell them apart
        // were refused above.
        return PathKind::kUnknown;
    case FILE_TYPE_CHAR:
    case FILE_TYPE_PIPE:
        return PathKind::kSpecial;
    default:
        return PathKind::kUnknown;
    }
}
