#include "transfer/copy/copy_resume.h"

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

// Times on volumes that keep them coarsely, in ticks: every such time is a whole number of
// 10 ms steps; last-write times are kept to 2 s (FAT), access times to a day, shifted by the
// time zone (FAT's local date).
constexpr LONGLONG kCoarseStep = 100000;
constexpr LONGLONG kCoarsestWrite = 20000000;
constexpr LONGLONG kCoarsestAccess = 2 * 24 * 3600 * 10000000LL;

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

bool Within(LONGLONG a, LONGLONG b, LONGLONG apart) {
    return a - b <= apart && b - a <= apart;
}

// Whether the target carries the stamp. A volume that keeps times coarser than a tick holds
// the stamp only as it rounds it: FAT keeps last-write times in 2 s steps and access times as a
// local date, or none (they read as the write time), exFAT both in 10 ms or 2 s steps. Such
// times are whole steps of 10 ms, which an exact volume's stamp hardly ever is; there the
// stamp is taken within the volume's steps. Only a stamp makes an access time of 2037, and a
// target that passes is still checked against the source's bytes.
bool CarriesStamp(const FILE_BASIC_INFO& targetInfo, LONGLONG lastWrite, LONGLONG lastAccess) {
    const LONGLONG write = targetInfo.LastWriteTime.QuadPart;
    const LONGLONG access = targetInfo.LastAccessTime.QuadPart;
    if (write == lastWrite && access == lastAccess) {
        return true;
    }
    const auto coarse = [](LONGLONG time) { return time % kCoarseStep == 0; };
    return coarse(write) && Within(write, lastWrite, kCoarsestWrite) &&
           (access == write || (coarse(access) && Within(access, lastAccess, kCoarsestAccess)));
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
        !CarriesStamp(targetInfo, sourceInfo.LastWriteTime.QuadPart, LengthStamp(sourceLength)) ||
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
