#include "transfer/copy_resume.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// 2037-01-01 00:00 UTC in ticks of 100 ns since 1601. An access time in the future survives
// reads of the partial target where the system updates access times only when they are older
// than the last write (Linux's relatime); it stays below 2038, which every file system of ours
// holds to the tick; and no file in use is accessed then.
constexpr ULONGLONG kStampOrigin = 137588544000000000ull;
// Lengths up to 2^48 bytes keep the stamp within 2037; longer sources get none.
constexpr ULONGLONG kLongestStamped = 1ull << 48;

// The coarsest last-write times a volume keeps (FAT: 2 s), in ticks.
constexpr LONGLONG kCoarsestTimes = 20000000;

// How much of a partial target's end is compared with the source before it is taken up.
constexpr ULONGLONG kComparedTail = 1u << 20;

LONGLONG LengthStamp(ULONGLONG length) {
    return static_cast<LONGLONG>(kStampOrigin + length);
}

struct AlignedFree {
    void operator()(char* block) const { _aligned_free(block); }
};

bool ReadAt(HANDLE file, ULONGLONG offset, char* buffer, DWORD size) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    DWORD got = 0;
    return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) &&
           ::ReadFile(file, buffer, size, &got, nullptr) && got == size;
}

// The last MiB before `end` in both files, compared byte for byte; both positions end at `end`
// when they agree.
bool LastChunksAgree(HANDLE source, HANDLE target, ULONGLONG end) {
    const DWORD size = static_cast<DWORD>(std::min<ULONGLONG>(end, kComparedTail));
    const std::unique_ptr<char, AlignedFree> block(
        static_cast<char*>(_aligned_malloc(2 * static_cast<size_t>(size), 4096)));
    if (!block) {
        return false;
    }
    char* const fromSource = block.get();
    char* const fromTarget = block.get() + size;
    return ReadAt(source, end - size, fromSource, size) &&
           ReadAt(target, end - size, fromTarget, size) &&
           memcmp(fromSource, fromTarget, size) == 0;
}

bool SetTimes(HANDLE file, LONGLONG lastWrite, LONGLONG lastAccess) {
    FILE_BASIC_INFO basic{}; // zero times and attributes are left as they are
    basic.LastWriteTime.QuadPart = lastWrite;
    basic.LastAccessTime.QuadPart = lastAccess;
    return ::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != FALSE;
}

LONGLONG CurrentTime() {
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(now.dwHighDateTime) << 32) |
                                 now.dwLowDateTime);
}

// Whether the target carries the stamp. A volume that keeps times coarser than a tick (FAT:
// last-write times in 2 s steps, no access time of its own) holds the stamp only as it rounds
// it; so where the write times are that close, the stamp is set again and what the volume
// keeps of it is compared with what the target had. A target that fails is cut anyway.
bool CarriesStamp(HANDLE target, const FILE_BASIC_INFO& targetInfo, LONGLONG lastWrite,
                  LONGLONG lastAccess) {
    if (targetInfo.LastWriteTime.QuadPart == lastWrite &&
        targetInfo.LastAccessTime.QuadPart == lastAccess) {
        return true;
    }
    const LONGLONG apart = targetInfo.LastWriteTime.QuadPart - lastWrite;
    FILE_BASIC_INFO kept;
    return apart <= kCoarsestTimes && apart >= -kCoarsestTimes &&
           SetTimes(target, lastWrite, lastAccess) &&
           ::GetFileInformationByHandleEx(target, FileBasicInfo, &kept, sizeof kept) &&
           kept.LastWriteTime.QuadPart == targetInfo.LastWriteTime.QuadPart &&
           kept.LastAccessTime.QuadPart == targetInfo.LastAccessTime.QuadPart;
}

} // namespace

bool StampPartialTarget(HANDLE target, const FILE_BASIC_INFO& source, ULONGLONG sourceLength) {
    // The data first: a stamp must never vouch for bytes still in the cache.
    if (sourceLength > kLongestStamped || !::FlushFileBuffers(target)) {
        return false;
    }
    return SetTimes(target, source.LastWriteTime.QuadPart, LengthStamp(sourceLength));
}

bool StampWholeTarget(HANDLE target, const FILE_BASIC_INFO& source, ULONGLONG sourceLength) {
    FILE_BASIC_INFO basic;
    if (sourceLength > kLongestStamped ||
        !::GetFileInformationByHandleEx(target, FileBasicInfo, &basic, sizeof basic)) {
        return false;
    }
    basic.CreationTime.QuadPart = 0; // left as they are
    basic.ChangeTime.QuadPart = 0;
    basic.LastWriteTime = source.LastWriteTime;
    basic.LastAccessTime.QuadPart = LengthStamp(sourceLength);
    basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (basic.FileAttributes == 0) {
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    }
    return ::SetFileInformationByHandle(target, FileBasicInfo, &basic, sizeof basic) != FALSE;
}

ULONGLONG ResumePoint(HANDLE source, const FILE_BASIC_INFO& sourceInfo, ULONGLONG sourceLength,
                      HANDLE target, const FILE_BASIC_INFO& targetInfo) {
    LARGE_INTEGER targetLength;
    if (sourceLength > kLongestStamped ||
        !CarriesStamp(target, targetInfo, sourceInfo.LastWriteTime.QuadPart,
                      LengthStamp(sourceLength)) ||
        !::GetFileSizeEx(target, &targetLength) || targetLength.QuadPart <= 0 ||
        static_cast<ULONGLONG>(targetLength.QuadPart) > sourceLength) {
        return 0;
    }
    const ULONGLONG end = static_cast<ULONGLONG>(targetLength.QuadPart);
    // Until the copy stops again and stamps anew, the target is no longer a vouched prefix.
    if (!LastChunksAgree(source, target, end) || !SetTimes(target, 0, CurrentTime())) {
        return 0;
    }
    return end;
}
