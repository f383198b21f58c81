// Files whose names differ only in case, as a Linux folder holds them under Wine: made by the
// host, since Wine's own functions take such a name for the file already there. Each file
// holds bytes of its own, so a file that holds another's shows.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// The twins' paths below their folder: "Read.me", "read.me", "Doc\x.txt", "doc\x.txt".
const std::vector<std::string>& CaseTwinFiles();

// Makes them in `folder`, which exists; false when the host could not.
bool MakeCaseTwins(const std::string& folder);

// The bytes MakeCaseTwins and WriteOwnBytes give the file at `relative` ("Doc\x.txt").
std::string OwnBytes(const std::string& relative);
// Writes folder\relative (and its folders) with its own bytes.
void WriteOwnBytes(const std::string& folder, const std::string& relative);

} // namespace testing_support
