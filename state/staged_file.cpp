#include "state/staged_file.h"

#include "framework/scoped_handles.h"
#include "framework/test_hooks.h"
#include "framework/wide_file.h"

namespace {

// A scanner, an indexer or a backup holds a file for a moment: a step refused for that is
// tried a few more times over about 2 s before its error counts.
constexpr int kHeldAttempts = 5;
constexpr DWORD kHeldWaitMs = 500;

bool HeldByOther(DWORD error, bool deniedToo) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           (deniedToo && error == ERROR_ACCESS_DENIED);
}

// Runs `step` (true on success, GetLastError set otherwise) until it succeeds, fails for
// another reason than a holder, or has had its attempts. A rename over a held file is refused
// as access denied too.
template <class Step> bool WaitingOutHolders(bool deniedToo, Step step) {
    for (int attempt = 1;; ++attempt) {
        if (step()) {
            return true;
        }
        const DWORD error = ::GetLastError();
        if (attempt == kHeldAttempts || !HeldByOther(error, deniedToo)) {
            ::SetLastError(error);
            return false;
        }
        test_hooks::Reach(test_hooks::Place::kStateSaveHeld);
        ::Sleep(kHeldWaitMs);
    }
}

// A rename may replace a read-only file, and not every system refuses to. Opening the target
// for writing without sharing is refused when another handle holds it.
void CheckReplaceable(const char* target) {
    WIN32_FILE_ATTRIBUTE_DATA status;
    if (wide_file::GetAttributes(target, status) &&
        (status.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
        CFileException::ThrowOsError(ERROR_ACCESS_DENIED, target);
    }
    const bool replaceable = WaitingOutHolders(false, [&] {
        const FileHandle probe(
            wide_file::Open(target, GENERIC_WRITE, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
        return probe.Valid() || ::GetLastError() == ERROR_FILE_NOT_FOUND;
    });
    if (!replaceable) {
        CFileException::ThrowOsError(GetLastError(), target);
    }
}

} // namespace

StagedFile::StagedFile(const char* target, const char* temporary)
    : m_target(target), m_temporary(temporary) {
    CheckReplaceable(target);
    const bool opened = WaitingOutHolders(false, [&] {
        return m_file.Open(temporary, CFile::modeCreate | CFile::modeWrite) != FALSE;
    });
    if (!opened) {
        // Someone else's file of that name (another instance saving) is not ours to remove.
        CFileException::ThrowOsError(GetLastError(), target);
    }
}

StagedFile::~StagedFile() {
    if (m_committed) {
        return;
    }
    m_flush.Finish(); // its thread uses the handle closed below
    try {
        m_file.Close();
    } catch (const CFileException&) {
        // The file is abandoned either way; removing it is what matters.
    }
    wide_file::Delete(m_temporary);
}

void StagedFile::Write(const void* buffer, UINT count) {
    m_file.Write(buffer, count);
    m_flush.Written(count);
}

void StagedFile::Commit() {
    const DWORD flushError = m_flush.Finish();
    if (flushError != ERROR_SUCCESS) {
        CFileException::ThrowOsError(flushError, m_temporary);
    }
    m_file.Flush();
    m_file.Close();
    if (!WaitingOutHolders(true, [&] {
            return wide_file::Rename(m_temporary, m_target,
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
        })) {
        CFileException::ThrowOsError(GetLastError(), m_target);
    }
    m_committed = true;
}
