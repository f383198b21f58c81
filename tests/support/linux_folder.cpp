#include "tests/support/linux_folder.h"

#include <atomic>

#include "framework/win32.h"
#include "tests/support/host_shell.h"
#include "tests/support/window_test.h"

namespace testing_support {

LinuxFolder::LinuxFolder() {
    static std::atomic<int> serial{0};
    m_name =
        "aogame-linux-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(serial++);
    Remove(); // a folder of an earlier run whose process had this id
    MakeFolders(Path());
}

LinuxFolder::~LinuxFolder() {
    Remove();
}

void LinuxFolder::Remove() const {
    RunShell("rm -rf '/tmp/" + m_name + "'");
}

} // namespace testing_support
