// Files dropped from the Windows folder's System32. On 64-bit Windows our 32-bit program's file
// calls there are sent to SysWOW64, which holds other files of the same names (notepad.exe of
// 454,000 bytes for the real one's 490,403); the user means the real one, for the row's size
// and for the copy alike. In a 32-bit Windows System32 is the one folder of that name.
#include <string>

#include "tests/ui/main_window_fixture.h"

using namespace testing_support;
using namespace ui_testing;

namespace {

bool RunsAsWow64() {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

std::string WindowsFolder() {
    char folder[MAX_PATH] = "";
    const UINT length = GetSystemWindowsDirectoryA(folder, sizeof folder);
    EXPECT_GT(length, 0u);
    return folder;
}

// A folder of the test's own in the real System32, and in a WOW64 process its twin in
// SysWOW64 with a file of the same name and another size; both gone at the end.
class SystemFolderFiles {
public:
    SystemFolderFiles(const std::string& name, bool wow64) {
        const std::string windows = WindowsFolder();
        // Sysnative names the real System32 to a 32-bit program of 64-bit Windows.
        m_real = windows + (wow64 ? "\\Sysnative\\" : "\\System32\\") + name;
        m_shown = windows + "\\System32\\" + name;
        WriteFileOfSize(m_real + "\\tool.exe", kRealSize);
        WriteFileOfSize(m_real + "\\sub\\tool.dll", kRealSize + 1);
        if (wow64) {
            m_twin = windows + "\\SysWOW64\\" + name;
            WriteFileOfSize(m_twin + "\\tool.exe", kTwinSize);
        }
    }
    ~SystemFolderFiles() {
        DeleteFileA((m_real + "\\sub\\tool.dll").c_str());
        RemoveDirectoryA((m_real + "\\sub").c_str());
        DeleteFileA((m_real + "\\tool.exe").c_str());
        RemoveDirectoryA(m_real.c_str());
        if (!m_twin.empty()) {
            DeleteFileA((m_twin + "\\tool.exe").c_str());
            RemoveDirectoryA(m_twin.c_str());
        }
    }
    SystemFolderFiles(const SystemFolderFiles&) = delete;
    SystemFolderFiles& operator=(const SystemFolderFiles&) = delete;

    static constexpr size_t kRealSize = 70001;
    static constexpr size_t kTwinSize = 4000;
    const std::string& Real() const { return m_real; }
    const std::string& Shown() const { return m_shown; } // the path the user sees and drops

private:
    std::string m_real, m_shown, m_twin;
};

class SystemFolderTest : public MainWindowTest {};

} // namespace

TEST_F(SystemFolderTest, AFileOrFolderDroppedFromSystem32IsTheRealOneForTheRowAndTheCopy) {
    const bool wow64 = RunsAsWow64();
    const std::string own = m_files.Path().substr(m_files.Path().rfind('\\') + 1);
    const SystemFolderFiles files("aogame-" + own, wow64);
    Open();
    const std::string dest = m_files / "dest";
    SetDestination(dest);
    SetCopy(true);
    PostDrop(Window(), {files.Shown() + "\\tool.exe", files.Shown()});
    ASSERT_TRUE(WaitUntil([&] { return ListRowCount(List()) == 3; })) << ListRowCount(List());
    Sync();
    auto rows = Rows();
    const std::string real = std::to_string(SystemFolderFiles::kRealSize);
    const std::string realDll = std::to_string(SystemFolderFiles::kRealSize + 1);
    EXPECT_EQ(rows[0][0], "tool.exe");
    EXPECT_EQ(rows[0][1], real);
    // The folder's rows, in the order the search gives them.
    const bool exeFirst = rows[1][0] == "aogame-" + own + "\\tool.exe";
    EXPECT_EQ(rows[exeFirst ? 1 : 2][1], real);
    EXPECT_EQ(rows[exeFirst ? 2 : 1][1], realDll);
    EXPECT_EQ(m_dialog->m_items.At(0)->Record().source, files.Shown() + "\\tool.exe");

    EXPECT_EQ(ClickNow(IDC_EXECUTE), "中止");
    ExpectEndMessage();
    rows = Rows();
    for (const auto& row : rows) {
        EXPECT_EQ(row[3], "100") << row[0];
    }
    EXPECT_EQ(ReadFileBytes(dest + "\\tool.exe"), ReadFileBytes(files.Real() + "\\tool.exe"));
    EXPECT_EQ(ReadFileBytes(dest + "\\aogame-" + own + "\\sub\\tool.dll").size(),
              SystemFolderFiles::kRealSize + 1);
}
