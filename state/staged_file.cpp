#include "state/staged_file.h"

#include "framework/scoped_handles.h"
#include "framework/wide_file.h"

namespace {

// A rename may replace a read-only file, and not every system refuses to. Opening the target
// for writing without sharing is refused when another handle holds it.
void CheckReplaceable(const char* target) {
    WIN32_FILE_ATTRIBUTE_DATA status;
    if (wide_file::GetAttributes(target, status) &&
        (status.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
        CFileException::ThrowOsError(ERROR_ACCESS_DENIED, target);
    }
    const FileHandle probe(
        wide_file::Open(target, GENERIC_WRITE, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
    if (!probe.Valid()) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            CFileException::ThrowOsError(error, target);
        }
    }
}

} // namespace

StagedFile::StagedFile(const char* target, const char* temporary)
    : m_target(target), m_temporary(temporary) {
    CheckReplaceable(target);
    if (!m_file.Open(temporary, CFile::modeCreate | CFile::modeWrite)) {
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
    if (!wide_file::Rename(m_temporary, m_target,
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        CFileException::ThrowOsError(GetLastError(), m_target);
    }
    m_committed = true;
}
