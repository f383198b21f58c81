// StagedFile: a file written under a temporary name beside its target and put in the target's
// place in one step, so a failure on the way leaves the target exactly as it was. The
// temporary file is removed unless Commit succeeded. A long file is flushed while it is being
// written (BackgroundFlush), so Commit's flush has only the tail left.
#pragma once

#include "framework/cstring.h"
#include "framework/file.h"
#include "state/background_flush.h"

class StagedFile {
public:
    // Throws CFileException naming the target when the target could not be replaced (read-only,
    // or held open by another handle) or the temporary file cannot be created.
    StagedFile(const char* target, const char* temporary);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // The temporary file, for seeking back; the bytes go in through Write.
    CFile& File() { return m_file; }
    void Write(const void* buffer, UINT count);

    // Flushes and closes the temporary file, then renames it over the target. Throws
    // CFileException when any flush failed, the ones during the writes included.
    void Commit();

private:
    CString m_target;
    CString m_temporary;
    CFile m_file;
    BackgroundFlush m_flush{m_file};
    bool m_committed = false;
};
