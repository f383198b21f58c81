// MakeDirectoryChain: creates every missing folder of a path, from its first component to its
// last, so that a target several sub-folders below its destination can be written.
#pragma once

// `path` is an ANSI folder path with backslash separators, trailing backslashes allowed, of any
// length; its names are taken exactly (a "/" is part of a name). Returns the result of the
// last folder creation made, or 0 when none was attempted.
// Failures are not reported; they show up when the folder is used.
int MakeDirectoryChain(const char* path);
