// A drop of many files, each selected by itself, lets the window's messages through between
// its paths as a folder's scan does between entries: what is handled in the middle changes
// what it changes for a folder, and every row still comes in the drop's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/intake/intake_test_support.h"

using namespace testing_support;
using namespace intake_test;

namespace {

// Files of one folder, in an order no search gives (their names backwards). Their number
// does not make the middle: the probes do.
std::vector<std::string> MakeFiles(const TempFolder& temp, int count) {
    std::vector<std::string> paths;
    for (int i = count - 1; i >= 0; --i) {
        const std::string path = temp / ("many\\f" + std::to_string(1000 + i) + ".txt");
        WriteFileOfSize(path, 1);
        paths.push_back(path);
    }
    return paths;
}

std::vector<std::string> FileNames(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const std::string& path : paths) {
        names.push_back(path.substr(path.rfind('\\') + 1));
    }
    return names;
}

constexpr int kFiles = 200;
constexpr int kRowsBeforeProbe = 50;

} // namespace

TEST(DropPacingTest, MessagesAreHandledInTheMiddleAndRowsKeepTheDropsOrder) {
    TempFolder temp;
    const std::vector<std::string> paths = MakeFiles(temp, kFiles);
    IntakeWindowThread window;
    window.SetFields("D:\\first", true);
    // What the one-second refresh does: the controls taken into the fields again.
    const ScanProbe probe(
        window, kRowsBeforeProbe,
        [](IntakeDialog& dialog) {
            dialog.SetDlgItemText(1005, "E:\\second");
            CheckDlgButton(dialog.m_hWnd, 1006, BST_UNCHECKED);
            dialog.UpdateData(TRUE);
        },
        nullptr, test_hooks::Place::kDropStep);

    window.PostDropOnly(paths);
    ASSERT_TRUE(window.WaitForDrops(1));

    const int changedAt = probe.RowsAtAction();
    ASSERT_GE(changedAt, kRowsBeforeProbe);
    ASSERT_LT(changedAt, kFiles) << "the drop let no message through";
    const std::vector<ItemSnapshot> items = window.Items();
    EXPECT_EQ(NamesOf(items), FileNames(paths));
    const auto rows = window.Rows();
    ASSERT_EQ(rows.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const bool before = static_cast<int>(i) < changedAt;
        EXPECT_EQ(items[i].source, paths[i]) << i;
        EXPECT_EQ(items[i].destination, before ? "D:\\first" : "E:\\second") << i;
        EXPECT_EQ(rows[i][0], items[i].name) << i;
        EXPECT_EQ(rows[i][5], before ? "cp" : "mv") << i;
    }
    EXPECT_TRUE(window.ListRepaintsOnChange());
}

TEST(DropPacingTest, AnotherDropInTheMiddleIsTakenInWholeInItsPlace) {
    TempFolder temp;
    const std::vector<std::string> paths = MakeFiles(temp, kFiles);
    WriteFileOfSize(temp / "n1.txt", 1);
    WriteFileOfSize(temp / "nest\\n2.txt", 1);
    const std::vector<std::string> nested = {"n1.txt", "nest\\n2.txt"};
    IntakeWindowThread window;
    window.SetFields("D:\\d", true);
    const std::vector<std::string> nestedPaths = {temp / "n1.txt", temp / "nest"};
    const ScanProbe probe(
        window, kRowsBeforeProbe,
        [nestedPaths](IntakeDialog& dialog) { PostDrop(dialog.m_hWnd, nestedPaths); },
        [](IntakeDialog& dialog) { return dialog.m_dropsStarted.load() >= 2; },
        test_hooks::Place::kDropStep);

    window.PostDropOnly(paths);
    ASSERT_TRUE(window.WaitForDrops(2));

    const int at = probe.RowsAtAction();
    ASSERT_GE(at, kRowsBeforeProbe);
    ASSERT_LT(at, kFiles) << "the drop let no message through";
    std::vector<std::string> names = NamesOf(window.Items());
    ASSERT_EQ(names.size(), paths.size() + nested.size());
    // The nested drop's rows stand together where it came, the outer drop's around them.
    const auto first = std::find(names.begin(), names.end(), nested[0]);
    ASSERT_NE(first, names.end());
    EXPECT_GE(first - names.begin(), at);
    EXPECT_EQ(std::vector<std::string>(first, first + 2), nested);
    names.erase(first, first + 2);
    EXPECT_EQ(names, FileNames(paths));
}

TEST(DropPacingTest, ClosingInTheMiddleEndsTheWindowAfterTheDrop) {
    TempFolder temp;
    const CloseInTheMiddle close = DropAndCloseInTheMiddle(
        MakeFiles(temp, kFiles), kRowsBeforeProbe, test_hooks::Place::kDropStep);
    EXPECT_GE(close.rowsAtClose, kRowsBeforeProbe);
    EXPECT_LT(close.rowsAtClose, kFiles);
    EXPECT_EQ(close.rowsAtEnd, kFiles) << "the drop goes on to its end";
}
