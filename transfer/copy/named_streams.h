// A file's named data streams ("a.txt:Zone.Identifier", the mark of the web, first among
// them), carried by our copy after the file's main data as the system's copy carries them.
// Only volumes that say they keep named streams are asked for them. A target volume that keeps
// none (FAT, exFAT) gets the main data alone, as the system's copy does there: it drops the
// streams without a word. Anywhere else a stream that cannot be carried fails the copy.
#pragma once

#include "framework/win32.h"

// The system's calls the carrying goes through: one table, so that a test can stand in for
// what the hosts it runs on cannot do (no volume there keeps named streams). The stream search
// is looked up at run time (Vista and later); without it nothing is carried.
struct StreamCalls {
    // The flags of the volume that holds the open file (FILE_NAMED_STREAMS, ...).
    BOOL (*volumeFlags)(HANDLE file, DWORD* flags);
    // FindFirstStreamW, FindNextStreamW and the close of their search; null where the system
    // has no stream search.
    HANDLE(WINAPI* findFirst)(LPCWSTR path, STREAM_INFO_LEVELS level, LPVOID data, DWORD flags);
    BOOL(WINAPI* findNext)(HANDLE search, LPVOID data);
    BOOL(WINAPI* findClose)(HANDLE search);
    // CreateFileW with no security attributes and no template, for "file:stream".
    HANDLE (*open)(LPCWSTR path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
    // DeleteFileW, for "file:stream".
    BOOL(WINAPI* remove)(LPCWSTR path);
};

// The table in use. The program never changes it; a test may replace entries while no copy
// runs, and puts them back.
StreamCalls& NamedStreamCalls();

// The table as the program starts with it.
StreamCalls SystemStreamCalls();

// Carries every named data stream of `source` (open for reading, named `sourcePath`, one of our
// ANSI paths) to `target` (open, named `targetPath`), replacing streams of the same name.
// When `replaced` (the target existed before the copy), the target's streams that the source
// lacks are removed, so the target ends with the source's streams whatever it held. Returns
// ERROR_SUCCESS or the error the copy fails with.
DWORD CarryNamedStreams(HANDLE source, const char* sourcePath, HANDLE target,
                        const char* targetPath, bool replaced);
