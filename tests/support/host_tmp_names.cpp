#include "tests/support/host_tmp_names.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "framework/win32.h"

namespace testing_support {

namespace {

// Draws names until `create` makes one; the number goes on across calls, so a process seldom
// tries a name twice. Anything but "exists already" is a broken machine: stop there, loudly,
// rather than hand out a name that a later rm -rf could take for another.
std::string Claim(const std::string& tag, const std::function<bool(const std::string&)>& create) {
    static std::atomic<unsigned> serial{0};
    const std::string stem = "aogame-" + tag + "-" + std::to_string(GetCurrentProcessId()) + "-";
    for (int attempt = 0; attempt < 100000; ++attempt) {
        const std::string name = stem + std::to_string(serial++);
        if (create("Z:\\tmp\\" + name)) {
            return name;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
            fprintf(stderr, "cannot create Z:\\tmp\\%s (error %lu)\n", name.c_str(), error);
            std::abort();
        }
    }
    fprintf(stderr, "no free name %s<n> in Z:\\tmp\n", stem.c_str());
    std::abort();
}

} // namespace

std::string ClaimHostTmpFolder(const std::string& tag) {
    return Claim(tag, [](const std::string& path) {
        return CreateDirectoryA(path.c_str(), nullptr) != FALSE;
    });
}

std::string ClaimHostTmpFile(const std::string& tag) {
    return Claim(tag, [](const std::string& path) {
        const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return false;
        }
        CloseHandle(file);
        return true;
    });
}

} // namespace testing_support
