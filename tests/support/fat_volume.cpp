#include "tests/support/fat_volume.h"

#include <vector>

#include "framework/win32.h"
#include "tests/support/host_shell.h"
#include "tests/support/host_tmp_names.h"
#include "tests/support/window_test.h"

namespace testing_support {

namespace {

constexpr const char* kImageSize = "64M"; // the least FAT32 takes, with room for the tests

// The spaces around the path make it match a whole field of the mount table: /tmp/x-1 is not found
// in a line for /tmp/x-12.
bool IsMountedAt(const std::string& unixPath) {
    const std::string mounts = ReadFileBytes("Z:\\proc\\mounts");
    return mounts.find(" " + unixPath + " ") != std::string::npos;
}

bool HostHas(const std::string& tool) {
    return RunShell("command -v " + tool) == 0;
}

} // namespace

FatVolume::FatVolume(FatKind kind) : m_kind(kind) {
    const std::string name = ClaimHostTmpFolder("fat");
    m_path = "Z:\\tmp\\" + name;
    m_unixPath = "/tmp/" + name;
    m_image = m_unixPath + ".img";
    if (RunShell("test $(id -u) -eq 0 && test -c /dev/fuse") != 0) {
        m_why = "needs root and /dev/fuse";
        return;
    }
    const std::vector<std::string> tools =
        kind == FatKind::kFat32
            ? std::vector<std::string>{"mkfs.vfat", "fusefat"}
            : std::vector<std::string>{"mkfs.exfat", "mount.exfat-fuse", "losetup"};
    for (const std::string& tool : tools) {
        if (!HostHas(tool)) {
            m_why = "needs " + tool;
            return;
        }
    }
    if (kind == FatKind::kFat32) {
        m_mounted = RunShell("truncate -s " + std::string(kImageSize) + " " + m_image +
                             " && mkfs.vfat -F 32 " + m_image + " && fusefat -o rw+ " + m_image +
                             " " + m_unixPath) == 0;
    } else {
        // RunShell gives back only an exit status, so the name of the loop device travels through
        // this file.
        const std::string deviceFile = m_unixPath + ".dev";
        m_mounted =
            RunShell("truncate -s " + std::string(kImageSize) + " " + m_image + " && mkfs.exfat " +
                     m_image + " && losetup -f --show " + m_image + " >" + deviceFile) == 0;
        std::string device = ReadFileBytes("Z:\\tmp\\" + name + ".dev");
        // The line end printed after the device name would otherwise split the mount command in
        // two.
        while (!device.empty() && (device.back() == '\n' || device.back() == '\r')) {
            device.pop_back();
        }
        RunShell("rm -f " + deviceFile);
        // Kept even when the mount below fails, so that the destructor still detaches the device.
        m_device = device;
        m_mounted = m_mounted && !m_device.empty() &&
                    RunShell("mount.exfat-fuse " + m_device + " " + m_unixPath) == 0;
    }
    // The mount shows only once FUSE has answered; Wine then sees the volume's root.
    m_mounted = m_mounted && WaitUntil([&] { return IsMountedAt(m_unixPath); });
    if (!m_mounted) {
        m_why = std::string("the ") + Name() + " volume did not mount";
    }
}

FatVolume::~FatVolume() {
    RunShell("fusermount -u " + m_unixPath + " || umount " + m_unixPath + " || umount -l " +
             m_unixPath);
    // Detached only after the unmount, because a mounted volume keeps its device in use.
    if (!m_device.empty()) {
        RunShell("losetup -d " + m_device);
    }
    RunShell("rm -f " + m_image + "; rmdir " + m_unixPath);
}

} // namespace testing_support
