/*
 * Mounts a FUSE file system whose calls can be delayed or held, and steers it through small files
 * in a control folder beside the mount. SetDelayMs and Hold write the delay_ms and hold files, and
 * WaitHeld polls the held file for a call that has got stuck. Release deletes hold and held
 * together. The control folder lies outside the mount, so steering does not go through the slowed
 * calls.
 */
#include "tests/support/slow_volume.h"

#include "tests/support/host_shell.h"
#include "tests/support/host_tmp_names.h"
#include "tests/support/window_test.h"

namespace testing_support {

namespace {

std::string FileSystemProgram() {
    char program[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, program, sizeof program);
    std::string path = program;
    path.resize(path.rfind('\\') + 1);
    return path + "tests\\slow_fs\\slow_fs";
}

// Written whole, then put in place by a rename, so the file system never reads half of it.
void WriteControl(const std::string& path, const std::string& text) {
    WriteFileBytes(path + ".new", text);
    MoveFileExA((path + ".new").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

} // namespace

SlowVolume::SlowVolume() {
    const std::string name = ClaimHostTmpFolder("slow");
    const std::string unixFolder = "/tmp/" + name;
    m_folder = "Z:\\tmp\\" + name;
    m_path = m_folder + "\\share";
    m_control = m_folder + "\\control";
    m_unixPath = unixFolder + "/share";
    MakeFolders(m_path);
    // The control and backing folders must exist before the program starts, since their paths are
    // passed on its command line.
    MakeFolders(m_control);
    MakeFolders(m_folder + "\\backing");
    const std::string program = FileSystemProgram();
    if (!FileExists(program)) {
        m_skipReason = "the slow file system was not built (fuse3 missing)";
        return;
    }
    // Needs both a zero exit status and a fuse entry in the kernel's mount table.
    m_mounted =
        RunShell(HostPath(program) + " '" + unixFolder + "/backing' '" + m_unixPath + "' '" +
                 unixFolder + "/control'") == 0 &&
        ReadFileBytes("Z:\\proc\\mounts").find(" " + m_unixPath + " fuse") != std::string::npos;
    if (!m_mounted) {
        m_skipReason = "cannot mount the slow file system here (needs root and /dev/fuse)";
    }
}

SlowVolume::~SlowVolume() {
    if (m_folder.empty()) {
        return;
    }
    // Holds and delay are lifted before the unmount, which could otherwise wait on a call still
    // stuck in the volume.
    Release();
    SetDelayMs(0);
    if (m_mounted) {
        // Lazily if a handle of the test's Wine still holds it: the folder goes all the same.
        RunShell("fusermount3 -u '" + m_unixPath + "' || umount -l '" + m_unixPath + "'");
    }
    RunShell("rm -rf '" + m_unixPath.substr(0, m_unixPath.rfind('/')) + "'");
}

void SlowVolume::SetDelayMs(int ms) {
    WriteControl(m_control + "\\delay_ms", std::to_string(ms));
}

void SlowVolume::Hold(const std::string& op, const std::string& text) {
    // Earlier holds are read back and kept, so holds add up until Release: Hold("open", "a.txt")
    // and then Hold("mkdir") leave the lines "open a.txt" and "mkdir".
    std::string holds = ReadFileBytes(m_control + "\\hold");
    holds += op + (text.empty() ? "" : " " + text) + "\n";
    WriteControl(m_control + "\\hold", holds);
}

// The text is matched right after the path's leading slash; an empty text accepts any held call.
bool SlowVolume::WaitHeld(const std::string& text, DWORD timeoutMs) const {
    // One line per held call: its operation and path.
    return WaitUntil(
        [&] { return ReadFileBytes(m_control + "\\held").find(" /" + text) != std::string::npos; },
        timeoutMs);
}

void SlowVolume::Release() {
    DeleteFileA((m_control + "\\hold").c_str());
    // Without this a later WaitHeld could answer from a call held earlier.
    DeleteFileA((m_control + "\\held").c_str());
}

} // namespace testing_support
