// The file functions the program calls with a path, each taking our ANSI path and calling the
// system's wide function with its system form (framework/system_path.h), so that a path of
// any length and names with trailing dots reach the file they name. A path with no exact wide
// form fails with ERROR_INVALID_NAME. Results and last errors are the system's.
#pragma once

#include "framework/win32.h"

namespace wide_file {

// CreateFileW with no security attributes and no template.
HANDLE Open(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
BOOL Rename(const char* from, const char* to, DWORD flags); // MoveFileExW
BOOL Delete(const char* path);
BOOL MakeFolder(const char* path); // default security
BOOL GetAttributes(const char* path, WIN32_FILE_ATTRIBUTE_DATA& data);
// The free bytes available to the caller on the volume that holds `folder`; FALSE also when
// the volume tells a size of 0, which no real volume has.
BOOL GetFreeBytes(const char* folder, ULARGE_INTEGER& available);

} // namespace wide_file
