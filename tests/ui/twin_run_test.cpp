// Files that would land on one name at the destination (names that differ only in case, one
// name from two folders), through the real window, intake, run and file system: every file
// arrives or stays at its source with a message, and no file holds another's bytes.
#include <map>

#include "intake/intake_messages.h"
#include "state/state_file.h"
#include "tests/support/case_twins.h"
#include "tests/support/folder_walk.h"
#include "tests/ui/main_window_fixture.h"
#include "ui/message_box_reporter.h"

using namespace testing_support;
using namespace ui_testing;

namespace {

struct Drop {
    std::vector<std::string> paths; // below the case's folder
    int twins;                      // left out for their target
    int taken;
};

struct Case {
    const char* label;
    bool copy;
    std::vector<Drop> drops;
};

// Every file below `folder` (name below it -> bytes).
std::map<std::string, std::string> FilesBelow(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const WalkEntry& entry : ExpectedWalk(folder, "")) {
        files[entry.name.substr(1)] = ReadFileBytes(entry.source);
    }
    return files;
}

class TwinRunTest : public MainWindowTest {
protected:
    // The sources of a case: the case twins in src, and a\n.txt, b\n.txt.
    void MakeSources(const std::string& root) {
        MakeFolders(root + "\\src");
        ASSERT_TRUE(MakeCaseTwins(root + "\\src")) << "the host made no case twins";
        WriteOwnBytes(root, "a\\n.txt");
        WriteOwnBytes(root, "b\\n.txt");
    }

    // Each case in a folder of its own (with its own destination), in the open window: its
    // drops one after the other, then a run.
    void RunCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            const std::string root = m_files / c.label;
            MakeSources(root);
            const std::map<std::string, std::string> before = FilesBelow(root);
            SetDestination(root + "\\dest");
            SetCopy(c.copy);
            int rows = ListRowCount(List());
            int taken = 0;
            for (const Drop& drop : c.drops) {
                std::vector<std::string> paths;
                for (const std::string& path : drop.paths) {
                    paths.push_back(root + "\\" + path);
                }
                PostDrop(Window(), paths);
                if (drop.twins > 0) {
                    const HWND box = FindMessageBox(kTwinCaption);
                    ASSERT_NE(box, nullptr) << "no box for the twins";
                    EXPECT_EQ(GetWindow(box, GW_OWNER), Window());
                    EXPECT_TRUE(PressOk(box));
                }
                // The drop lets messages through: the next one waits until it has ended.
                rows += drop.taken;
                ASSERT_TRUE(WaitUntil([&] { return ListRowCount(List()) == rows; }));
                Sync();
                taken += drop.taken;
            }
            EXPECT_EQ(ClickNow(IDC_EXECUTE), "中止");
            ExpectEndMessage();
            EXPECT_EQ(ExpectEveryFileArrivedOrStayed(root, before, c.copy), taken);
        }
    }

    // The queue's items as source -> name.
    std::map<std::string, std::string> QueuedNames() {
        std::map<std::string, std::string> names;
        RunOnThread([&] {
            for (int i = 0; i < m_dialog->m_items.Count(); ++i) {
                const TransferList::Entry item = m_dialog->m_items.At(i);
                names[item->Source()] = item->Name();
            }
        });
        return names;
    }

    // After the run: each source file queued has its bytes at its target under its own name
    // (and is gone in move mode), every other stayed; the destination holds nothing else.
    // Returns how many were queued.
    int ExpectEveryFileArrivedOrStayed(const std::string& root,
                                       const std::map<std::string, std::string>& before,
                                       bool copy) {
        const std::string dest = root + "\\dest";
        const std::map<std::string, std::string> queued = QueuedNames();
        const std::map<std::string, std::string> after = FilesBelow(root);
        const std::map<std::string, std::string> arrived = FilesBelow(dest);
        std::map<std::string, std::string> expectedArrivals;
        for (const auto& [relative, bytes] : before) {
            const std::string source = root + "\\" + relative;
            const auto item = queued.find(source);
            const bool atSource = after.count(relative) != 0 && after.at(relative) == bytes;
            if (item == queued.end()) {
                EXPECT_TRUE(atSource) << relative << " was not queued and must stay";
                continue;
            }
            expectedArrivals[item->second] = bytes;
            EXPECT_EQ(atSource, copy) << relative;
        }
        EXPECT_EQ(arrived, expectedArrivals);
        return static_cast<int>(expectedArrivals.size());
    }
};

} // namespace

TEST_F(TwinRunTest, CaseTwinsInOneDropArriveOrStay) {
    Open();
    RunCases({{"copy", true, {{{"src"}, 2, 2}}}, {"move", false, {{{"src"}, 2, 2}}}});
}

TEST_F(TwinRunTest, CaseTwinsInTwoDropsArriveOrStay) {
    Open();
    const std::vector<Drop> drops = {{{"src\\Read.me", "src\\Doc"}, 0, 2},
                                     {{"src\\read.me", "src\\doc"}, 2, 0}};
    RunCases({{"copy", true, drops}, {"move", false, drops}});
}

TEST_F(TwinRunTest, OneNameFromTwoFoldersArrivesOrStays) {
    Open();
    RunCases({{"move", false, {{{"a\\n.txt", "b\\n.txt"}, 1, 1}}}});
}

// Twins an older build saved: the first is carried out, the other is left as it is with a
// box naming it and stays queued; once the first is removed, the other goes. A file that
// was at the destination before (the user's own) is replaced, as always.
TEST_F(TwinRunTest, TwinsFromTheStateFileAreCarriedOutByTheFirstOnly) {
    const std::string root = m_files.Path();
    MakeSources(root);
    WriteOwnBytes(root, "own.txt");
    WriteFileBytes(root + "\\dest\\own.txt", "the user's older own.txt");
    const std::string dest = root + "\\dest";
    {
        TransferList saved;
        for (const char* file : {"Read.me", "read.me"}) {
            saved.Append(MakeFileItem(root + "\\src\\" + file, file, dest, kModeMove));
        }
        saved.Append(MakeFileItem(root + "\\own.txt", "own.txt", dest, kModeMove));
        StateHeader header{};
        UnloadedRecords none;
        SaveState(header, CString(dest.c_str()), saved, none);
    }
    Open();
    ASSERT_EQ(ListRowCount(List()), 3);

    EXPECT_EQ(ClickNow(IDC_EXECUTE), "中止");
    const HWND box = FindMessageBox(kTwinCaption);
    ASSERT_NE(box, nullptr) << "no box for the twin";
    EXPECT_EQ(MessageBoxText(box), std::string(kTargetTakenText) + "read.me");
    EXPECT_TRUE(PressOk(box));
    ExpectEndMessage();
    EXPECT_EQ(FilesBelow(dest),
              (std::map<std::string, std::string>{{"Read.me", OwnBytes("Read.me")},
                                                  {"own.txt", OwnBytes("own.txt")}}));
    // Listed, not opened: Wine would open read.me for Read.me.
    const std::map<std::string, std::string> left = FilesBelow(root + "\\src");
    EXPECT_EQ(left.count("Read.me"), 0u);
    EXPECT_EQ(left.count("read.me") ? left.at("read.me") : "", OwnBytes("read.me"));
    EXPECT_EQ(m_dialog->m_items.At(1)->Transferred(), 0) << "the twin stays unfinished";

    // The user takes the first out of the queue: its file no longer holds the name.
    RunOnThread([&] {
        QueueView queue = m_dialog->Queue();
        RemoveQueueRow(queue, 0);
    });
    EXPECT_EQ(ClickNow(IDC_EXECUTE), "中止");
    ExpectEndMessage();
    EXPECT_EQ(FilesBelow(root + "\\src").count("read.me"), 0u);
    EXPECT_EQ(ReadFileBytes(dest + "\\read.me"), OwnBytes("read.me"));
}

// A drop while a run copies: the item being copied holds its target like any queued one.
TEST_F(TwinRunTest, DropDuringARunMeetsTheItemBeingCopied) {
    const std::string root = m_files.Path();
    WriteFileOfSize(root + "\\a\\big.bin", 8 << 20);
    WriteFileBytes(root + "\\b\\big.bin", "another file of that name");
    WriteOwnBytes(root, "b\\other.txt");
    CopyGate gate;
    GatedBoxes boxes(gate);
    gate.Arm("big.bin");
    m_reporter = &boxes;
    Open();
    const std::string dest = root + "\\dest";
    SetDestination(dest);
    SetCopy(true);
    PostDrop(Window(), {root + "\\a\\big.bin"});
    ASSERT_TRUE(WaitUntil([&] { return ListRowCount(List()) == 1; }));
    EXPECT_EQ(ClickNow(IDC_EXECUTE), "中止");
    ASSERT_TRUE(gate.WaitHeld());

    PostDrop(Window(), {root + "\\b\\big.bin", root + "\\b\\other.txt"});
    const HWND box = FindMessageBox(kTwinCaption);
    ASSERT_NE(box, nullptr) << "no box for the twin";
    EXPECT_TRUE(PressOk(box));
    ASSERT_TRUE(WaitUntil([&] { return ListRowCount(List()) == 2; }));
    gate.Release();
    ExpectEndMessage();
    EXPECT_EQ(ReadFileBytes(dest + "\\big.bin"), ReadFileBytes(root + "\\a\\big.bin"));
    EXPECT_EQ(ReadFileBytes(dest + "\\other.txt"), OwnBytes("b\\other.txt"));
    EXPECT_EQ(ReadFileBytes(root + "\\b\\big.bin"), "another file of that name");
}
