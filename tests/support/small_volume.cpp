/*
 * Mounts a tmpfs of a given size on a fresh folder in the host's /tmp, so that a test can run out
 * of space or meet a read-only disk. Mounting and remounting go through the host's shell, while
 * filling and probing use Windows file calls on the same folder through Z:\.
 */
#include "tests/support/small_volume.h"

#include "framework/win32.h"
#include "tests/support/host_shell.h"
#include "tests/support/host_tmp_names.h"
#include "tests/support/window_test.h"

namespace testing_support {

namespace {

// Whether the kernel lists a tmpfs mounted at unixPath. (The free-space query cannot tell:
// it answers for the drive's root.)
bool IsMounted(const std::string& unixPath) {
    const std::string mounts = ReadFileBytes("Z:\\proc\\mounts");
    // Matches source, mount point and type in a row, so another kind of mount on the same path
    // does not count.
    return mounts.find("tmpfs " + unixPath + " tmpfs ") != std::string::npos;
}

} // namespace

SmallVolume::SmallVolume(unsigned long long bytes) {
    const std::string name = ClaimHostTmpFolder("volume");
    m_path = "Z:\\tmp\\" + name;
    m_unixPath = "/tmp/" + name;
    m_mounted =
        RunShell("mount -t tmpfs -o size=" + std::to_string(bytes) + " tmpfs " + m_unixPath) == 0 &&
        IsMounted(m_unixPath);
}

SmallVolume::~SmallVolume() {
    if (m_mounted) {
        RunShell("umount " + m_unixPath + " || umount -l " + m_unixPath);
    }
    // Removes the folder only if it is empty, so nothing is deleted from a volume that is still
    // mounted.
    RemoveDirectoryA(m_path.c_str());
}

// Writes until the volume refuses more, then shortens the file to give back `room` bytes: with
// 1048576 bytes written and a room of 8192, it ends at 1040384. If less than `room` went in, the
// file stays at full length and the result is false.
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
    // The write that ended the loop may have stored part of a chunk, which takes up space too.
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
    // The remount's status is not relied on alone: creating a file shows whether the volume really
    // takes writes. For readOnly true the result is true only if that creation fails.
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

} // namespace testing_support
