#include <gtest/gtest.h>

#include <string>

#include "framework/win32.h"

namespace {

// The tests named win64.* must really run as a WOW64 process, or they would pass in the 32-bit
// prefix and tell nothing about 64-bit Windows; the others must run in the 32-bit one.
TEST(TestPrefix, IsTheWindowsTheTestsNameSays) {
    char arch[16] = "";
    GetEnvironmentVariableA("AOGAME_WINEARCH", arch, sizeof arch);
    const bool wanted64 = std::string(arch) == "win64";

    BOOL wow64 = FALSE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    EXPECT_EQ(wow64 != FALSE, wanted64);
    char folder[MAX_PATH] = "";
    EXPECT_EQ(GetSystemWow64DirectoryA(folder, sizeof folder) > 0, wanted64) << folder;
}

} // namespace
