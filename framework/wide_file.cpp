#include "framework/wide_file.h"

#include <string>

#include "framework/system_path.h"

namespace wide_file {

namespace {

// False, with the system's error for a bad name, when the path has no system form.
bool Usable(const SystemPath& path) {
    if (!path.Valid()) {
        ::SetLastError(ERROR_INVALID_NAME);
    }
    return path.Valid();
}

} // namespace

HANDLE Open(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    const SystemPath wide(path);
    if (!Usable(wide)) {
        return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileW(wide.Get(), access, share, nullptr, disposition, flags, nullptr);
}

BOOL Rename(const char* from, const char* to, DWORD flags) {
    const SystemPath wideFrom(from);
    const SystemPath wideTo(to);
    return Usable(wideFrom) && Usable(wideTo) && ::MoveFileExW(wideFrom.Get(), wideTo.Get(), flags);
}

BOOL Delete(const char* path) {
    const SystemPath wide(path);
    return Usable(wide) && ::DeleteFileW(wide.Get());
}

BOOL MakeFolder(const char* path) {
    const SystemPath wide(path);
    return Usable(wide) && ::CreateDirectoryW(wide.Get(), nullptr);
}

BOOL GetAttributes(const char* path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    const SystemPath wide(path);
    return Usable(wide) && ::GetFileAttributesExW(wide.Get(), GetFileExInfoStandard, &data);
}

BOOL GetFreeBytes(const char* folder, ULARGE_INTEGER& available) {
    const SystemPath wide(folder);
    if (!Usable(wide)) {
        return FALSE;
    }
    // A share's folder must end in a separator; any other folder may.
    std::wstring asked = wide.Get();
    if (!asked.empty() && asked.back() != L'\\') {
        asked += L'\\';
    }
    ULARGE_INTEGER total;
    if (!::GetDiskFreeSpaceExW(asked.c_str(), &available, &total, nullptr)) {
        return FALSE;
    }
    // A volume that tells no size at all (some FUSE file systems) tells nothing of its room.
    if (total.QuadPart == 0) {
        ::SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    return TRUE;
}

} // namespace wide_file
