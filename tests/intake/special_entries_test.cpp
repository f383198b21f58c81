// Entries that are neither files nor folders (a named pipe and a socket of a Linux folder), and
// a folder the scan cannot open: skipped, each cause on its own line of the drop's one box,
// never queued; everything else of the drop comes in.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "framework/win_app.h"
#include "intake/intake_messages.h"
#include "tests/intake/intake_test_support.h"
#include "tests/support/host_shell.h"

using namespace testing_support;
using namespace intake_test;

namespace {

std::vector<std::string> SortedNames(IntakeWindowThread& window) {
    std::vector<std::string> names = NamesOf(window.Items());
    std::sort(names.begin(), names.end());
    return names;
}

// A folder on the Linux side's /tmp, where the test can make pipes and sockets.
class LinuxFolder {
public:
    LinuxFolder() {
        static std::atomic<int> serial{0};
        m_name = "aogame-special-" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(serial++);
        Remove(); // a folder of an earlier run whose process had this id
        MakeFolders(Path());
    }
    ~LinuxFolder() { Remove(); }
    std::string Path() const { return "Z:\\tmp\\" + m_name; }
    std::string operator/(const std::string& relative) const { return Path() + "\\" + relative; }
    std::string Unix(const std::string& relative) const { return "/tmp/" + m_name + "/" + relative; }

private:
    // By the host: Wine's own delete leaves pipes and sockets in place.
    void Remove() const { RunShell("rm -rf '/tmp/" + m_name + "'"); }

    std::string m_name;
};

} // namespace

TEST(SpecialEntriesTest, PipesAndSocketsAreSkippedAndCountedNeverQueued) {
    LinuxFolder folder;
    WriteFileBytes(folder / "x\\a.txt", "a file");
    WriteFileBytes(folder / "x\\empty.txt", ""); // as long as a pipe, and a file all the same
    MakeFolders(folder / "x\\sub");
    const std::string make =
        "mkfifo " + folder.Unix("x/fifo") + " " + folder.Unix("x/sub/fifo") + " " +
        folder.Unix("dropped-fifo") +
        " && /usr/bin/python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' " +
        folder.Unix("x/sock");
    if (RunShell(make) != 0) {
        GTEST_SKIP() << "cannot make a named pipe and a socket here";
    }
    WriteFileBytes(folder / "b.txt", "another file");
    IntakeWindowThread window;
    window.SetFields("D:\\d", true);

    window.PostDropOnly({folder / "x", folder / "dropped-fifo", folder / "b.txt"});

    ExpectLeftOutBox(window, kSpecialCaption, std::string(kLeftOutFace) + CountLine(kSpecialLine, 4));
    EXPECT_EQ(SortedNames(window), (std::vector<std::string>{"b.txt", "x\\a.txt", "x\\empty.txt"}));
}

TEST(SpecialEntriesTest, FolderTheScanCannotOpenIsCountedWithTheOtherCauses) {
    TempFolder temp;
    WriteFileBytes(temp / "top\\a.txt", "a");
    WriteFileBytes(temp / "top\\gone\\b.txt", "gone before the scan came to it");
    WriteFileBytes(temp / "top\\keep\\c.txt", "c");
    WriteFileBytes(temp / "top\\" + std::string(200, 'n') + "\\" + std::string(100, 'm'),
                   "a name too long for an item");
    // The top folder's entries are listed by the time the scan takes its first step; the
    // sub-folder goes then, before its own search starts.
    std::atomic<bool> removed{false};
    const ScopedTestHook hook(test_hooks::Place::kScanStep, [&] {
        if (!removed.exchange(true)) {
            RemoveTree(temp / "top\\gone");
        }
        return false;
    });
    IntakeWindowThread window;
    window.SetFields("D:\\d", true);

    window.PostDropOnly({temp / "top"});

    ExpectLeftOutBox(window, kLeftOutCaptionMixed,
                 std::string(kLeftOutFace) + CountLine(kLeftOutLine, 1) + kLeftOutIndent +
                     CountLine(kUnopenedLine, 1));
    EXPECT_TRUE(removed.load());
    EXPECT_EQ(SortedNames(window), (std::vector<std::string>{"top\\a.txt", "top\\keep\\c.txt"}));
}
