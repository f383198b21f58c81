/*
 * Drops files and folders on a running intake window and checks what they leave behind: the items,
 * the list's rows, the range of the progress bar and the message boxes. A test first lays out
 * files in a temporary folder and sets the destination and mode, because a drop takes these from
 * the window's fields. Where a box is expected, the test posts the drop itself, finds the box and
 * presses OK before it waits for the drop to end. Keeping the handle lets it check afterwards that
 * the drop's memory was released.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/win_app.h"
#include "res/resource.h"
#include "tests/intake/intake_test_support.h"

using namespace testing_support;
using namespace intake_test;

namespace {

using Row = std::vector<std::string>;

// The shell frees a released drop's memory; a handle still allocated was leaked.
bool Released(HDROP drop) {
    // To be asked only after the drop has ended, since until then the handle is rightly still
    // allocated.
    return GlobalFlags(drop) == GMEM_INVALID_HANDLE;
}

} // namespace

TEST(DropIntakeTest, FilesKeepTheDestinationAndModeOfTheirDrop) {
    TempFolder temp;
    WriteFileOfSize(temp / "a.txt", 1500);
    WriteFileOfSize(temp / "b.txt", 2500);
    WriteFileOfSize(temp / "c.bin", 10);
    IntakeWindowThread window;

    window.SetFields("D:\\dest1", true);
    window.Drop({temp / "a.txt", temp / "b.txt", temp / "a.txt"}); // twice: two items
    // Each file adds its whole thousands of bytes: 1500 gives 1, 2500 gives 2 and 1500 gives 1
    // again. Adding the sizes first would give 5500 and so 5. The 10 bytes of c.bin later add
    // nothing, and the range stays at 4.
    EXPECT_EQ(window.ProgressUpper(), 1 + 2 + 1);
    window.SetFields("E:\\dest2", false);
    window.Drop({temp / "c.bin"});

    // The columns are name, size, two counters still at zero, destination and mode. Rows of the
    // first drop keep D:\dest1 and cp although the fields have changed since.
    const std::vector<Row> expectedRows = {
        {"a.txt", "1500", "0", "0", "D:\\dest1", "cp"},
        {"b.txt", "2500", "0", "0", "D:\\dest1", "cp"},
        {"a.txt", "1500", "0", "0", "D:\\dest1", "cp"},
        {"c.bin", "10", "0", "0", "E:\\dest2", "mv"},
    };
    EXPECT_EQ(window.Rows(), expectedRows);
    const std::vector<ItemSnapshot> items = window.Items();
    ASSERT_EQ(items.size(), 4u);
    const std::string sources[] = {temp / "a.txt", temp / "b.txt", temp / "a.txt", temp / "c.bin"};
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].source, sources[i]);
        EXPECT_EQ(items[i].transferred, 0);
    }
    EXPECT_EQ(items[3].destination, "E:\\dest2");
    EXPECT_EQ(items[3].mode, 0);
    EXPECT_EQ(items[0].mode, 1);
    EXPECT_EQ(window.ProgressUpper(), 4);
    EXPECT_EQ(window.ProgressPos(), 0);
    EXPECT_EQ(ControlText(window.Window(), IDC_DESTINATION), "E:\\dest2");
}

TEST(DropIntakeTest, FolderGivesOneItemPerFileUnderItsBaseName) {
    TempFolder temp;
    const std::string folder = temp / "photos.old";
    WriteFileOfSize(temp / "first.txt", 3);
    WriteFileOfSize(folder + "\\a.jpg", 100);
    WriteFileOfSize(folder + "\\y\\b.jpg", 2200);
    WriteFileOfSize(folder + "\\old.backup\\c.txt", 1);
    WriteFileOfSize(folder + "\\Thumbs.db", 5);
    WriteFileOfSize(folder + "\\y\\Thumbs.db", 5);
    WriteFileOfSize(folder + "\\old.backup\\thumbs.db",
                    6); // names ignore case: not beside Thumbs.db
    WriteFileOfSize(folder + "\\.hidden", 7);
    // A hidden system file must come in like the others, so the scan may not pass over it for its
    // attributes.
    SetFileAttributesA((folder + "\\.hidden").c_str(),
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    // Folders without files, even nested ones, give no item.
    MakeFolders(folder + "\\empty");
    MakeFolders(folder + "\\e1\\e2");
    WriteFileOfSize(temp / "last.txt", 4);
    IntakeWindowThread window;
    window.SetFields("F:\\out", false);

    window.Drop({temp / "first.txt", folder, temp / "last.txt"});

    // The order matters here: the folder's files stand between the two single files, where the
    // folder stood in the drop, and in the order of the walk.
    std::vector<WalkEntry> expected = {{"first.txt", temp / "first.txt", 3}};
    for (const WalkEntry& entry : ExpectedWalk(folder, "photos")) {
        expected.push_back(entry);
    }
    expected.push_back({"last.txt", temp / "last.txt", 4});
    const std::vector<ItemSnapshot> items = window.Items();
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].name, expected[i].name) << i;
        EXPECT_EQ(items[i].source, expected[i].source) << i;
        EXPECT_EQ(items[i].size, expected[i].size) << i;
        EXPECT_EQ(items[i].destination, "F:\\out");
        EXPECT_EQ(items[i].mode, 0);
    }
    // The names are checked once more against a list written out by hand, so that a mistake in
    // ExpectedWalk cannot hide the same mistake in the scan. Both Thumbs.db are missing from it,
    // while thumbs.db stays.
    std::vector<std::string> names = NamesOf(items);
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expectedNames = {"first.txt",
                                                    "last.txt",
                                                    "photos\\.hidden",
                                                    "photos\\a.jpg",
                                                    "photos\\old.backup\\c.txt",
                                                    "photos\\old.backup\\thumbs.db",
                                                    "photos\\y\\b.jpg"};
    EXPECT_EQ(names, expectedNames);

    const std::vector<Row> rows = window.Rows();
    ASSERT_EQ(rows.size(), items.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row expectedRow = {items[i].name, std::to_string(items[i].size), "0", "0", "F:\\out",
                                 "mv"};
        EXPECT_EQ(rows[i], expectedRow);
    }
    EXPECT_EQ(window.ProgressUpper(), 2); // only b.jpg reaches 1000 bytes
    EXPECT_TRUE(window.ListRepaintsOnChange());
}

// Only the dropped folder itself loses its extension; the folder ソ.d below it keeps its own. From
// .cfg nothing is left, so its names begin with a backslash.
TEST(DropIntakeTest, DroppedFolderNamesTable) {
    struct Case {
        const char* folder;
        const char* prefix;
    };
    // ソ and 表 end in the byte 0x5C; the runtime's status query alone misreads such names.
    const Case cases[] = {
        {"photos.old", "photos"}, {"a.b.c", "a.b"}, {".cfg", ""}, {"ソ", "ソ"}, {"表.d", "表"},
    };
    TempFolder temp;
    IntakeWindowThread window;
    window.SetFields("G:\\to", true);
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        const std::string folder = temp / c.folder;
        WriteFileOfSize(folder + "\\a.jpg", 1);
        WriteFileOfSize(folder + "\\ソ.d\\b.txt", 1);
        for (const WalkEntry& entry : ExpectedWalk(folder, c.prefix)) {
            expected.push_back(entry.name);
        }
        window.Drop({folder});
    }
    // All five drops go to one window, so its items are the five walks one after another.
    EXPECT_EQ(NamesOf(window.Items()), expected);
    // These samples test the expected list itself: an empty prefix, an inner folder that keeps its
    // dot, and a name whose 0x5C byte comes just before the extension.
    const std::vector<std::string> some = {"\\a.jpg", "ソ\\ソ.d\\b.txt", "表\\a.jpg"};
    for (const std::string& name : some) {
        EXPECT_NE(std::find(expected.begin(), expected.end(), name), expected.end()) << name;
    }
}

TEST(DropIntakeTest, OnlyThumbsDbInExactCaseIsLeftOut) {
    TempFolder temp;
    WriteFileOfSize(temp / "one\\Thumbs.db", 10);
    WriteFileOfSize(temp / "two\\Thumbs.db", 10);
    WriteFileOfSize(temp / "thumbs.db", 7); // file names ignore case: one folder each
    WriteFileOfSize(temp / "three\\THUMBS.DB", 8);
    const HeldOpen held(temp / "two\\Thumbs.db"); // its open fails: still skipped, no message
    IntakeWindowThread window;
    window.SetFields("D:\\d", true);

    window.Drop({temp / "one\\Thumbs.db", temp / "two\\Thumbs.db", temp / "thumbs.db"});
    window.SetFields("D:\\e", true); // at D:\d it would write thumbs.db's file
    window.Drop({temp / "three\\THUMBS.DB"});

    // The comparison with Thumbs.db minds case, and the names that pass keep the case they were
    // dropped with.
    EXPECT_EQ(NamesOf(window.Items()), (std::vector<std::string>{"thumbs.db", "THUMBS.DB"}));
    EXPECT_TRUE(NoOwnBox(window, AfxGetAppName()));
}

// A file that cannot be opened ends the drop there: a.txt, taken before it, stays, and c.txt is
// not reached although it could be read.
TEST(DropIntakeTest, FileHeldOpenEndsTheDropWithTheFileErrorBox) {
    TempFolder temp;
    WriteFileOfSize(temp / "a.txt", 5000);
    WriteFileOfSize(temp / "b.txt", 3000);
    WriteFileOfSize(temp / "c.txt", 4000);
    IntakeWindowThread window;
    window.SetFields("D:\\d", true);
    const HDROP drop = MakeDrop({temp / "a.txt", temp / "b.txt", temp / "c.txt"});
    {
        // The file is held until the drop has ended and let go at the end of this block, so that
        // the same file can be dropped again below.
        const HeldOpen held(temp / "b.txt");
        PostMessageA(window.Window(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
        const HWND box = FindOwnBox(window, AfxGetAppName());
        ASSERT_NE(box, nullptr) << "no file-error box";
        EXPECT_NE(MessageBoxText(box).find(temp / "b.txt"), std::string::npos)
            << MessageBoxText(box);
        EXPECT_EQ(GetWindow(box, GW_OWNER), window.Window());
        EXPECT_TRUE(PressOk(box));
        EXPECT_TRUE(window.WaitForDrops(1));
    }
    EXPECT_EQ(NamesOf(window.Items()), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(window.Rows().size(), 1u);
    EXPECT_EQ(window.ProgressUpper(), 1) << "the abandoned drop must not set the bar";
    EXPECT_TRUE(Released(drop));
    // A drop that ends early must leave the list repainting just as a complete one does.
    EXPECT_TRUE(window.ListRepaintsOnChange());

    window.Drop({temp / "b.txt"}); // no longer held
    EXPECT_EQ(NamesOf(window.Items()), (std::vector<std::string>{"a.txt", "b.txt"}));
    // The 5 of a.txt was counted but not shown when its drop was abandoned; with the 3 of b.txt
    // the range now becomes 8.
    EXPECT_EQ(window.ProgressUpper(), 8);
}

TEST(DropIntakeTest, RefusedDropsShowTheirMessage) {
    struct Case {
        std::string destination;
        const char* caption;
        const char* text;
    };
    // A null text means that only the caption is checked.
    const Case cases[] = {
        {"", "転送先を先に入力汁！", " ∧　∧\n(゜Д゜＃)ｺﾞﾙｱ"},
        {"D:\\" + std::string(1021, 'd'), "転送先長すぎ！", nullptr}, // 1024 bytes: no room
    };
    TempFolder temp;
    WriteFileOfSize(temp / "a.txt", 1);
    for (const Case& c : cases) {
        // Each case has its own window, so the wait for one drop below counts this drop and no
        // earlier one.
        IntakeWindowThread window;
        window.SetFields(c.destination, true);
        const HDROP drop = MakeDrop({temp / "a.txt"});
        PostMessageA(window.Window(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
        const HWND box = FindOwnBox(window, c.caption);
        ASSERT_NE(box, nullptr) << c.caption;
        if (c.text != nullptr) {
            EXPECT_EQ(MessageBoxText(box), c.text);
        }
        EXPECT_EQ(GetWindow(box, GW_OWNER), window.Window());
        // Comparing handles is enough, because LoadIconA without an instance gives the system's
        // shared icon and not a new copy.
        const HICON shown =
            reinterpret_cast<HICON>(SendDlgItemMessageA(box, 1088, STM_GETICON, 0, 0));
        EXPECT_EQ(shown, LoadIconA(nullptr, IDI_HAND)) << "error icon";
        EXPECT_TRUE(PressOk(box));
        EXPECT_TRUE(window.WaitForDrops(1));
        EXPECT_TRUE(window.Rows().empty());
        EXPECT_TRUE(window.Items().empty());
        // A refused drop must be released too, though none of its files was taken.
        EXPECT_TRUE(Released(drop));
    }
}

// The other side of the limit: 3 + 1020 = 1023 bytes are taken uncut, while one byte more is
// refused with a message.
TEST(DropIntakeTest, DestinationOfExactly1023BytesIsTakenWhole) {
    TempFolder temp;
    WriteFileOfSize(temp / "a.txt", 1);
    IntakeWindowThread window;
    const std::string destination = "D:\\" + std::string(1020, 'd');
    window.SetFields(destination, false);
    window.Drop({temp / "a.txt"});
    const std::vector<ItemSnapshot> items = window.Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].destination, destination);
}
