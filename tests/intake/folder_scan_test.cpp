/*
 * Drops folders on the test dialog and compares the queue with the tree on disk, first for paths
 * at the length limits, then for messages handled in the middle of a scan. Those middle tests
 * share one path: build the tree, work out the expected names with ExpectedWalk, install a
 * ScanProbe, post the drop and wait for the dialog's drop counter. The probe has to be in place
 * before the drop is posted, because it runs from the scan's own steps. Queue and list are read on
 * the window's thread, so a read in mid-scan gives a state between two steps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/win_app.h"
#include "tests/intake/intake_test_support.h"

using namespace testing_support;
using namespace intake_test;

namespace {

// A folder with sub-folders whose scan goes on well past the probes' 50 rows. Its size does
// not make the middle: the probes do. Kept small, as scans in parallel tests share one
// Wine server, which a loaded machine slows down a lot.
std::string MakeBigFolder(const TempFolder& temp) {
    const std::string big = temp / "big";
    // Four folders of 50 files and top.txt make 201 entries, so a probe acting at 50 rows leaves
    // about 150 for the rest of the scan. With far fewer entries the scan could end before the
    // probe's message is handled, and the middle tests would fail.
    for (int folder = 0; folder < 4; ++folder) {
        for (int file = 0; file < 50; ++file) {
            WriteFileOfSize(
                big + "\\d" + std::to_string(folder) + "\\f" + std::to_string(file) + ".txt", 0);
        }
    }
    WriteFileOfSize(big + "\\top.txt", 0);
    return big;
}

// While a box is up over the scan, the scan takes no step. The window's thread handles
// messages in the box's loop; a scan still walking would step (and look) for each posted
// message, so two handled messages without a step show it is held.
void ExpectScanHeld(IntakeWindowThread& window, const ScanProbe& probe) {
    // The step count is taken before the rows, so a step made during the round trip that reads the
    // rows shows up as well.
    const int steps = probe.Steps();
    const size_t rows = window.Rows().size();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(window.Thread().Sync());
    }
    EXPECT_EQ(probe.Steps(), steps) << "the box must hold the scan";
    EXPECT_EQ(window.Rows().size(), rows) << "the box must hold the scan";
}

// Under the box the list paints again once the guard timer has fired in the box's loop.
bool ListRepaintsSoon(IntakeWindowThread& window) {
    return WaitUntil([&] { return window.ListRepaintsOnChange(); });
}

// Every row shows its own item.
void ExpectRowsMatchItems(IntakeWindowThread& window) {
    const std::vector<ItemSnapshot> items = window.Items();
    const auto rows = window.Rows();
    // A fatal check in a helper leaves just the helper, not the test. Here it keeps the loop from
    // indexing past the shorter list. Items and rows come from two separate reads, so call this
    // when no scan is running.
    ASSERT_EQ(rows.size(), items.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0], items[i].name) << i;
    }
}

} // namespace

TEST(FolderScanTest, FoldersPastTheOldFinderLimitAreWalkedToo) {
    TempFolder temp;
    // Must stay well under 255 bytes: the lengths below are unsigned subtractions and would wrap
    // round for a longer temp folder.
    const std::string deep = temp / "deep";
    // pattern = folder + "\*.*": a 255-byte folder gives 259 bytes, which the ANSI search
    // took as its longest; the walk goes on below it.
    const std::string searched = deep + "\\" + std::string(255 - deep.size() - 1, 'a');
    // One byte more than the folder above: 256 + 4 for "\*.*" gives a pattern of 260 bytes, the
    // first length past the limit.
    const std::string tooDeep = deep + "\\" + std::string(256 - deep.size() - 1, 'b');
    ASSERT_EQ(searched.size(), 255u);
    WriteFileOfSize(deep + "\\top.txt", 1);
    // 255 + 6 bytes make a path of 261, more than the plain file calls take, hence the long-path
    // helper.
    WriteLongPathFile(searched + "\\f.txt");
    WriteLongPathFile(searched + "\\c\\g.txt"); // its pattern has 261 bytes
    WriteLongPathFile(searched + "\\c\\d\\h.txt");
    WriteLongPathFile(tooDeep + "\\x.txt");
    IntakeWindowThread window;
    window.SetFields("D:\\d", true);

    window.Drop({deep});

    std::vector<std::string> names = NamesOf(window.Items());
    std::sort(names.begin(), names.end());
    // Item names begin at the dropped folder's own name, so the expected ones start with "deep\"
    // and not with the temp path.
    const std::string a = "deep\\" + std::string(255 - deep.size() - 1, 'a');
    const std::string b = "deep\\" + std::string(256 - deep.size() - 1, 'b');
    EXPECT_EQ(names, (std::vector<std::string>{a + "\\c\\d\\h.txt", a + "\\c\\g.txt", a + "\\f.txt",
                                               b + "\\x.txt", "deep\\top.txt"}));
    EXPECT_TRUE(NoOwnBox(window, "パス長すぎ！"));
    EXPECT_TRUE(NoOwnBox(window, AfxGetAppName()));
}

TEST(FolderScanTest, EntriesThatDoNotFitAreReportedOncePerDrop) {
    TempFolder temp;
    // The whole folder counts as one entry left out; the a.txt in it adds nothing to the count.
    const std::string longBase = temp / std::string(130, 'n'); // base name over 127 bytes
    WriteFileOfSize(longBase + "\\a.txt", 1);
    const std::string prefix = "p" + std::string(99, 'q'); // 100 bytes
    const std::string folder = temp / prefix;
    WriteFileOfSize(folder + "\\s.txt", 1);
    for (char c : {'x', 'y', 'z'}) {
        // 100 bytes of folder name, a backslash and 160 more make 261. These three are counted one
        // by one, while s.txt in the same folder still fits.
        WriteLongPathFile(folder + "\\" + std::string(160, c)); // names of 261 bytes
    }
    WriteFileOfSize(temp / "ok.txt", 1);
    const std::string tooLongPath = "C:\\" + std::string(1021, 'l'); // 1024 bytes
    IntakeWindowThread window;
    window.SetFields("D:\\d", true);

    window.PostDropOnly({tooLongPath, longBase, folder, temp / "ok.txt"});
    const HWND box = FindOwnBox(window, "パス長すぎ！");
    ASSERT_NE(box, nullptr);
    // One path of 1024 bytes, one folder with a long base name and three long names in the scan: 1
    // + 1 + 3 = 5.
    EXPECT_NE(MessageBoxText(box).find("5"), std::string::npos) << MessageBoxText(box);
    EXPECT_EQ(GetWindow(box, GW_OWNER), window.Window());
    EXPECT_TRUE(PressOk(box));
    // The drop's handler returns after the box is closed, so OK has to be pressed before this
    // wait. A second box for the same drop would show in the next check.
    EXPECT_TRUE(window.WaitForDrops(1));
    EXPECT_TRUE(NoOwnBox(window, "パス長すぎ！"));

    EXPECT_EQ(NamesOf(window.Items()), (std::vector<std::string>{prefix + "\\s.txt", "ok.txt"}));
    ExpectRowsMatchItems(window);
}

// The second drop is handled inside the first one's scan, so its three items must stand together
// as a block somewhere in the middle of the outer walk. The probe's second function keeps the scan
// looking for messages until two drops have started.
TEST(FolderScanTest, AnotherDropDuringTheScanIsTakenInWhole) {
    TempFolder temp;
    const std::string big = MakeBigFolder(temp);
    WriteFileOfSize(temp / "n1.txt", 1);
    WriteFileOfSize(temp / "nest\\n2.txt", 1);
    WriteFileOfSize(temp / "nest\\sub\\n3.txt", 1);
    const std::vector<std::string> nested = {"n1.txt", "nest\\n2.txt", "nest\\sub\\n3.txt"};
    const std::vector<std::string> outer = NamesOf(ExpectedWalk(big, "big"));
    IntakeWindowThread window;
    window.SetFields("D:\\d", true);
    const std::vector<std::string> nestedPaths = {temp / "n1.txt", temp / "nest"};
    const ScanProbe probe(
        window, 50, [nestedPaths](IntakeDialog& dialog) { PostDrop(dialog.m_hWnd, nestedPaths); },
        [](IntakeDialog& dialog) { return dialog.m_dropsStarted.load() >= 2; });

    window.PostDropOnly({big});
    ASSERT_TRUE(window.WaitForDrops(2));

    ASSERT_GE(probe.RowsAtAction(), 50);
    // If the scan never looked for messages, the probe would run after the last entry and the row
    // count would already be the full one.
    ASSERT_LT(probe.RowsAtAction(), static_cast<int>(outer.size()))
        << "the scan let no message through";
    std::vector<std::string> names = NamesOf(window.Items());
    const auto at = std::find(names.begin(), names.end(), "n1.txt");
    ASSERT_NE(at, names.end());
    const auto position = at - names.begin();
    // The scan may add rows between the probe's action and the handling of the drop it posted, so
    // the block can start later than the recorded count but not earlier.
    EXPECT_GE(position, probe.RowsAtAction());
    EXPECT_LT(position, static_cast<long>(outer.size()));
    ASSERT_LE(position + 3, static_cast<long>(names.size()));
    EXPECT_EQ(std::vector<std::string>(at, at + 3), nested);
    // With the block taken out, the rest must equal the undisturbed walk in order: nothing lost,
    // doubled or moved by the drop in between.
    names.erase(at, at + 3);
    EXPECT_EQ(names, outer);
    ExpectRowsMatchItems(window);
    EXPECT_TRUE(window.ListRepaintsOnChange());
}

TEST(FolderScanTest, FileErrorOfADropDuringTheScanHoldsItUntilClosed) {
    TempFolder temp;
    const std::string big = MakeBigFolder(temp);
    WriteFileOfSize(temp / "n1.txt", 1);
    WriteFileOfSize(temp / "held.txt", 1);
    const std::vector<std::string> outer = NamesOf(ExpectedWalk(big, "big"));
    // Made before the window and so destroyed after it: the file stays locked for as long as the
    // window can handle drops.
    const HeldOpen held(temp / "held.txt");
    IntakeWindowThread window;
    window.SetFields("D:\\d", true);
    // The same file stands before and after the held one. One n1.txt in the queue shows that the
    // drop stopped at held.txt, two would show that it went on.
    const std::vector<std::string> nestedPaths = {temp / "n1.txt", temp / "held.txt",
                                                  temp / "n1.txt"};
    const ScanProbe probe(
        window, 50, [nestedPaths](IntakeDialog& dialog) { PostDrop(dialog.m_hWnd, nestedPaths); },
        [](IntakeDialog& dialog) { return dialog.m_dropsStarted.load() >= 2; });

    window.PostDropOnly({big});
    const HWND box = FindOwnBox(window, AfxGetAppName());
    ASSERT_NE(box, nullptr);
    EXPECT_NE(MessageBoxText(box).find("held.txt"), std::string::npos);
    const size_t whileShown = window.Rows().size();
    ExpectScanHeld(window, probe);
    // The finished queue holds the outer walk and one n1.txt, here 201 + 1 rows; fewer rows under
    // the box show that the scan was still unfinished.
    EXPECT_LT(whileShown, outer.size() + 1);
    EXPECT_TRUE(ListRepaintsSoon(window)) << "the list must paint while the box is up";
    EXPECT_TRUE(PressOk(box));
    ASSERT_TRUE(window.WaitForDrops(2));
    EXPECT_TRUE(window.ListRepaintsOnChange());

    std::vector<std::string> names = NamesOf(window.Items());
    const auto at = std::find(names.begin(), names.end(), "n1.txt");
    ASSERT_NE(at, names.end());
    // Takes out the first n1.txt; the count after it then finds a second one if the drop went past
    // the held file.
    names.erase(at);
    EXPECT_EQ(std::count(names.begin(), names.end(), "n1.txt"), 0)
        << "the drop ends at the held file";
    EXPECT_EQ(names, outer);
    ExpectRowsMatchItems(window);
}

TEST(FolderScanTest, ModalWindowDuringTheScanHoldsItWhileTheListStillPaints) {
    TempFolder temp;
    const std::string big = MakeBigFolder(temp);
    const std::vector<std::string> expected = NamesOf(ExpectedWalk(big, "big"));
    IntakeWindowThread window;
    window.SetFields("D:\\d", true);
    // No second function is needed here: the action itself blocks in the box's message loop,
    // inside the scan's look for messages, until OK is pressed.
    const ScanProbe probe(window, 50, [](IntakeDialog& dialog) {
        MessageBoxA(dialog.m_hWnd, "modal", "probe-modal", MB_OK);
    });

    window.PostDropOnly({big});
    const HWND box = FindOwnBox(window, "probe-modal");
    ASSERT_NE(box, nullptr);
    const size_t whileShown = window.Rows().size();
    ExpectScanHeld(window, probe);
    EXPECT_LT(whileShown, expected.size());
    EXPECT_TRUE(ListRepaintsSoon(window)) << "the list must paint while the box is up";
    EXPECT_TRUE(PressOk(box));
    ASSERT_TRUE(window.WaitForDrops(1));
    EXPECT_EQ(NamesOf(window.Items()), expected);
    EXPECT_TRUE(window.ListRepaintsOnChange());
}

TEST(FolderScanTest, FieldsTakenInDuringTheScanApplyToLaterItems) {
    TempFolder temp;
    const std::string big = MakeBigFolder(temp);
    const size_t expected = ExpectedWalk(big, "big").size();
    IntakeWindowThread window;
    window.SetFields("D:\\first", true);
    // What the one-second refresh does: the controls taken into the fields again.
    const ScanProbe probe(window, 50, [](IntakeDialog& dialog) {
        dialog.SetDlgItemText(1005, "E:\\second");
        CheckDlgButton(dialog.m_hWnd, 1006, BST_UNCHECKED);
        // Runs DoDataExchange in the middle of the scan, which overwrites the same m_destination
        // and m_copyFlag that OnDropFiles gave to TakeDrop.
        dialog.UpdateData(TRUE);
    });

    window.PostDropOnly({big});
    ASSERT_TRUE(window.WaitForDrops(1));

    const std::vector<ItemSnapshot> items = window.Items();
    ASSERT_EQ(items.size(), expected);
    // The count is taken just before the fields change, so it is also the index of the first item
    // with the new ones. At 50 rows, items 0 to 49 keep "D:\first" and copying, and item 50 starts
    // with "E:\second" and moving.
    const size_t changedAt = static_cast<size_t>(probe.RowsAtAction());
    ASSERT_LT(changedAt, expected) << "the scan let no message through";
    const auto rows = window.Rows();
    for (size_t i = 0; i < items.size(); ++i) {
        const bool before = i < changedAt;
        EXPECT_EQ(items[i].destination, before ? "D:\\first" : "E:\\second") << i;
        EXPECT_EQ(items[i].mode, before ? 1 : 0) << i;
        EXPECT_EQ(rows[i][4], items[i].destination) << i;
        EXPECT_EQ(rows[i][5], before ? "cp" : "mv") << i;
    }
}

TEST(FolderScanTest, DeleteDuringTheScanRemovesThatItemOnly) {
    TempFolder temp;
    const std::string big = MakeBigFolder(temp);
    std::vector<std::string> expected = NamesOf(ExpectedWalk(big, "big"));
    IntakeWindowThread window;
    window.SetFields("D:\\d", true);
    std::string deleted;
    const ScanProbe probe(
        window, 50,
        [&deleted](IntakeDialog& dialog) {
            // A row in the middle, 25 of 50, has neighbours on both sides, so removing the wrong
            // one shows in the names. The name is noted now because the key is posted and handled
            // later.
            const int mark = dialog.m_items.Count() / 2;
            deleted = dialog.m_items.At(mark)->Name();
            dialog.m_list.SetSelectionMark(mark);
            PostMessageA(dialog.m_list.m_hWnd, WM_KEYDOWN, VK_DELETE, 0);
        },
        [](IntakeDialog& dialog) { return dialog.m_deleteKeys.load() >= 1; });

    window.PostDropOnly({big});
    ASSERT_TRUE(window.WaitForDrops(1));

    ASSERT_LT(probe.RowsAtAction(), static_cast<int>(expected.size()))
        << "the scan let no message through";
    // Names in the tree differ from one another, so the one found here is the deleted item and the
    // rest must keep their order.
    const auto gone = std::find(expected.begin(), expected.end(), deleted);
    ASSERT_NE(gone, expected.end());
    expected.erase(gone);
    EXPECT_EQ(NamesOf(window.Items()), expected);
    ExpectRowsMatchItems(window);
}

TEST(FolderScanTest, ClosingDuringTheScanEndsTheWindowAfterIt) {
    TempFolder temp;
    const std::string big = MakeBigFolder(temp);
    const size_t expected = ExpectedWalk(big, "big").size();
    // The close is posted from the middle of the scan; the first count is the queue at that
    // moment, the second is what the dialog held when it was destroyed.
    const CloseInTheMiddle close = DropAndCloseInTheMiddle({big}, 50, test_hooks::Place::kScanStep);
    EXPECT_LT(close.rowsAtClose, static_cast<int>(expected));
    EXPECT_EQ(close.rowsAtEnd, static_cast<int>(expected)) << "the scan goes on to its end";
}
