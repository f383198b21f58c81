/*
 * Mounts a FUSE file system that can simulate a power cut, and talks to it through a control file
 * named .power-cut in the volume's root. Cuts are written there as one line of text, and the paths
 * with unflushed writes are read back from it. The constructor makes the mount point and the
 * backing folder side by side and mounts one over the other; Restart unmounts and mounts again
 * over the same backing folder, which is how the surviving data comes back.
 */
#include "tests/support/power_cut_volume.h"

#include "framework/win32.h"
#include "tests/support/host_shell.h"
#include "tests/support/host_tmp_names.h"
#include "tests/support/window_test.h"

namespace testing_support {

namespace {

// The file system type need only begin with "fuse", so a subtype such as fuse.name matches as
// well.
bool IsMounted(const std::string& unixPath) {
    const std::string mounts = ReadFileBytes("Z:\\proc\\mounts");
    return mounts.find(" " + unixPath + " fuse") != std::string::npos;
}

// Built with the tests, beside them: tests/power_cut_fs/power_cut_fs of the build folder.
std::string FileSystemProgram() {
    char program[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, program, sizeof program);
    std::string path = program;
    // Keeps the last backslash: C:\build\suite.exe becomes C:\build\, ready for the relative path.
    path.resize(path.rfind('\\') + 1);
    return path + "tests\\power_cut_fs\\power_cut_fs";
}

const char* KeptWord(Kept kept, const char* nothing, const char* everything) {
    return kept == Kept::kNothing ? nothing : kept == Kept::kSome ? "some" : everything;
}

HANDLE OpenControl(const std::string& volume, DWORD access) {
    return CreateFileA((volume + "\\.power-cut").c_str(), access, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

// Seed 7 with kKeepNothing gives "cut 7 drop none", and with kKeepSome "cut 7 some some". The
// words for pages and names differ at both ends of the scale, so their order here matters.
std::string CutOrder(uint64_t seed, CutKeeps keeps) {
    return "cut " + std::to_string(seed) + " " + KeptWord(keeps.pages, "drop", "keep") + " " +
           KeptWord(keeps.names, "none", "all");
}

bool CutPowerOf(const std::string& volume, const std::string& order) {
    const HANDLE control = OpenControl(volume, GENERIC_WRITE);
    if (control == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    // The order has to go in whole with one write; a short write counts as refused.
    const bool taken =
        WriteFile(control, order.data(), static_cast<DWORD>(order.size()), &written, nullptr) &&
        written == order.size();
    CloseHandle(control);
    return taken;
}

bool UnflushedOn(const std::string& volume, const std::string& path) {
    // The line ends on both sides force a whole-line match: a\b.txt is sought as /a/b.txt and is
    // not found in /a/b.txt.bak.
    std::string line = "\n/" + path + "\n";
    for (char& c : line) {
        c = c == '\\' ? '/' : c;
    }
    // Read to its end: the control file tells no size.
    const HANDLE control = OpenControl(volume, GENERIC_READ);
    if (control == INVALID_HANDLE_VALUE) {
        // A control file that cannot be opened reports the file as unflushed, so true alone does
        // not prove that writes are pending.
        return true;
    }
    std::string state;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(control, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        state.append(buffer, got);
    }
    CloseHandle(control);
    return state.find(line) != std::string::npos;
}

PowerCutVolume::PowerCutVolume(PowerCutModel model) {
    const std::string name = ClaimHostTmpFolder("power");
    m_path = "Z:\\tmp\\" + name + "\\disk";
    m_unixPath = "/tmp/" + name + "/disk";
    m_unixBacking = "/tmp/" + name + "/backing";
    MakeFolders(m_path);
    MakeFolders("Z:\\tmp\\" + name + "\\backing");
    const std::string program = FileSystemProgram();
    if (!FileExists(program)) {
        m_skipReason = "the power-cut file system was not built (fuse3 missing)";
    } else {
        // Stored rather than built in Mount, so that Restart uses the same program and model.
        m_program = HostPath(program) + (model == PowerCutModel::kNames ? " --names" : "");
        if (!Mount()) {
            m_skipReason = "cannot mount the power-cut file system here (needs root and /dev/fuse)";
        }
    }
}

PowerCutVolume::~PowerCutVolume() {
    Unmount();
    // Cuts /tmp/<name>/disk back to /tmp/<name>, the parent that also holds the backing folder.
    const std::string folder = m_unixPath.substr(0, m_unixPath.rfind('/'));
    RunShell("rm -rf '" + folder + "'");
}

bool PowerCutVolume::Mount() {
    m_mounted = RunShell(m_program + " '" + m_unixBacking + "' '" + m_unixPath + "'") == 0 &&
                IsMounted(m_unixPath);
    return m_mounted;
}

void PowerCutVolume::Unmount() {
    if (m_mounted) {
        RunShell("fusermount3 -u '" + m_unixPath + "' || umount -l '" + m_unixPath + "'");
        m_mounted = false;
    }
}

bool PowerCutVolume::Restart() {
    // A plain unmount is refused while anything holds the volume, such as the handles of a
    // process just ended that Wine's server has not closed yet; never a lazy one, which would
    // leave them on the old mount.
    if (!WaitUntil([&] { return RunShell("fusermount3 -u '" + m_unixPath + "'") == 0; })) {
        return false;
    }
    m_mounted = false;
    return Mount();
}

} // namespace testing_support
