// What a path names: a file, a folder, or neither (a pipe, a socket or a device, as a Linux
// folder holds them under some hosts), asked as cheaply as the answer allows.
#pragma once

enum class PathKind {
    kFile,
    kFolder,  // a drive's root counts as one
    kSpecial, // neither a file nor a folder: no copy of it could ever be made
    kUnknown, // the system answers nothing (gone, unreachable); best taken as a file
};

// One status query. Only where the system refuses that (it does for pipes, sockets and
// devices), a look at a handle opened for its attributes alone: opening a pipe for reading
// would wait for a writer.
PathKind KindOfPath(const char* path);
// The same for a path already in the system's form.
PathKind KindOfSystemPath(const wchar_t* path);
