#include "transfer/copy/volume_kind.h"

#include <initializer_list>

#include "framework/scoped_handles.h"
#include "framework/test_hooks.h"
#include "framework/wide_file.h"

bool IsFatVolume(const char* folder) {
    if (test_hooks::Reach(test_hooks::Place::kVolumeIsFat)) {
        return true;
    }
    // Asked through the folder's handle, so a mounted folder answers for its own volume.
    const FileHandle opened(wide_file::Open(folder, 0,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
    wchar_t system[MAX_PATH + 1] = L"";
    if (!opened.Valid() ||
        !::GetVolumeInformationByHandleW(opened.Get(), nullptr, 0, nullptr, nullptr, nullptr,
                                         system, MAX_PATH + 1)) {
        return false;
    }
    for (const wchar_t* fat : {L"FAT", L"FAT12", L"FAT16", L"FAT32"}) {
        if (::CompareStringOrdinal(system, -1, fat, -1, TRUE) == CSTR_EQUAL) {
            return true;
        }
    }
    return false;
}
