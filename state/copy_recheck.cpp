/*
 * Checks a finished copy against its source, sizes first and then contents piece by piece,
 * stopping at the first difference. False has the caller copy again: the target cannot be opened
 * or read, or differs in size or bytes. A source that cannot be opened or read, a target path that
 * does not resolve, or a lack of memory gives true, which leaves the record finished.
 */
#include "state/copy_recheck.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "framework/mbcs_path.h"
#include "framework/scoped_handles.h"
#include "framework/system_path.h"
#include "framework/wide_file.h"
#include "state/field_text.h"

namespace {

constexpr DWORD kChunk = 64u << 10;

template <size_t N> std::string FieldText(const char (&field)[N]) {
    return std::string(field, FieldTextLength(field));
}

// The target as the run forms it: the destination resolved as typed, the name as it stands.
bool TargetPath(const TransferItem& record, std::string& target) {
    if (!ResolveTypedPath(FieldText(record.destination).c_str(), target)) {
        return false;
    }
    // "D:\x\" has its last backslash at index 4, and 4 + 1 is its size, so no second one is added.
    if (mbcs::LastBackslash(target.c_str()) + 1 != target.size()) {
        target += '\\';
    }
    target += FieldText(record.name);
    return true;
}

HANDLE OpenToRead(const std::string& path) {
    return wide_file::Open(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
}

// A short read counts as a failure: ReadFile also succeeds with fewer bytes at the end of a file,
// as when it shrank after its size was taken.
bool ReadWhole(HANDLE file, char* buffer, DWORD count) {
    DWORD got = 0;
    return ::ReadFile(file, buffer, count, &got, nullptr) && got == count;
}

} // namespace

bool CopiedTargetIsWhole(const TransferItem& record) {
    const FileHandle source(OpenToRead(FieldText(record.source)));
    if (!source.Valid()) {
        return true;
    }
    std::string targetPath;
    if (!TargetPath(record, targetPath)) {
        return true; // the run refuses it too; a copy again would fail the same way
    }
    const FileHandle target(OpenToRead(targetPath));
    LARGE_INTEGER sourceSize;
    LARGE_INTEGER targetSize;
    if (!target.Valid() || !::GetFileSizeEx(source.Get(), &sourceSize) ||
        !::GetFileSizeEx(target.Get(), &targetSize) || sourceSize.QuadPart != targetSize.QuadPart) {
        return false;
    }
    const std::unique_ptr<char[]> ours(new (std::nothrow) char[kChunk]);
    const std::unique_ptr<char[]> theirs(new (std::nothrow) char[kChunk]);
    if (!ours || !theirs) {
        return true; // no room to look: left as the file says
    }
    for (LONGLONG left = sourceSize.QuadPart; left > 0;) {
        // A size of 150000 is read as 65536, 65536 and 18928 bytes; an empty source skips the
        // loop, equal sizes being enough.
        const DWORD count = left < kChunk ? static_cast<DWORD>(left) : kChunk;
        if (!ReadWhole(source.Get(), ours.get(), count)) {
            return true;
        }
        if (!ReadWhole(target.Get(), theirs.get(), count) ||
            memcmp(ours.get(), theirs.get(), count) != 0) {
            return false;
        }
        left -= count;
    }
    return true;
}
