// Drops of deep trees and of names that end in a dot: every file comes in under its own exact
// path, up to the record's 1,023 bytes; beyond them it is skipped with the length message.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/mbcs_path.h"
#include "framework/win_app.h"
#include "intake/intake_messages.h"
#include "tests/intake/intake_test_support.h"
#include "tests/support/deep_path.h"

using namespace testing_support;
using namespace intake_test;

namespace {

// The search goes by characters, so the 0x5C that ends a ソ is not taken for the start of the last
// part.
std::string LastPart(const std::string& path) {
    return path.substr(mbcs::LastBackslash(path.c_str()) + 1);
}

struct Expected {
    std::string name;
    std::string source;
};

// Compares names and sources without regard to the order in which the scan met them. Both lists
// are sorted by name alone, so the names a caller expects must differ from each other. A wrong
// count leaves only this helper, and the calling test goes on.
void ExpectItems(IntakeWindowThread& window, std::vector<Expected> expected) {
    std::vector<ItemSnapshot> items = window.Items();
    ASSERT_EQ(items.size(), expected.size());
    const auto byName = [](const auto& a, const auto& b) { return a.name < b.name; };
    std::sort(items.begin(), items.end(), byName);
    std::sort(expected.begin(), expected.end(), byName);
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].name, expected[i].name);
        EXPECT_EQ(items[i].source, expected[i].source);
    }
}

} // namespace

TEST(DeepDropTest, DroppedFilesAndFoldersAndTheScanBelowThemAtEveryDepth) {
    for (const size_t depth : {300, 600, 1000}) {
        TempFolder temp;
        // ...\up\leaf\sub\ソ\f.txt, the file `depth` - 12 bytes long; a dropped folder's
        // base name takes at most 127 bytes.
        const std::string upper = DeepPath(temp / "t", depth - 33) + "\\up";
        const std::string leaf = upper + "\\leaf";
        const std::string file = leaf + "\\sub\\ソ\\f.txt";
        WriteFileOfSize(file, 7);
        const std::string below = "\\sub\\ソ\\f.txt";
        struct Case {
            const char* what;
            std::string dropped;
            std::string name;
        };
        // The same file is reached from three heights. Dropped by itself it keeps only its own
        // name; below a dropped folder its name starts with that folder, while the source stays
        // the full path.
        const Case cases[] = {
            {"the file", file, "f.txt"},
            {"its folder", leaf, "leaf" + below},
            {"a folder above, scanned down to it", upper, "up\\leaf" + below},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(depth) + ": " + c.what);
            // A new window for each case, since items of earlier drops would stay in the list and
            // spoil the count.
            IntakeWindowThread window;
            window.SetFields("D:\\d", true);
            window.Drop({c.dropped});
            ExpectItems(window, {{c.name, file}});
            // at() throws on an empty list, which can still be the case here after a failed count
            // in ExpectItems.
            EXPECT_EQ(window.Items().at(0).size, 7);
            EXPECT_TRUE(NoOwnBox(window, kLeftOutCaption));
            EXPECT_TRUE(NoOwnBox(window, AfxGetAppName()));
        }
    }
}

TEST(DeepDropTest, SourcesBeyondTheRecordAreSkippedWithTheLengthMessage) {
    TempFolder temp;
    // The folder is 986 + 4 = 990 bytes long. With a backslash and 32 letters k the first file has
    // exactly 1,023 bytes and is taken; 33 letters l make 1,024, one too many.
    const std::string folder = DeepPath(temp / "x", 986) + "\\top";
    const std::string fits = folder + "\\" + std::string(1023 - folder.size() - 1, 'k');
    WriteFileOfSize(fits, 1);
    WriteFileOfSize(folder + "\\" + std::string(1024 - folder.size() - 1, 'l'), 1);
    // A folder whose files could not fit a source even with one-byte names.
    WriteFileOfSize(folder + "\\" + std::string(1020 - folder.size() - 1, 'm') + "\\f", 1);
    IntakeWindowThread window;
    window.SetFields("D:\\d", true);

    // Posted without waiting: the box has to be found and closed first, and only then is the end
    // of the drop awaited.
    window.PostDropOnly({folder});
    const HWND box = FindOwnBox(window, kLeftOutCaption);
    ASSERT_NE(box, nullptr);
    char line[128];
    // One message covers the whole drop and gives the number left out, here two of the three
    // files.
    snprintf(line, sizeof line, kLeftOutLine, 2);
    EXPECT_EQ(MessageBoxText(box), std::string(kLeftOutFace) + line);
    EXPECT_TRUE(PressOk(box));
    EXPECT_TRUE(window.WaitForDrops(1));
    ExpectItems(window, {{LastPart(folder) + "\\" + LastPart(fits), fits}});
}

// Ordinary Windows path handling strips a trailing dot, so v1. would be read as v1 and f. as f.
// Each of the four files has its own size, which shows when a neighbour was opened instead.
TEST(DeepDropTest, NameEndingInADotBesideTheSameNameWithout) {
    TempFolder temp;
    WriteFileOfSize(temp / "x\\v1\\a.txt", 3);
    WriteFileOfSize(temp / "x\\v1.\\b.txt", 5);
    WriteFileOfSize(temp / "x\\f.", 4);
    WriteFileOfSize(temp / "x\\f", 6);
    IntakeWindowThread window;
    window.SetFields("D:\\d", true);

    // The file f. comes in twice, once through the folder x and once by itself, under two names
    // but from one source.
    window.Drop({temp / "x", temp / "x\\f."});

    ExpectItems(window, {{"x\\v1\\a.txt", temp / "x\\v1\\a.txt"},
                         {"x\\v1.\\b.txt", temp / "x\\v1.\\b.txt"},
                         {"x\\f.", temp / "x\\f."},
                         {"x\\f", temp / "x\\f"},
                         {"f.", temp / "x\\f."}});
    for (const ItemSnapshot& item : window.Items()) {
        // The last value, 4, serves both x\f. and f., which are the same file.
        const int expected = item.name == "x\\v1\\a.txt"    ? 3
                             : item.name == "x\\v1.\\b.txt" ? 5
                             : item.name == "x\\f"          ? 6
                                                            : 4;
        EXPECT_EQ(item.size, expected) << item.name;
    }
}
