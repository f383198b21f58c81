#include "framework/folder_identity.h"

#include "framework/scoped_handles.h"
#include "framework/wide_file.h"

bool GetFolderIdentity(const char* path, FolderIdentity& identity) {
    // No access asked for, only the handle: a folder opens so even while others use it.
    const FileHandle folder(wide_file::Open(path, 0,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
    BY_HANDLE_FILE_INFORMATION information;
    if (!folder.Valid() || !::GetFileInformationByHandle(folder.Get(), &information)) {
        return false;
    }
    identity.volume = information.dwVolumeSerialNumber;
    identity.indexHigh = information.nFileIndexHigh;
    identity.indexLow = information.nFileIndexLow;
    return true;
}
