/*
 * Claims a fresh folder in the host's /tmp on construction and deletes it through the shell on
 * destruction.
 */
#include "tests/support/linux_folder.h"

#include "tests/support/host_shell.h"
#include "tests/support/host_tmp_names.h"

namespace testing_support {

LinuxFolder::LinuxFolder() : m_name(ClaimHostTmpFolder("linux")) {}

LinuxFolder::~LinuxFolder() {
    RunShell("rm -rf '/tmp/" + m_name + "'");
}

} // namespace testing_support
