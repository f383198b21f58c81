// MakeDirectoryChain: creates every missing folder of a path, from its first component to its
// last, so that a target several sub-folders below its destination can be written.
#pragma once

class KnownFolders;

// `path` is an ANSI folder path with backslash separators, trailing backslashes allowed, of any
// length; its names are taken exactly (a "/" is part of a name). Returns the result of the
// last folder creation made, or 0 when none was attempted.
// Failures are not reported; they show up when the folder is used.
int MakeDirectoryChain(const char* path);

// The same walk for a run that remembers its folders: a prefix in `known` is taken as there
// without asking, and every prefix found or made as a folder is added, so a new folder below
// known ones costs a query for its own components only.
int MakeDirectoryChain(const char* path, KnownFolders& known);
