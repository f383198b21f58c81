// Folders that link back into themselves or into a folder the scan is inside: the drop ends,
// each real file is taken once, and the links are reported as skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/win_app.h"
#include "intake/intake_messages.h"
#include "tests/intake/intake_test_support.h"

using namespace testing_support;
using namespace intake_test;

namespace {

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Symbolic links to folders, removed again before the folders they stand in. The system's
// calls where they work; under Wine (8) CreateSymbolicLinkW reports success without making
// anything and a link cannot be removed, so the host's own "ln -s" and "rm" do it, which Wine
// starts as programs of the host.
class FolderLinks {
public:
    FolderLinks() = default;
    FolderLinks(const FolderLinks&) = delete;
    FolderLinks& operator=(const FolderLinks&) = delete;

    ~FolderLinks() {
        for (const std::string& link : m_links) {
            const std::wstring wide = Wide(link);
            if (!RemoveDirectoryW(wide.c_str())) {
                RunOnHost(L"Z:\\bin\\rm", "rm \"" + UnixPath(link) + "\"");
            }
            EXPECT_TRUE(WaitUntil([&] { return !Exists(wide); })) << "link left: " << link;
        }
    }

    void Make(const std::string& link, const std::string& target) {
        m_links.push_back(link);
        const std::wstring wideLink = Wide(link);
        if (CreateSymbolicLinkW(wideLink.c_str(), Wide(target).c_str(),
                                SYMBOLIC_LINK_FLAG_DIRECTORY |
                                    SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
            Exists(wideLink)) {
            return;
        }
        RunOnHost(L"Z:\\bin\\ln", "ln -s \"" + UnixPath(target) + "\" \"" + UnixPath(link) + "\"");
        // A host program's handle cannot be waited on; the link itself shows when it is done.
        ASSERT_TRUE(WaitUntil([&] { return Exists(wideLink); })) << "no link " << link;
    }

private:
    // The host's name of a path whose folder exists (the last component need not).
    static std::string UnixPath(const std::string& path) {
        using UnixName = char*(CDECL*)(const WCHAR*);
        const auto unixName = reinterpret_cast<UnixName>(
            GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name"));
        if (unixName == nullptr) {
            ADD_FAILURE() << "no way to make or remove a folder link here";
            return {};
        }
        const size_t slash = path.rfind('\\');
        char* folder = unixName(Wide(path.substr(0, slash)).c_str());
        const std::string text =
            std::string(folder != nullptr ? folder : "") + "/" + path.substr(slash + 1);
        HeapFree(GetProcessHeap(), 0, folder);
        return text;
    }

    static void RunOnHost(const wchar_t* program, const std::string& command) {
        std::wstring commandLine(command.size() + 1, L'\0');
        MultiByteToWideChar(CP_UTF8, 0, command.c_str(), -1, commandLine.data(),
                            static_cast<int>(commandLine.size()));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &process))
            << "cannot start " << command << ": " << GetLastError();
        // Wine hands back no real handles for a host program: what `process` holds may be the
        // value of a handle of ours, so nothing is closed (see RunShell).
    }

    std::vector<std::string> m_links;
};

} // namespace

TEST(FolderLoopTest, LinksBackIntoTheWalkAreSkippedAndTheDropEnds) {
    TempFolder temp;
    const std::string loop = temp / "loop";
    WriteFileOfSize(loop + "\\a.txt", 1);
    WriteFileOfSize(loop + "\\s\\b.txt", 2);
    WriteFileOfSize(temp / "outside\\o.txt", 3);
    FolderLinks links;
    links.Make(loop + "\\self1", loop);            // two links to itself: the tree would double at
    links.Make(loop + "\\self2", loop);            // every level
    links.Make(loop + "\\s\\up", loop);            // to its parent
    links.Make(loop + "\\s\\here", loop + "\\s");  // to itself, one level down
    links.Make(loop + "\\side", temp / "outside"); // no loop: walked like a folder
    IntakeWindowThread window;
    window.SetFields("D:\\d", true);

    window.PostDropOnly({loop});
    const HWND box = FindOwnBox(window, kLoopCaption, 60000);
    ASSERT_NE(box, nullptr) << "the drop did not end with the loop box";
    char line[128];
    snprintf(line, sizeof line, kLoopLine, 4);
    EXPECT_EQ(MessageBoxText(box), std::string(kLeftOutFace) + line);
    EXPECT_TRUE(PressOk(box));
    ASSERT_TRUE(window.WaitForDrops(1));

    std::vector<std::string> names = NamesOf(window.Items());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"loop\\a.txt", "loop\\s\\b.txt", "loop\\side\\o.txt"}));
    EXPECT_TRUE(NoOwnBox(window, AfxGetAppName()));
}
