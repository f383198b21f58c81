#include "tests/support/small_volume.h"

#include <atomic>
#include <cstdlib>
#include <vector>

#include "framework/win32.h"
#include "tests/support/window_test.h"

namespace testing_support {

namespace {

// Runs a Linux shell command and returns its exit status (-1 when it could not run). Wine
// starts Linux programs as they are, but their end and status do not come back through the
// process handle, so the shell leaves its status in a file that is waited for.
int RunShell(const std::string& command) {
    static std::atomic<int> serial{0};
    const std::string name =
        "aogame-shell-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(serial++);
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
        return -1;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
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
            DeleteFileA(statusFile.c_str());
            return atoi(text);
        }
        Sleep(10);
    }
    return -1;
}

// Whether the kernel lists a tmpfs mounted at unixPath. (The free-space query cannot tell:
// it answers for the drive's root.)
bool IsMounted(const std::string& unixPath) {
    const std::string mounts = ReadFileBytes("Z:\\proc\\mounts");
    return mounts.find("tmpfs " + unixPath + " tmpfs ") != std::string::npos;
}

} // namespace

SmallVolume::SmallVolume(size_t bytes) {
    static std::atomic<int> serial{0};
    const std::string name =
        "aogame-volume-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(serial++);
    m_path = "Z:\\tmp\\" + name;
    m_unixPath = "/tmp/" + name;
    CreateDirectoryA(m_path.c_str(), nullptr);
    m_mounted =
        RunShell("mount -t tmpfs -o size=" + std::to_string(bytes) + " tmpfs " + m_unixPath) == 0 &&
        IsMounted(m_unixPath);
}

SmallVolume::~SmallVolume() {
    if (m_mounted) {
        RunShell("umount " + m_unixPath + " || umount -l " + m_unixPath);
    }
    RemoveDirectoryA(m_path.c_str());
}

bool SmallVolume::FillLeaving(const std::string& name, unsigned long room) {
    const HANDLE file = CreateFileA((m_path + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const std::string chunk(4096, 'f');
    unsigned long long size = 0;
    DWORD written = 0;
    while (WriteFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr) &&
           written == chunk.size()) {
        size += written;
    }
    size += written;
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size >= room ? size - room : 0);
    const bool cut =
        size >= room && SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return cut;
}

bool SmallVolume::SetReadOnly(bool readOnly) {
    if (RunShell("mount -o remount," + std::string(readOnly ? "ro " : "rw ") + m_unixPath) != 0) {
        return false;
    }
    const std::string probe = m_path + "\\write-probe";
    const HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool writable = file != INVALID_HANDLE_VALUE;
    if (writable) {
        CloseHandle(file);
        DeleteFileA(probe.c_str());
    }
    return writable != readOnly;
}

}  // namespace testing_support
