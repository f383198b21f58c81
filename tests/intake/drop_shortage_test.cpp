// Memory that runs out in the middle of a drop: the drop stops with our message, what came in
// stays, and the window goes on working.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "intake/intake_messages.h"
#include "res/resource.h"
#include "tests/intake/intake_test_support.h"
#include "tests/support/address_space_hog.h"

using namespace testing_support;
using namespace intake_test;

TEST(DropShortageTest, DropShortOfMemoryStopsWithOurMessageAndTheWindowGoesOn) {
    TempFolder temp;
    const std::string folder = temp / "f";
    // Names as long as a path of 259 bytes allows, so each item takes about 500 bytes.
    const size_t nameLength = 259 - folder.size() - 1 - 3;
    for (int i = 0; i < 200; ++i) {
        char number[8];
        snprintf(number, sizeof number, "%03d", i);
        WriteFileOfSize(folder + "\\" + std::string(nameLength, 'x') + number, 1);
    }
    WriteFileOfSize(temp / "later.txt", 7);
    IntakeWindowThread window;
    window.SetFields("D:\\d", true);
    const std::vector<std::string> paths(40, folder); // 8,000 entries, about 4 MB

    // Room for a few hundred items (64 KB blocks of about 130) and what the drop itself needs:
    // the shortage comes long before the 8,000 entries, and after the first of them.
    AddressSpaceHog hog(1 << 20);
    window.PostDropOnly(paths);
    const HWND box = FindOwnBox(window, kShortageCaption, 100000);
    ASSERT_NE(box, nullptr) << "no message about the shortage";
    const int taken = window.Dialog().m_items.Count();
    EXPECT_GT(taken, 0);
    EXPECT_LT(taken, 8000);
    char expected[256];
    snprintf(expected, sizeof expected, kDropShortageText, taken);
    EXPECT_EQ(MessageBoxText(box), expected);
    EXPECT_TRUE(PressOk(box));
    ASSERT_TRUE(window.WaitForDrops(1));

    // Still short of memory: the rows that came in are shown and the Delete key works.
    EXPECT_EQ(ListRowCount(window.List()), taken);
    EXPECT_EQ(ListCell(window.List(), taken - 1, 4), "D:\\d");
    window.Thread().RunOnThread([&] { window.Dialog().m_list.SetSelectionMark(0); });
    PostMessageA(window.List(), WM_KEYDOWN, VK_DELETE, 0);
    window.Thread().Sync();
    EXPECT_EQ(window.Dialog().m_items.Count(), taken - 1);

    // With memory back, the next drop is taken in whole.
    hog.Release();
    window.Drop({temp / "later.txt"});
    ASSERT_EQ(window.Dialog().m_items.Count(), taken);
    EXPECT_EQ(ListCell(window.List(), taken - 1, 0), "later.txt");
    EXPECT_TRUE(NoOwnBox(window, kShortageCaption));
}
