// Names with no exact form in code page 932, dropped by the shell (wide paths) or found by a
// scan: skipped, counted in one box per drop, and never replaced by another file.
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

std::string LeftOutText(const char* line, int count) {
    return std::string(kLeftOutFace) + CountLine(line, count);
}

} // namespace

TEST(ForeignNamesTest, DroppedAndFoundNamesOutsideTheCodePageAreSkippedNotReplaced) {
    TempFolder temp;
    const std::wstring base = Wide(temp.Path()) + L"\\";
    // Beside each lossy name stands the file its best fit would name.
    WriteWideFile(base + L"caf\u00e9.txt", "dropped");
    WriteFileBytes(temp / "cafe.txt", "never dropped");
    WriteWideFile(base + L"\ud55c\uad6d\uc5b4.txt", "hangul");
    WriteWideFile(base + L"\U0001F600.bin", "emoji");
    WriteFileBytes(temp / "ok.txt", "abc");
    WriteFileBytes(temp / "mixed\\cafe.txt", "a real entry of the folder");
    WriteFileBytes(temp / "mixed\\ソ.txt", "so");
    WriteWideFile(base + L"mixed\\caf\u00e9.txt", "found");
    ASSERT_TRUE(CreateDirectoryW((base + L"mixed\\d\u00e9j\u00e0").c_str(), nullptr));
    WriteFileBytes(temp / "mixed\\deja\\x.txt", "beside the lossy folder's best fit");
    WriteWideFile(base + L"mixed\\d\u00e9j\u00e0\\y.txt", "inside the lossy folder");
    ASSERT_TRUE(CreateDirectoryW((base + L"fran\u00e7ais").c_str(), nullptr));
    WriteWideFile(base + L"fran\u00e7ais\\z.txt", "inside a dropped lossy folder");
    IntakeWindowThread window;
    window.SetFields("D:\\d", true);

    PostMessageA(window.Window(), WM_DROPFILES,
                 reinterpret_cast<WPARAM>(MakeWideDrop({
                     base + L"caf\u00e9.txt",
                     base + L"\ud55c\uad6d\uc5b4.txt",
                     base + L"ok.txt",
                     base + L"\U0001F600.bin",
                     base + L"mixed",
                     base + L"fran\u00e7ais",
                 })),
                 0);
    // Three dropped files, one dropped folder, and in the scan a file and a folder.
    ExpectLeftOutBox(window, kNotAnsiCaption, LeftOutText(kNotAnsiLine, 6));

    const std::vector<ItemSnapshot> items = window.Items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].name, "ok.txt");
    EXPECT_EQ(items[0].source, temp / "ok.txt");
    EXPECT_EQ(items[0].size, 3);
    std::vector<std::pair<std::string, std::string>> found;
    for (size_t i = 1; i < items.size(); ++i) {
        found.emplace_back(items[i].name, items[i].source);
    }
    std::sort(found.begin(), found.end());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"mixed\\cafe.txt", temp / "mixed\\cafe.txt"},
        {"mixed\\deja\\x.txt", temp / "mixed\\deja\\x.txt"},
        {"mixed\\ソ.txt", temp / "mixed\\ソ.txt"},
    };
    EXPECT_EQ(found, expected);
    EXPECT_EQ(window.Rows().size(), items.size());
}

// An ANSI drop (not what the shell sends, but a drop all the same) whose bytes the code page
// does not define: they would be read as "・" and reach the file of that name.
TEST(ForeignNamesTest, AnsiDropOfUndefinedBytesIsSkippedAndCountedWithTheOtherCauses) {
    TempFolder temp;
    WriteFileBytes(temp / "a\x81\x45"
                          "b.txt",
                   "the middle dot's own file");
    WriteFileBytes(temp / "ok.txt", "abc");
    const std::string tooLongPath = "C:\\" + std::string(1021, 'l'); // 1024 bytes
    IntakeWindowThread window;
    window.SetFields("D:\\d", false);

    window.PostAnsiDropOnly({temp / "a\x85\x40"
                                    "b.txt",
                             tooLongPath, temp / "ok.txt"});
    ExpectLeftOutBox(window, kLeftOutCaptionMixed,
                     LeftOutText(kLeftOutLine, 1) + kLeftOutIndent +
                         std::string(LeftOutText(kNotAnsiLine, 1)).substr(strlen(kLeftOutFace)));

    EXPECT_EQ(NamesOf(window.Items()), std::vector<std::string>{"ok.txt"});
}
