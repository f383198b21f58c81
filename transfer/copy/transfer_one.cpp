#include "transfer/copy/transfer_one.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "framework/ansi_name.h"
#include "framework/folder_identity.h"
#include "framework/mbcs_path.h"
#include "framework/scoped_handles.h"
#include "framework/system_path.h"
#include "framework/test_hooks.h"
#include "framework/wide_file.h"
#include "transfer/copy/copy_file.h"
#include "transfer/copy/copy_resume.h"
#include "transfer/copy/free_space_budget.h"
#include "transfer/copy/known_folders.h"
#include "transfer/copy/make_directory_chain.h"
#include "transfer/copy/target_path.h"
#include "transfer/copy/transient_retry.h"

namespace {

bool CancelSet(BOOL& cancel) {
    return std::atomic_ref<BOOL>(cancel).load() != 0;
}

// The length of the file at `target`, 0 when there is none.
ULONGLONG ExistingLength(const char* target) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!wide_file::GetAttributes(target, data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return 0;
    }
    return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// A failing query lets the copy go ahead; the copy then reports its own failure. The target is
// looked at only when the free bytes alone would not do, which spares small files the query.
// With the run's budget the free bytes are asked only when its count says the file may not
// fit; `again` asks afresh (the folder vanished, and its volume may have gone with it).
bool FreeSpaceCheckPasses(const OneCopy& copy, const char* target, OneCopyContext& context,
                          bool again = false) {
    // The destination as resolved for the target: the target without its name.
    const std::string destination(target, strlen(target) - strlen(copy.name));
    const ULONGLONG length =
        static_cast<ULONGLONG>(copy.lengthHigh) << 32 | static_cast<uint32_t>(copy.size);
    if (context.space != nullptr) {
        if (again) {
            context.space->Forget(destination);
        }
        return context.space->Admit(destination, length, [&] { return ExistingLength(target); });
    }
    ULARGE_INTEGER available;
    if (!wide_file::GetFreeBytes(destination.c_str(), available)) {
        return true;
    }
    return FreeSpaceSuffices(available.QuadPart, 0, length) ||
           FreeSpaceSuffices(available.QuadPart, ExistingLength(target), length);
}

// A move carried out whose finished mark a crash or a power cut lost, its record perhaps left
// with the count of a copy across volumes: the source is gone and the target holds the
// record's size (its low 32 bits, as the record keeps them).
bool MovedBefore(const OneCopy& copy, const char* target) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (wide_file::GetAttributes(copy.source, data)) {
        return false;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
        return false; // perhaps only out of reach for a moment
    }
    return wide_file::GetAttributes(target, data) &&
           !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           data.nFileSizeLow == static_cast<uint32_t>(copy.size);
}

// The folder that holds one item's target. It is made before first use unless the run has
// already made or found it; a copy or rename that then misses its path walks the chain again.
class TargetFolder {
public:
    TargetFolder(std::string path, KnownFolders& known) : m_path(std::move(path)), m_known(known) {
        if (!m_path.empty() && !m_known.Contains(m_path)) {
            MakeDirectoryChain(m_path.c_str(), m_known); // trusts the known folders above it
        }
        m_walked = m_path.empty();
    }

    // True when the chain had been skipped, or walked trusting the run's memory, and is now
    // walked in full, so the step is worth a retry.
    bool WalkAgainAfter(DWORD error) {
        if (m_walked || error != ERROR_PATH_NOT_FOUND) {
            return false;
        }
        m_known.Forget(m_path);
        MakeDirectoryChain(m_path.c_str());
        m_walked = true;
        return true;
    }

    // A copy or rename into the folder succeeded, so it exists.
    void Proven() {
        if (!m_path.empty()) {
            m_known.Add(m_path);
        }
    }

private:
    std::string m_path;
    KnownFolders& m_known;
    bool m_walked = true;
};

// True when both paths reach one existing file.
bool SameFile(const char* a, const char* b) {
    FolderIdentity first, second;
    return GetFolderIdentity(a, first) && GetFolderIdentity(b, second) && first == second;
}

// Whether a failed copy is tried again after a wait. A copy onto its own source fails as a
// sharing violation too, and no wait mends that. GetLastError stays `error`.
bool CopyWorthAnotherTry(TransientWait& wait, DWORD error, const char* source, const char* target) {
    if (error == ERROR_SHARING_VIOLATION && SameFile(source, target)) {
        ::SetLastError(error);
        return false;
    }
    return wait.Again(error);
}

// One copy carried out: its paths, what it was lent, and the count it keeps its watch told of.
class CopyInHand {
public:
    CopyInHand(const OneCopy& copy, OneCopyContext& context, CopyWatch& watch)
        : m_copy(copy), m_context(context), m_watch(watch), m_transferred(copy.transferred) {}

    CopyOutcome CarryOut();
    // Memory ran out on the way: never finished, even when every byte had gone out.
    CopyOutcome OutOfMemory();

private:
    CopyOutcome CopyAndMaybeDelete(const char* target, TargetFolder& folder);
    BOOL CopyOnce(const char* target, CopyDurability durability);
    bool DeleteMovedSource();
    void KeepForTheNextRun(const char* target);
    void Count(int32_t transferred) {
        m_transferred = transferred;
        m_watch.Recounted(transferred);
    }
    bool Stopped() const { return CancelSet(m_context.cancel); }
    CopyOutcome Ended(CopyEnd end, CopyFault fault = CopyFault::kNone,
                      DWORD error = ERROR_SUCCESS) const {
        return CopyOutcome{end, fault, error, m_transferred};
    }
    // A copy error, or, when the copy may not wait, a held file left to whoever can.
    CopyOutcome FailedWith(DWORD error, CopyFault fault) const {
        if (!m_context.waitsOut && IsTransientError(error)) {
            return Ended(CopyEnd::kHeld, CopyFault::kNone, error);
        }
        return Ended(CopyEnd::kFailed, fault, error);
    }

    const OneCopy& m_copy;
    OneCopyContext& m_context;
    CopyWatch& m_watch;
    int32_t m_transferred;
};

BOOL CopyInHand::CopyOnce(const char* target, CopyDurability durability) {
    CopyProgressTarget progress{m_transferred, m_watch};
    return CopyFileWithProgress(m_copy.source, target, CopyProgressRoutine, &progress,
                                &m_context.cancel, COPY_FILE_RESTARTABLE, durability);
}

// Deletes a moved source, waiting out a holder; true when it is gone. GetLastError says why not.
bool CopyInHand::DeleteMovedSource() {
    TransientWait wait(m_context.cancel, m_context.waiting, m_context.waitsOut);
    for (;;) {
        if (wide_file::Delete(m_copy.source)) {
            return true;
        }
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) {
            return true; // gone already: the move's work is done
        }
        if (!wait.Again(error)) {
            return false;
        }
    }
}

// The target of a move whose source stayed is left for the next run, which then only deletes
// the source: the file is unfinished again, and the target carries the stamp of a copy stopped
// at its last byte (it was flushed before the delete), so the next copy goes on from there.
void CopyInHand::KeepForTheNextRun(const char* target) {
    Count(0);
    const FileHandle source(wide_file::Open(m_copy.source, FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            OPEN_EXISTING, 0));
    const FileHandle copy(wide_file::Open(target, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          OPEN_EXISTING, 0));
    FILE_BASIC_INFO sourceBasic;
    LARGE_INTEGER length;
    if (source.Valid() && copy.Valid() &&
        ::GetFileInformationByHandleEx(source.Get(), FileBasicInfo, &sourceBasic,
                                       sizeof sourceBasic) &&
        ::GetFileSizeEx(source.Get(), &length)) {
        StampWholeTarget(copy.Get(), sourceBasic, static_cast<ULONGLONG>(length.QuadPart));
    }
}

// Copies with the free-space check first, waiting out a held file; a move flushes the copy
// before deleting its source.
CopyOutcome CopyInHand::CopyAndMaybeDelete(const char* target, TargetFolder& folder) {
    if (!FreeSpaceCheckPasses(m_copy, target, m_context)) {
        return Ended(CopyEnd::kFailed, CopyFault::kDiskSpaceShort);
    }
    const CopyDurability durability =
        m_copy.move ? CopyDurability::kFlushed : CopyDurability::kBuffered;
    TransientWait wait(m_context.cancel, m_context.waiting, m_context.waitsOut);
    BOOL copied = CopyOnce(target, durability);
    while (!copied && !Stopped()) {
        const DWORD error = ::GetLastError();
        if (folder.WalkAgainAfter(error)) {
            // The destination may have vanished with the folder, and its free space with it.
            if (!FreeSpaceCheckPasses(m_copy, target, m_context, true)) {
                return Ended(CopyEnd::kFailed, CopyFault::kDiskSpaceShort);
            }
        } else if (!CopyWorthAnotherTry(wait, error, m_copy.source, target)) {
            break;
        }
        copied = CopyOnce(target, durability);
    }
    const DWORD error = copied ? ERROR_SUCCESS : ::GetLastError();
    if (!copied && m_transferred == m_copy.size) {
        // Every byte went out and then the flush or the close failed: the file must not pass
        // for finished, or the next save drops it. Its target has no partial stamp, so the
        // next attempt starts over.
        Count(0);
    }
    if (!copied) {
        if (Stopped()) {
            return Ended(CopyEnd::kStopped);
        }
        if (error == ERROR_FILE_TOO_LARGE) {
            // Refused before its first byte: FAT holds no file of 4 GiB.
            return Ended(CopyEnd::kFailed, CopyFault::kTooBigForVolume, error);
        }
        if (error == ERROR_NOT_ENOUGH_MEMORY) {
            throw std::bad_alloc(); // the copy's buffers did not fit: a shortage, not a failed copy
        }
        return FailedWith(error, CopyFault::kCopyError);
    }
    folder.Proven();
    // Told first: a process that ends between the two steps leaves the file in both places,
    // and a record that the next run passes over, never a move that fails.
    m_watch.CarriedOut();
    if (m_copy.move) {
        test_hooks::Reach(test_hooks::Place::kMoveDeleting);
        if (!DeleteMovedSource()) {
            const DWORD kept = ::GetLastError();
            KeepForTheNextRun(target);
            if (Stopped()) {
                return Ended(CopyEnd::kStopped); // a stop is told by no box
            }
            return FailedWith(kept, CopyFault::kSourceKept);
        }
    }
    return Ended(CopyEnd::kDone);
}

CopyOutcome CopyInHand::CarryOut() {
    // The destination as typed is resolved as the system resolves it (relative, "/", "..");
    // the name below it came from the file system and is taken exactly. A path with bytes the
    // code page does not define (a damaged or hand-made state file) would be read as another
    // name, which may be another file: never copy, move or replace it.
    std::string targetPath;
    if (!IsExactAnsiName(m_copy.source) || !IsExactAnsiName(m_copy.name) ||
        !ResolveTargetPath(m_copy.destination, m_copy.name, targetPath)) {
        return Ended(CopyEnd::kFailed, CopyFault::kCopyError, ERROR_INVALID_NAME);
    }
    const char* const target = targetPath.c_str();

    const size_t lastBackslash = mbcs::LastBackslash(target);
    TargetFolder folder(lastBackslash == mbcs::npos ? std::string()
                                                    : std::string(target, lastBackslash),
                        m_context.folders);

    if (!m_copy.move) {
        return CopyAndMaybeDelete(target, folder);
    }
    // A rename is whole or not at all: told in flight before it, whoever keeps a record of the
    // file looks at its source and target when it finds it so later.
    m_watch.RenameComing();
    test_hooks::Reach(test_hooks::Place::kMoveRenaming);
    BOOL renamed = wide_file::Rename(m_copy.source, target, 0);
    if (!renamed && folder.WalkAgainAfter(::GetLastError())) {
        renamed = wide_file::Rename(m_copy.source, target, 0);
    }
    if (!renamed) {
        if (MovedBefore(m_copy, target)) {
            Count(m_copy.size); // whatever its count said
            m_watch.CarriedOut();
            return Ended(CopyEnd::kDone);
        }
        return CopyAndMaybeDelete(target, folder);
    }
    folder.Proven();
    Count(m_copy.size);
    test_hooks::Reach(test_hooks::Place::kMoveRenamed);
    m_watch.CarriedOut();
    return Ended(CopyEnd::kDone);
}

CopyOutcome CopyInHand::OutOfMemory() {
    if (m_transferred == m_copy.size) {
        Count(0);
    }
    return Ended(CopyEnd::kFailed, CopyFault::kMemoryShort, ERROR_NOT_ENOUGH_MEMORY);
}

} // namespace

CopyOutcome TransferOne(const OneCopy& copy, OneCopyContext& context, CopyWatch& watch) {
    CopyInHand inHand(copy, context, watch);
    try {
        return inHand.CarryOut();
    } catch (const std::bad_alloc&) {
        return inHand.OutOfMemory();
    }
}

DWORD CALLBACK CopyProgressRoutine(LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER,
                                   LARGE_INTEGER streamTransferred, DWORD, DWORD, HANDLE, HANDLE,
                                   LPVOID data) {
    const CopyProgressTarget& progress = *static_cast<const CopyProgressTarget*>(data);
    progress.transferred = static_cast<int32_t>(streamTransferred.LowPart);
    progress.watch.Progressed(progress.transferred);
    return PROGRESS_CONTINUE;
}

bool FreeSpaceSuffices(ULONGLONG freeBytes, ULONGLONG reusedBytes, ULONGLONG length) {
    const ULONGLONG room =
        freeBytes > ~0ull - reusedBytes ? ~0ull : freeBytes + reusedBytes; // never wraps
    return room > length;
}
