// Where a queued item's file goes: its destination as a person typed it, resolved as the
// system resolves a typed folder (ResolveTypedPath), with its name below it taken exactly.
#pragma once

#include <string>

// False when the destination has no resolved form (ResolveTypedPath).
bool ResolveTargetPath(const char* destination, const char* name, std::string& target);
