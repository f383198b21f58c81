/*
 * Has the host's shell create the twins and then reads each one back through Wine, so success
 * means both names of a pair reach separate files. OwnBytes ties the steps together: its text is
 * what gets written, where the host path is taken from, and what the read must return.
 */
#include "tests/support/case_twins.h"

#include "tests/support/host_shell.h"
#include "tests/support/window_test.h"

namespace testing_support {

const std::vector<std::string>& CaseTwinFiles() {
    static const std::vector<std::string> files = {"Read.me", "read.me", "Doc\\x.txt",
                                                   "doc\\x.txt"};
    return files;
}

std::string OwnBytes(const std::string& relative) {
    std::string bytes = "the bytes of ";
    for (const char c : relative) {
        bytes += c == '\\' ? '/' : c; // as the host writes them
    }
    return bytes;
}

void WriteOwnBytes(const std::string& folder, const std::string& relative) {
    WriteFileBytes(folder + "\\" + relative, OwnBytes(relative));
}

bool MakeCaseTwins(const std::string& folder) {
    std::string command = "cd " + HostPath(folder) + " && mkdir Doc doc";
    for (const std::string& file : CaseTwinFiles()) {
        const std::string bytes = OwnBytes(file);
        // The text ends in the path with forward slashes, so what follows its last space is the
        // host path: "the bytes of Doc/x.txt" gives "Doc/x.txt". A twin's path with a space in it
        // would be cut short here.
        const std::string path = bytes.substr(bytes.rfind(' ') + 1);
        command += " && printf '" + bytes + "' > " + path;
    }
    if (RunShell(command) != 0) {
        return false;
    }
    for (const std::string& file : CaseTwinFiles()) {
        if (ReadFileBytes(folder + "\\" + file) != OwnBytes(file)) {
            return false; // Wine would see one file under both names
        }
    }
    return true;
}

} // namespace testing_support
