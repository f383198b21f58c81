#include "transfer/run/transfer_one.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "framework/ansi_name.h"
#include "framework/folder_identity.h"
#include "framework/mbcs_path.h"
#include "framework/scoped_handles.h"
#include "framework/system_path.h"
#include "framework/wide_file.h"
#include "framework/test_hooks.h"
#include "transfer/copy/copy_file.h"
#include "transfer/copy/copy_resume.h"
#include "transfer/run/free_space_budget.h"
#include "transfer/copy/known_folders.h"
#include "transfer/copy/make_directory_chain.h"
#include "transfer/copy/target_path.h"
#include "transfer/queue/transfer_list.h"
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
bool FreeSpaceCheckPasses(const TransferItem& item, const char* target, RunContext& run,
                          bool again = false) {
    // The destination as resolved for the target: the target without its name.
    const std::string destination(target, strlen(target) - strlen(item.name));
    const ULONGLONG length =
        static_cast<ULONGLONG>(run.lengthHigh) << 32 | static_cast<uint32_t>(item.size);
    if (run.space != nullptr) {
        if (again) {
            run.space->Forget(destination);
        }
        return run.space->Admit(destination, length, [&] { return ExistingLength(target); });
    }
    ULARGE_INTEGER available;
    if (!wide_file::GetFreeBytes(destination.c_str(), available)) {
        return true;
    }
    return FreeSpaceSuffices(available.QuadPart, 0, length) ||
           FreeSpaceSuffices(available.QuadPart, ExistingLength(target), length);
}

bool Terminated(const char* field, size_t width) {
    return strnlen(field, width) < width;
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

BOOL CopyItem(TransferItem& item, const char* target, RunContext& run, CopyDurability durability) {
    CopyProgressTarget progress{item, run.reporter};
    return CopyFileWithProgress(item.source, target, CopyProgressRoutine, &progress, &run.cancel,
                                COPY_FILE_RESTARTABLE, durability);
}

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

// Deletes a moved source, waiting out a holder; true when it is gone.
bool DeleteMovedSource(const TransferItem& item, RunContext& run) {
    TransientWait wait(run.cancel, run.waiting, run.waitsOut);
    for (;;) {
        if (wide_file::Delete(item.source)) {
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
// the source: the item is unfinished again, and the target carries the stamp of a copy stopped
// at its last byte (it was flushed before the delete), so the next copy goes on from there.
void KeepForTheNextRun(TransferItem& item, const char* target) {
    StoreTransferred(item, 0);
    const FileHandle source(wide_file::Open(item.source, FILE_READ_ATTRIBUTES,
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
TransferOutcome CopyAndMaybeDelete(TransferItem& item, const char* target, TargetFolder& folder,
                                   RunContext& run, bool move) {
    if (!FreeSpaceCheckPasses(item, target, run)) {
        run.reporter.DiskSpaceShort(item);
        return TransferOutcome::kFailed;
    }
    const CopyDurability durability = move ? CopyDurability::kFlushed : CopyDurability::kBuffered;
    TransientWait wait(run.cancel, run.waiting, run.waitsOut);
    BOOL copied = CopyItem(item, target, run, durability);
    while (!copied && !CancelSet(run.cancel)) {
        const DWORD error = ::GetLastError();
        if (folder.WalkAgainAfter(error)) {
            // The destination may have vanished with the folder, and its free space with it.
            if (!FreeSpaceCheckPasses(item, target, run, true)) {
                run.reporter.DiskSpaceShort(item);
                return TransferOutcome::kFailed;
            }
        } else if (!CopyWorthAnotherTry(wait, error, item.source, target)) {
            break;
        }
        copied = CopyItem(item, target, run, durability);
    }
    if (!copied && LoadTransferred(item) == item.size) {
        // Every byte went out and then the flush or the close failed: the item must not pass
        // for finished, or the next save drops it. Its target has no partial stamp, so the
        // next attempt starts over.
        StoreTransferred(item, 0);
    }
    if (copied) {
        folder.Proven();
        // Recorded first: a process that ends between the two steps leaves the file in both
        // places, and a record that the next run passes over, never a move that fails.
        run.reporter.CarriedOut(item);
        if (move) {
            test_hooks::Reach(test_hooks::Place::kMoveDeleting);
            if (!DeleteMovedSource(item, run)) {
                KeepForTheNextRun(item, target);
                if (CancelSet(run.cancel)) {
                    return TransferOutcome::kStopped; // a stop is told by no box
                }
                run.reporter.SourceKept(item);
                return TransferOutcome::kSourceKept;
            }
        }
        return TransferOutcome::kCarriedOut;
    }
    if (CancelSet(run.cancel)) {
        return TransferOutcome::kStopped;
    }
    if (::GetLastError() == ERROR_FILE_TOO_LARGE) {
        run.reporter.TooBigForVolume(item); // refused before its first byte
        return TransferOutcome::kFailed;
    }
    if (::GetLastError() == ERROR_NOT_ENOUGH_MEMORY) {
        throw std::bad_alloc(); // the copy's buffers did not fit: a shortage, not a failed copy
    }
    run.reporter.CopyFailed(item);
    return TransferOutcome::kFailed;
}

} // namespace

TransferOutcome CarryOutItem(TransferItem& item, RunContext& run) {
    // A damaged record is refused, never read past its fields.
    if (!Terminated(item.source, sizeof item.source) || !Terminated(item.name, sizeof item.name) ||
        !Terminated(item.destination, sizeof item.destination)) {
        run.reporter.CopyFailed(item);
        return TransferOutcome::kFailed;
    }
    // The destination as typed is resolved as the system resolves it (relative, "/", "..");
    // the name below it came from the file system and is taken exactly. A path with bytes the
    // code page does not define (a damaged or hand-made state file) would be read as another
    // name, which may be another file: never copy, move or replace it.
    std::string targetPath;
    if (!IsExactAnsiName(item.source) || !IsExactAnsiName(item.name) ||
        !ResolveTargetPath(item.destination, item.name, targetPath)) {
        run.reporter.CopyFailed(item);
        return TransferOutcome::kFailed;
    }
    const char* const target = targetPath.c_str();

    const size_t lastBackslash = mbcs::LastBackslash(target);
    TargetFolder folder(lastBackslash == mbcs::npos ? std::string()
                                                    : std::string(target, lastBackslash),
                        run.folders);

    if (item.mode != kModeMove) {
        return CopyAndMaybeDelete(item, target, folder, run, false);
    }
    // A rename is whole or not at all: recorded in flight before it, the item tells whoever
    // finds it so later to look at its source and target.
    run.reporter.RenameComing(item);
    test_hooks::Reach(test_hooks::Place::kMoveRenaming);
    BOOL renamed = wide_file::Rename(item.source, target, 0);
    if (!renamed && folder.WalkAgainAfter(::GetLastError())) {
        renamed = wide_file::Rename(item.source, target, 0);
    }
    if (renamed) {
        folder.Proven();
        StoreTransferred(item, item.size);
        test_hooks::Reach(test_hooks::Place::kMoveRenamed);
        run.reporter.CarriedOut(item);
        return TransferOutcome::kCarriedOut;
    }
    return CopyAndMaybeDelete(item, target, folder, run, true);
}

bool TransferOne(TransferItem& item, RunContext& run) {
    return CarryOutItem(item, run) != TransferOutcome::kFailed;
}

DWORD CALLBACK CopyProgressRoutine(LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER,
                                   LARGE_INTEGER streamTransferred, DWORD, DWORD, HANDLE, HANDLE,
                                   LPVOID data) {
    const CopyProgressTarget& progress = *static_cast<const CopyProgressTarget*>(data);
    StoreTransferred(progress.item, static_cast<int32_t>(streamTransferred.LowPart));
    progress.reporter.CopyProgressed(progress.item);
    return PROGRESS_CONTINUE;
}

bool FreeSpaceSuffices(ULONGLONG freeBytes, ULONGLONG reusedBytes, ULONGLONG length) {
    const ULONGLONG room =
        freeBytes > ~0ull - reusedBytes ? ~0ull : freeBytes + reusedBytes; // never wraps
    return room > length;
}
