#include "transfer/copy/copy_file.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "framework/mbcs_path.h"
#include "framework/scoped_handles.h"
#include "framework/system_path.h"
#include "framework/test_hooks.h"
#include "framework/wide_file.h"
#include "transfer/copy/chunk_reader.h"
#include "transfer/copy/copy_resume.h"
#include "transfer/copy/named_streams.h"
#include "transfer/copy/volume_kind.h"

namespace {

// Attributes a copy carries over; the others describe how a file is stored, not what it is.
constexpr DWORD kCarriedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                     FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Volume and file id of an open file, laid out as the system's FILE_ID_INFO, which the SDK
// headers declare only for newer targets than ours.
struct FileIdentity {
    ULONGLONG volume;
    BYTE id[16];
};
constexpr auto kFileIdInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);

// The id query costs one status call, while the full handle information also asks the volume
// for its serial number, which is slow on some hosts; that is the fallback for older systems.
bool Identify(HANDLE file, FileIdentity& identity) {
    if (::GetFileInformationByHandleEx(file, kFileIdInfo, &identity, sizeof identity)) {
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(file, &info)) {
        return false;
    }
    identity = FileIdentity{};
    identity.volume = info.dwVolumeSerialNumber;
    memcpy(identity.id, &info.nFileIndexLow, sizeof info.nFileIndexLow);
    memcpy(identity.id + 4, &info.nFileIndexHigh, sizeof info.nFileIndexHigh);
    return true;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.volume == b.volume && memcmp(a.id, b.id, sizeof a.id) == 0;
}

LARGE_INTEGER Large(ULONGLONG value) {
    LARGE_INTEGER result;
    result.QuadPart = static_cast<LONGLONG>(value);
    return result;
}

bool CancelSet(LPBOOL cancel) {
    return cancel != nullptr && std::atomic_ref<BOOL>(*cancel).load() != 0;
}

// Calls the progress routine and turns its answer into what the copy does next.
class Progress {
public:
    Progress(LPPROGRESS_ROUTINE routine, LPVOID data, HANDLE source, HANDLE target)
        : m_routine(routine), m_data(data), m_source(source), m_target(target) {}

    enum class Next { kGoOn, kStop, kCancel };

    Next Report(ULONGLONG total, ULONGLONG done, DWORD reason) {
        if (m_routine == nullptr) {
            return Next::kGoOn;
        }
        const DWORD answer = m_routine(Large(total), Large(done), Large(total), Large(done), 1,
                                       reason, m_source, m_target, m_data);
        switch (answer) {
        case PROGRESS_CANCEL:
            return Next::kCancel;
        case PROGRESS_STOP:
            return Next::kStop;
        case PROGRESS_QUIET:
            m_routine = nullptr;
            return Next::kGoOn;
        default:
            return Next::kGoOn;
        }
    }

private:
    LPPROGRESS_ROUTINE m_routine;
    LPVOID m_data;
    HANDLE m_source;
    HANDLE m_target;
};

bool MoveTo(HANDLE file, ULONGLONG offset) {
    return ::SetFilePointerEx(file, Large(offset), nullptr, FILE_BEGIN) != FALSE;
}

// Opened without truncating: an existing target is cut only once it is known not to be the
// source under another spelling of its path. A restartable copy also reads the target, to
// check a partial one; where reading is not allowed it goes without resuming.
HANDLE OpenTarget(LPCSTR newName, DWORD disposition, bool readable) {
    constexpr DWORD kAccess = GENERIC_WRITE | FILE_READ_ATTRIBUTES;
    if (readable) {
        const HANDLE target = wide_file::Open(newName, kAccess | GENERIC_READ, 0, disposition,
                                              FILE_FLAG_SEQUENTIAL_SCAN);
        if (target != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_ACCESS_DENIED) {
            return target;
        }
    }
    return wide_file::Open(newName, kAccess, 0, disposition, FILE_FLAG_SEQUENTIAL_SCAN);
}

// The last name of a path, after its last backslash.
const wchar_t* LastName(const wchar_t* path, size_t length) {
    size_t start = length;
    while (start > 0 && path[start - 1] != L'\\') {
        --start;
    }
    return path + start;
}

// True unless the file opened is known to be another than `newName` names: a name that is
// another file's short (8.3) alias opens that file. Its real name is compared as the file
// system compares names. A file system that cannot tell the name is taken at its word.
bool OpenedAsNamed(HANDLE target, LPCSTR newName) {
    std::wstring wanted;
    if (!ToSystemPath(newName, wanted)) {
        return true; // the open itself went through this conversion
    }
    std::vector<BYTE> room(sizeof(FILE_NAME_INFO) + 32768 * sizeof(WCHAR));
    auto* info = reinterpret_cast<FILE_NAME_INFO*>(room.data());
    if (!::GetFileInformationByHandleEx(target, FileNameInfo, info,
                                        static_cast<DWORD>(room.size()))) {
        return true;
    }
    const size_t length = info->FileNameLength / sizeof(WCHAR);
    const wchar_t* real = LastName(info->FileName, length);
    const wchar_t* named = LastName(wanted.c_str(), wanted.size());
    return ::CompareStringOrdinal(real, static_cast<int>(info->FileName + length - real), named, -1,
                                  TRUE) == CSTR_EQUAL;
}

// Whether the folder that is to hold `newName` is on a FAT volume.
bool TargetOnFat(LPCSTR newName) {
    const size_t cut = mbcs::LastBackslash(newName);
    if (cut == mbcs::npos) {
        return IsFatVolume(".");
    }
    // A drive's root keeps its separator.
    return IsFatVolume(std::string(newName, cut == 2 && newName[1] == ':' ? cut + 1 : cut).c_str());
}

// Makes an existing target ready to be written: refused when it is another file than its
// name says, the source itself or read-only, then either taken up at `resumeAt` or cut to
// nothing. Returns ERROR_SUCCESS or why not.
DWORD TakeExistingTarget(HANDLE source, const FILE_BASIC_INFO& sourceBasic, ULONGLONG sourceLength,
                         HANDLE target, LPCSTR newName, bool restartable, ULONGLONG& resumeAt) {
    if (!OpenedAsNamed(target, newName)) {
        return ERROR_FILE_EXISTS; // another file holds the name as its alias: never cut it
    }
    FileIdentity sourceId, targetId;
    FILE_BASIC_INFO targetBasic;
    if (!Identify(source, sourceId) || !Identify(target, targetId) ||
        !::GetFileInformationByHandleEx(target, FileBasicInfo, &targetBasic, sizeof targetBasic)) {
        return ::GetLastError();
    }
    if (SameFile(sourceId, targetId)) {
        return ERROR_SHARING_VIOLATION;
    }
    // As the system copy: a read-only target is refused, also where the file system would let
    // this process write it anyway.
    if (targetBasic.FileAttributes & FILE_ATTRIBUTE_READONLY) {
        return ERROR_ACCESS_DENIED;
    }
    resumeAt =
        restartable ? ResumePoint(source, sourceBasic, sourceLength, target, targetBasic) : 0;
    if (resumeAt == 0 && (!MoveTo(source, 0) || !MoveTo(target, 0) || !::SetEndOfFile(target))) {
        return ::GetLastError();
    }
    return ERROR_SUCCESS;
}

// Returns ERROR_SUCCESS or the error the copy ends with; every handle is closed on return.
DWORD Copy(LPCSTR existing, LPCSTR newName, LPPROGRESS_ROUTINE routine, LPVOID data, LPBOOL cancel,
           DWORD flags, CopyDurability durability) {
    if (CancelSet(cancel)) {
        return ERROR_REQUEST_ABORTED; // stopped before it began: an existing target stays whole
    }
    const bool restartable = (flags & COPY_FILE_RESTARTABLE) != 0;
    // Readers only beside us: nobody changes the source under the copy, and opening the
    // source itself as the target for writing fails here already.
    FileHandle source(wide_file::Open(existing, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN));
    if (!source.Valid()) {
        return ::GetLastError();
    }
    FILE_BASIC_INFO sourceBasic;
    LARGE_INTEGER sourceSize;
    if (!::GetFileInformationByHandleEx(source.Get(), FileBasicInfo, &sourceBasic,
                                        sizeof sourceBasic) ||
        !::GetFileSizeEx(source.Get(), &sourceSize)) {
        return ::GetLastError();
    }
    const ULONGLONG sourceLength = static_cast<ULONGLONG>(sourceSize.QuadPart);
    // FAT holds no file this big; the system's copy would fail only after writing 4 GiB.
    if (sourceLength > kFatLargestFile && TargetOnFat(newName)) {
        return ERROR_FILE_TOO_LARGE;
    }

    const DWORD disposition = (flags & COPY_FILE_FAIL_IF_EXISTS) ? CREATE_NEW : OPEN_ALWAYS;
    FileHandle target(OpenTarget(newName, disposition, restartable));
    if (!target.Valid()) {
        const DWORD error = ::GetLastError();
        return error == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : error;
    }
    ULONGLONG done = 0;
    const bool replaced = ::GetLastError() == ERROR_ALREADY_EXISTS;
    if (replaced) {
        const DWORD error = TakeExistingTarget(source.Get(), sourceBasic, sourceLength,
                                               target.Get(), newName, restartable, done);
        if (error != ERROR_SUCCESS) {
            return error;
        }
    }

    // A restartable copy that stops part-way keeps its partial target for the next attempt.
    const auto stopped = [&](DWORD error) {
        if (restartable) {
            StampPartialTarget(target.Get(), sourceBasic, sourceLength);
        }
        return error;
    };

    ULONGLONG total = sourceLength;
    ChunkReader reader(source.Get(), sourceLength - done);
    if (!reader.Ready()) {
        return stopped(ERROR_NOT_ENOUGH_MEMORY);
    }
    Progress progress(routine, data, source.Get(), target.Get());
    Progress::Next next = progress.Report(total, done, CALLBACK_STREAM_SWITCH);
    while (next == Progress::Next::kGoOn) {
        const ChunkReader::Chunk chunk = reader.Next();
        if (chunk.error != ERROR_SUCCESS) {
            return stopped(chunk.error);
        }
        // A stop after the last chunk finishes the copy: a target holding every byte but not
        // the source's attributes and time would pass for a finished one.
        if (chunk.size == 0) {
            break;
        }
        if (CancelSet(cancel)) {
            return stopped(ERROR_REQUEST_ABORTED);
        }
        DWORD written = 0;
        if (!::WriteFile(target.Get(), chunk.data, chunk.size, &written, nullptr)) {
            return stopped(::GetLastError());
        }
        if (written != chunk.size) {
            return stopped(ERROR_DISK_FULL);
        }
        done += written;
        total = std::max(total, done); // the source grew since it was opened
        next = progress.Report(total, done, CALLBACK_CHUNK_FINISHED);
    }
    if (next == Progress::Next::kCancel) {
        target.Close();
        wide_file::Delete(newName);
        return ERROR_REQUEST_ABORTED;
    }
    if (next == Progress::Next::kStop) {
        return stopped(ERROR_REQUEST_ABORTED);
    }

    // The named streams follow the main data, before the times: writing a stream is a write
    // to the file. A stream that is not carried fails the copy with every byte of the main
    // data kept as a stopped copy keeps it, so the next attempt carries the streams alone.
    if (const DWORD error =
            CarryNamedStreams(source.Get(), existing, target.Get(), newName, replaced);
        error != ERROR_SUCCESS) {
        return stopped(error);
    }

    // Times and attributes are a courtesy; the data is what must not fail silently. The access
    // time is now's, so a finished copy never keeps a stamp of an earlier partial one.
    FILE_BASIC_INFO basic{}; // zero times are left as they are
    basic.LastWriteTime = sourceBasic.LastWriteTime;
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    basic.LastAccessTime.LowPart = now.dwLowDateTime;
    basic.LastAccessTime.HighPart = static_cast<LONG>(now.dwHighDateTime);
    basic.FileAttributes = sourceBasic.FileAttributes & kCarriedAttributes;
    if (basic.FileAttributes == 0) {
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    }
    ::SetFileInformationByHandle(target.Get(), FileBasicInfo, &basic, sizeof basic);

    if (test_hooks::Reach(test_hooks::Place::kCopyWrittenOut)) {
        return ERROR_WRITE_FAULT; // as a failed write-back, reported by the flush or the close
    }
    if (durability == CopyDurability::kFlushed && !::FlushFileBuffers(target.Get())) {
        return ::GetLastError();
    }
    if (!target.Close()) {
        return ::GetLastError();
    }
    return ERROR_SUCCESS;
}

} // namespace

BOOL CopyFileWithProgress(LPCSTR existing, LPCSTR newName, LPPROGRESS_ROUTINE progress, LPVOID data,
                          LPBOOL cancel, DWORD flags, CopyDurability durability) {
    const DWORD error = Copy(existing, newName, progress, data, cancel, flags, durability);
    ::SetLastError(error);
    return error == ERROR_SUCCESS ? TRUE : FALSE;
}
