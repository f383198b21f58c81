// No queued item writes the file of another queued item with another source: targets compared
// as Windows file systems compare names, refused on append, and twins from before (a state
// file's) carried out by the first of them only.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "framework/win32.h"
#include "tests/support/host_shell.h"
#include "tests/support/item_builder.h"
#include "tests/support/record_count.h"
#include "tests/support/window_test.h"
#include "transfer/queue/transfer_list.h"

using namespace testing_support;

namespace {

std::string CurrentFolder() {
    char folder[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof folder, folder);
    return folder;
}

TransferItem Item(const std::string& source, const std::string& destination,
                  const std::string& name) {
    return MakeItem(source, name, destination, 10, 0, kModeMove);
}

} // namespace

TEST(TargetIndex, TargetsAreOneFileAsTheFileSystemComparesNames) {
    struct Case {
        std::string destination;
        const char* name;
        std::string otherDestination;
        const char* otherName;
        bool oneFile;
    };
    const std::string here = CurrentFolder();
    const std::vector<Case> cases = {
        {"E:\\d", "Read.me", "E:\\d", "read.me", true},
        {"E:\\d", "Doc\\x.txt", "E:\\d", "doc\\X.TXT", true},
        {"E:\\Out", "a", "e:\\out\\", "a", true},
        {"E:\\Out", "a", "E:/Out//", "a", true},
        {"E:\\d", "a", "E:\\x\\..\\d\\.", "a", true},
        {"E:\\d", "\\a.jpg", "E:\\d", "a.jpg", true}, // a dropped folder with an empty base name
        {"rel", "a", here + "\\REL", "a", true},
        {here.substr(0, 2) + "d", "a", here + "\\d", "a", true}, // drive-relative
        {"E:\\d", "ａｂ.txt", "E:\\d", "ＡＢ.TXT", true},        // full-width Latin
        {"E:\\d", "αω", "E:\\d", "ΑΩ", true},
        {"E:\\d", "яблоко", "E:\\d", "ЯБЛОКО", true},
        {"E:\\写真", "ソ\\表.txt", "e:\\写真", "ソ\\表.TXT", true},
        {"E:\\d", "a", "F:\\d", "a", false},
        {"E:\\d", "v1.\\y.txt", "E:\\d", "v1\\y.txt", false}, // names keep their dots
        {"E:\\d", "Read.me", "E:\\d", "Read.me ", false},
        {"E:\\d", "ソ\\x", "E:\\d", "ソx", false}, // ソ ends in the byte 0x5C
        {"E:\\d", "ｿ", "E:\\d", "ソ", false},      // half-width and full-width kana
        {"E:\\d", "a\\b", "E:\\d", "a_b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination + " " + c.name + " / " + c.otherDestination + " " + c.otherName);
        TransferList list;
        ASSERT_TRUE(list.Append(Item("C:\\one", c.destination, c.name), Twins::kRefuse));
        EXPECT_EQ(list.Append(Item("C:\\two", c.otherDestination, c.otherName), Twins::kRefuse),
                  !c.oneFile);
        EXPECT_EQ(list.Count(), c.oneFile ? 1 : 2);
    }
}

TEST(TargetIndex, OnlyAnotherSourceIsRefusedAndOnlyWhileQueued) {
    TransferList list;
    EXPECT_TRUE(list.Append(Item("C:\\a\\n.txt", "E:\\d", "n.txt"), Twins::kRefuse));
    // The same file again: allowed, as ever.
    EXPECT_TRUE(list.Append(Item("C:\\a\\n.txt", "E:\\d", "N.TXT"), Twins::kRefuse));
    // Another file of that name, or of the name in another case, from another folder.
    EXPECT_FALSE(list.Append(Item("C:\\b\\n.txt", "E:\\d", "n.txt"), Twins::kRefuse));
    EXPECT_FALSE(list.Append(Item("C:\\A\\n.txt", "E:\\d", "n.txt"), Twins::kRefuse));
    // A finished item still blocks: its file is at the target.
    list.At(0)->StoreTransferred(10);
    list.At(0)->carriedOut.store(true);
    EXPECT_FALSE(list.Append(Item("C:\\b\\n.txt", "e:\\D", "n.txt"), Twins::kRefuse));
    list.Remove(0);
    EXPECT_FALSE(list.Append(Item("C:\\b\\n.txt", "E:\\d", "n.txt"), Twins::kRefuse));
    list.Remove(0);
    EXPECT_TRUE(list.Append(Item("C:\\b\\n.txt", "E:\\d", "n.txt"), Twins::kRefuse));
    EXPECT_STREQ(list.At(0)->Source(), "C:\\b\\n.txt");
    // Appends that allow twins (the load) take them all.
    EXPECT_TRUE(list.Append(Item("C:\\c\\n.txt", "E:\\d", "n.txt")));
    EXPECT_EQ(list.Count(), 2);
}

// Twins that came in without the refusal (a load): the earliest of them holds the target, and
// an item with its source goes too; a removal hands the target on.
TEST(TargetIndex, EarliestOfKeptTwinsHoldsTheTarget) {
    TransferList list;
    const std::vector<TransferItem> records = {
        Item("C:\\s\\Read.me", "E:\\d", "Read.me"), Item("C:\\s\\read.me", "E:\\d", "read.me"),
        Item("C:\\s\\Read.me", "E:\\d", "READ.ME"), Item("C:\\s\\other", "E:\\d", "other")};
    size_t appended = 0;
    list.AppendAll(records.data(), records.size(), appended);
    ASSERT_EQ(list.Count(), 4);
    const auto held = [&] {
        std::vector<bool> result;
        for (int i = 0; i < list.Count(); ++i) {
            result.push_back(list.TargetHeldByOther(*list.At(i)));
        }
        return result;
    };
    EXPECT_EQ(held(), (std::vector<bool>{false, true, false, false}));
    const TransferList::Entry first = list.At(0);
    list.Remove(0);
    EXPECT_EQ(held(), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(list.TargetHeldByOther(*first)) << "removed, and the other source holds it now";
    list.Remove(1);
    EXPECT_EQ(held(), (std::vector<bool>{false, false}));

    // Removed before anything asked after them, and a drop's refusal the first question.
    TransferList loaded;
    appended = 0;
    loaded.AppendAll(records.data(), records.size(), appended);
    loaded.Remove(0);
    EXPECT_FALSE(loaded.Append(Item("C:\\t\\READ.ME", "E:\\d", "READ.ME"), Twins::kRefuse));
    EXPECT_FALSE(loaded.TargetHeldByOther(*loaded.At(0)));
    EXPECT_TRUE(loaded.TargetHeldByOther(*loaded.At(1)));
    loaded.Remove(0);
    EXPECT_FALSE(loaded.TargetHeldByOther(*loaded.At(0)));
}

// Many items taken out in random order: each removal frees exactly its own target, whatever
// the table moved to close the gap.
TEST(TargetIndex, RemovalsFreeExactlyTheirTargets) {
    constexpr int kItems = 3000;
    // Item i: source C:\s\i, name f(i mod 1000)\i; `twin` gives another source and case.
    const auto item = [](int i, bool twin) {
        const std::string number = std::to_string(i);
        std::string name = twin ? "F" : "f";
        name += std::to_string(i % 1000);
        name += "\\";
        name += number;
        return Item(twin ? std::string("C:\\t") : "C:\\s\\" + number, "E:\\d", name);
    };
    TransferList list;
    std::vector<int> sources; // the queue's items by number
    for (int i = 0; i < kItems; ++i) {
        ASSERT_TRUE(list.Append(item(i, false), Twins::kRefuse));
        sources.push_back(i);
    }
    std::vector<int> order = sources;
    std::shuffle(order.begin(), order.end(), std::mt19937(17));
    std::vector<bool> queued(kItems, true);
    for (size_t step = 0; step < order.size(); ++step) {
        const auto at = std::find(sources.begin(), sources.end(), order[step]);
        list.Remove(static_cast<int>(at - sources.begin()));
        sources.erase(at);
        queued[static_cast<size_t>(order[step])] = false;
        if (step % 300 != 0) {
            continue;
        }
        for (int i = 0; i < kItems; ++i) {
            // Refused exactly while the original is queued.
            const bool taken = list.Append(item(i, true), Twins::kRefuse);
            ASSERT_EQ(taken, !queued[static_cast<size_t>(i)]) << i << " after " << step;
            if (taken) {
                list.Remove(list.Count() - 1);
            }
        }
    }
    EXPECT_EQ(list.Count(), 0);
}

// One folder under two names: the test prefix's C: is a folder of the host, which Z:\ reaches
// too, as a mapped drive and its share would. The folder is known by what the file system says
// it is, so two files of one name meet there; folders still to be made below it meet as well.
TEST(TargetIndex, OneFolderUnderTwoNamesIsOneTarget) {
    TempFolder temp;
    MakeFolders(temp / "out\\old");
    const std::string out = temp / "out";
    const std::string alias = ThroughRootDrive(out);
    ASSERT_NE(alias, "Z:") << "the host gave no name for " << out;
    ASSERT_TRUE(FolderExists(alias));
    struct Case {
        const char* what;
        std::string destination;
        const char* name;
        std::string otherDestination;
        const char* otherName;
    };
    const Case cases[] = {
        {"the folder itself", out, "x.txt", alias, "x.txt"},
        {"a name in another case", out, "x.txt", alias, "X.TXT"},
        {"a folder of the name that exists", out, "old\\x.txt", alias + "\\old", "x.txt"},
        {"folders still to be made", out + "\\new\\deeper", "x.txt", alias, "new\\DEEPER\\x.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TransferList list;
        ASSERT_TRUE(list.Append(Item("C:\\one\\x.txt", c.destination, c.name), Twins::kRefuse));
        // The same file queued twice, through either name: allowed, as ever.
        EXPECT_TRUE(
            list.Append(Item("C:\\one\\x.txt", c.otherDestination, c.otherName), Twins::kRefuse));
        // Another file of that name: a twin, whichever name its destination has.
        EXPECT_FALSE(
            list.Append(Item("C:\\two\\x.txt", c.otherDestination, c.otherName), Twins::kRefuse));
        EXPECT_EQ(list.Count(), 2);
        // Twins that came in without the refusal (a state file's): the first holds the target.
        TransferList loaded;
        const TransferItem records[] = {Item("C:\\one\\x.txt", c.destination, c.name),
                                        Item("C:\\two\\x.txt", c.otherDestination, c.otherName)};
        size_t appended = 0;
        loaded.AppendAll(records, 2, appended);
        EXPECT_FALSE(loaded.TargetHeldByOther(*loaded.At(0)));
        EXPECT_TRUE(loaded.TargetHeldByOther(*loaded.At(1)));
    }
    // Other folders stay apart, whatever the names.
    TransferList list;
    ASSERT_TRUE(list.Append(Item("C:\\one\\x.txt", out, "x.txt"), Twins::kRefuse));
    EXPECT_TRUE(list.Append(Item("C:\\two\\x.txt", alias + "\\old", "x.txt"), Twins::kRefuse));
    EXPECT_TRUE(list.Append(Item("C:\\two\\x.txt", temp.Path(), "x.txt"), Twins::kRefuse));
}
