#include "tests/support/host_shell.h"

#include <cstdlib>
#include <vector>

#include "framework/win32.h"
#include "tests/support/host_tmp_names.h"
#include "tests/support/window_test.h"

namespace testing_support {

// Wine starts Linux programs as they are, but their end and status do not come back through
// the process handle, so the shell leaves its status in a file that is waited for.
int RunShell(const std::string& command) {
    // Empty until the shell moves its status over it.
    const std::string name = ClaimHostTmpFile("shell");
    const std::string status = "/tmp/" + name;
    std::string line = "Z:\\bin\\sh -c \"(" + command + ") >/dev/null 2>&1; echo $? >" + status +
                       ".part && mv " + status + ".part " + status + "\"";
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        DeleteFileA(("Z:\\tmp\\" + name).c_str());
        return -1;
    }
    // Nor does Wine hand back real handles for a Linux program: what it leaves in `process`
    // may be the value of a handle of ours (seen: the named objects' folder), never closed here.
    const std::string statusFile = "Z:\\tmp\\" + name;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kPatientMs) {
        const HANDLE file =
            CreateFileA(statusFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            char text[16] = "";
            DWORD got = 0;
            ReadFile(file, text, sizeof text - 1, &got, nullptr);
            CloseHandle(file);
            if (got > 0) {
                DeleteFileA(statusFile.c_str());
                return atoi(text);
            }
        }
        Sleep(10);
    }
    DeleteFileA(statusFile.c_str());
    return -1;
}

std::string ThroughRootDrive(const std::string& path) {
    std::string host = HostPath(path);
    host = host.substr(1, host.size() - 2); // without its quotes
    std::string windows = "Z:";
    for (const char c : host) {
        windows += c == '/' ? '\\' : c;
    }
    return windows;
}

std::string HostPath(const std::string& path) {
    using UnixName = char*(CDECL*)(const WCHAR*);
    const auto unixName = reinterpret_cast<UnixName>(
        GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name"));
    char* name = unixName != nullptr ? unixName(Wide(path).c_str()) : nullptr;
    std::string quoted = "'";
    quoted += name != nullptr ? name : "";
    quoted += '\'';
    HeapFree(GetProcessHeap(), 0, name);
    return quoted;
}

} // namespace testing_support
