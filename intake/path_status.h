// The folder test of a dropped path.
#pragma once

// True when the path names a folder (a drive root counts as one), asked through the
// runtime's status query. Where the runtime refuses a path, the system's attribute query
// answers instead: the runtime takes a name that ends in a double-byte character with the
// trail byte 0x5C ("D:\x\ソ") for one with a trailing backslash. A path that neither can read
// is taken as a plain file, whose open then fails and is reported naming it.
bool IsFolderPath(const char* path);
