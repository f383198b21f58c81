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
#include "tests/support/folder_walk.h"
#include "tests/support/host_shell.h"
#include "tests/support/linux_folder.h"

using namespace testing_support;
using namespace intake_test;

namespace {

std::vector<std::string> SortedNames(IntakeWindowThread& window) {
    std::vector<std::string> names = NamesOf(window.Items());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(SpecialEntriesTest, PipesAndSocketsAreSkippedAndCountedNeverQueued) {
    LinuxFolder folder;
    WriteFileBytes(folder / "x\\a.txt", "a file");
    WriteFileBytes(folder / "x\\empty.txt", ""); // as long as a pipe, and a file all the same
    MakeFolders(folder / "x\\sub");
    const std::string make = "mkfifo " + folder.Unix("x/fifo") + " " + folder.Unix("x/sub/fifo") +
                             " " + folder.Unix("dropped-fifo") +
                             " && /usr/bin/python3 -c 'import socket, sys; "
                             "socket.socket(socket.AF_UNIX).bind(sys.argv[1])' " +
                             folder.Unix("x/sock");
    if (RunShell(make) != 0) {
        GTEST_SKIP() << "cannot make a named pipe and a socket here";
    }
    WriteFileBytes(folder / "b.txt", "another file");
    IntakeWindowThread window;
    window.SetFields("D:\\d", true);

    window.PostDropOnly({folder / "x", folder / "dropped-fifo", folder / "b.txt"});

    ExpectLeftOutBox(window, kSpecialCaption,
                     std::string(kLeftOutFace) + CountLine(kSpecialLine, 4));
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

// The scan reads a folder ahead and has its empty entries asked about beside it: the queue
// still comes in search order with only the pipes left out, wherever they fall among what is
// read ahead, also in a folder entered while answers for the outer one are still to come.
TEST(SpecialEntriesTest, EmptyFilesAmongPipesComeInSearchOrderWithoutThePipes) {
    LinuxFolder folder;
    const std::string top = folder.Unix("many");
    const std::string make = "mkdir " + top + " && cd " + top +
                             " && for i in $(seq 100 179); do : > e$i;"
                             " if [ $((i % 10)) = 5 ]; then mkfifo p$i; fi;"
                             " if [ $i = 140 ]; then mkdir sub && for j in $(seq 100 139);"
                             " do : > sub/s$j; done && mkfifo sub/q1 sub/q2; fi; done";
    if (RunShell(make) != 0) {
        GTEST_SKIP() << "cannot make named pipes here";
    }
    std::vector<std::string> expected;
    for (const std::string& name : NamesOf(ExpectedWalk(folder / "many", "many"))) {
        const char first = name[name.rfind('\\') + 1];
        if (first != 'p' && first != 'q') {
            expected.push_back(name);
        }
    }
    ASSERT_EQ(expected.size(), 120u);
    IntakeWindowThread window;
    window.SetFields("D:\\d", true);

    window.PostDropOnly({folder / "many"});

    ExpectLeftOutBox(window, kSpecialCaption,
                     std::string(kLeftOutFace) + CountLine(kSpecialLine, 10));
    EXPECT_EQ(NamesOf(window.Items()), expected);
}
