#include <gtest/gtest.h>

#include <string>

#include "framework/system_path.h"
#include "framework/wow64_redirection.h"
#include "tests/support/window_test.h"

using namespace testing_support;

namespace {

// The current folder as the system gives it, without a trailing backslash (tests never run
// in a root).
std::wstring CurrentFolder() {
    wchar_t folder[4096];
    const DWORD length = GetCurrentDirectoryW(4096, folder);
    EXPECT_GT(length, 3u);
    return std::wstring(folder, length);
}

std::string Narrow(const std::wstring& wide) {
    char text[8192];
    const int length =
        WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, text, sizeof text, nullptr, nullptr);
    return length > 0 ? std::string(text, static_cast<size_t>(length - 1)) : std::string();
}

const std::string kSo = "ソ";              // trail byte 0x5C
const std::string kUndefined = "\x85\x40"; // no character of code page 932

} // namespace

TEST(SystemPath, ExactPathsTakeThePrefixAndKeepTheirNames) {
    const std::wstring here = CurrentFolder();
    const std::wstring drive = here.substr(0, 2); // "Z:"
    struct Case {
        std::string path;
        std::wstring expected; // empty: refused
    };
    const Case cases[] = {
        {"C:\\a\\b.txt", L"\\\\?\\C:\\a\\b.txt"},
        {"C:\\a\\v1.\\x ", L"\\\\?\\C:\\a\\v1.\\x "},         // trailing dot and space stay
        {"C:\\a\\..\\b\\.\\c", L"\\\\?\\C:\\a\\..\\b\\.\\c"}, // no steps in exact names
        {"C:\\a\\\\b\\\\\\c", L"\\\\?\\C:\\a\\b\\c"},         // a run of backslashes is one
        {"E:\\\\*.*", L"\\\\?\\E:\\*.*"},                     // a dropped root's pattern
        {"E:\\", L"\\\\?\\E:\\"},
        {"C:\\d" + kSo + "\\" + kSo, L"\\\\?\\C:\\d\u30BD\\\u30BD"},
        {"\\\\server\\share\\dir\\f.txt", L"\\\\?\\UNC\\server\\share\\dir\\f.txt"},
        {"\\\\server\\share\\\\v1.", L"\\\\?\\UNC\\server\\share\\v1."},
        {"\\\\?\\C:\\x.", L"\\\\?\\C:\\x."}, // already the system's form
        {"sub\\f.txt", L"\\\\?\\" + here + L"\\sub\\f.txt"},
        {Narrow(drive) + "x.txt",
         L"\\\\?\\" + here + L"\\x.txt"}, // the drive of the current folder
        {"\\top\\f.txt", L"\\\\?\\" + drive + L"\\top\\f.txt"},
        {"C:\\a" + kUndefined, L""},
        {"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::wstring wide = L"left over";
        EXPECT_EQ(ToSystemPath(c.path.c_str(), wide), !c.expected.empty());
        EXPECT_EQ(wide, c.expected);
        const SystemPath path(c.path.c_str());
        EXPECT_EQ(path.Valid(), !c.expected.empty());
        EXPECT_EQ(std::wstring(path.Get()), c.expected);
    }
}

TEST(SystemPath, TypedFoldersAreResolvedAsTheSystemResolvesThem) {
    const std::string here = Narrow(CurrentFolder());
    const std::string parent = here.substr(0, here.rfind('\\'));
    const std::string drive = here.substr(0, 2);
    struct Case {
        std::string typed;
        std::string expected; // empty: refused
    };
    const Case cases[] = {
        {"C:\\dest", "C:\\dest"},
        {"C:\\dest\\", "C:\\dest"},
        {"C:\\dest\\\\", "C:\\dest"},
        {"C:/dest//sub/", "C:\\dest\\sub"},
        {"C:\\a\\..\\b\\.\\c", "C:\\b\\c"},
        {"C:\\a\\..\\..\\b", "C:\\b"}, // no higher than the root
        {"C:\\v1.", "C:\\v1"},         // as the system reads a typed name
        {"C:\\", "C:\\"},
        {"C:\\d\\" + kSo, "C:\\d\\" + kSo}, // its trail byte is no separator
        {"C:\\d\\" + kSo + "\\", "C:\\d\\" + kSo},
        {"rel\\dest", here + "\\rel\\dest"},
        {"..\\up", parent + "\\up"},
        {".", here},
        {drive + "x", here + "\\x"}, // relative to the current folder of that drive
        {"\\top", drive + "\\top"},
        {"\\\\server\\share\\x\\..\\y\\", "\\\\server\\share\\y"},
        {"C:\\a" + kUndefined, ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string resolved = "left over";
        EXPECT_EQ(ResolveTypedPath(c.typed.c_str(), resolved), !c.expected.empty());
        EXPECT_EQ(resolved, c.expected);
    }
}

// A 32-bit program on 64-bit Windows reaches the real System32 as Sysnative while its calls
// are redirected, and as System32 on a thread that has turned the redirection off; a 32-bit
// Windows has one System32. A path resolved against the current folder is left to the system.
TEST(SystemPath, System32IsTheRealOneWhateverTheThreadsRedirection) {
    BOOL wow64 = FALSE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    wchar_t folder[MAX_PATH];
    ASSERT_GT(GetSystemWindowsDirectoryW(folder, MAX_PATH), 3u);
    const std::wstring windows = L"\\\\?\\" + std::wstring(folder);
    const std::string ansiWindows = Narrow(folder);
    const std::wstring redirected = wow64 ? L"\\Sysnative" : L"\\System32";
    struct Case {
        std::string path;
        std::wstring on;  // with the redirection on
        std::wstring off; // with it off
    };
    const Case cases[] = {
        {ansiWindows + "\\System32\\drivers\\etc\\hosts",
         windows + redirected + L"\\drivers\\etc\\hosts",
         windows + L"\\System32\\drivers\\etc\\hosts"},
        {ansiWindows + "\\SYSTEM32", windows + (wow64 ? L"\\Sysnative" : L"\\SYSTEM32"),
         windows + L"\\SYSTEM32"},
        {ansiWindows + "\\Sysnative\\a.exe", windows + L"\\Sysnative\\a.exe",
         windows + (wow64 ? L"\\System32" : L"\\Sysnative") + L"\\a.exe"},
        {ansiWindows + "\\System32x\\a.exe", windows + L"\\System32x\\a.exe",
         windows + L"\\System32x\\a.exe"},
        {ansiWindows + "\\SysWOW64\\a.exe", windows + L"\\SysWOW64\\a.exe",
         windows + L"\\SysWOW64\\a.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::wstring wide;
        ASSERT_TRUE(ToSystemPath(c.path.c_str(), wide));
        EXPECT_EQ(wide, c.on);
        const Wow64RedirectionOff off;
        ASSERT_TRUE(ToSystemPath(c.path.c_str(), wide));
        EXPECT_EQ(wide, c.off);
        const Wow64RedirectionOn shown; // a box shown on such a thread
        ASSERT_TRUE(ToSystemPath(c.path.c_str(), wide));
        EXPECT_EQ(wide, c.on);
    }

    const std::wstring saved = CurrentFolder();
    ASSERT_TRUE(SetCurrentDirectoryW((std::wstring(folder) + L"\\System32").c_str()));
    std::wstring wide;
    EXPECT_TRUE(ToSystemPath("init.dat", wide));
    SetCurrentDirectoryW(saved.c_str());
    EXPECT_EQ(wide, windows + L"\\System32\\init.dat");
}
