/*
 * Runs MakeDirectoryChain against real temporary folders, checking its result, what exists on disk
 * afterwards and what a KnownFolders memory holds. One table of paths goes through both overloads,
 * with and without that memory. The remaining tests cover a memory that no longer matches the disk
 * and paths that name no folder to create. A result of 0 means a folder already there as well as a
 * failed creation, so the table checks the disk too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/window_test.h"
#include "transfer/copy/known_folders.h"
#include "transfer/copy/make_directory_chain.h"

using namespace testing_support;

namespace {

// The second byte equals a backslash, so a walk that looks at single bytes would cut the name in
// half and create "d\x83", which the table lists as absent.
const std::string kSo = "ソ"; // 0x83 0x5C in code page 932

TEST(MakeDirectoryChain, CreatesWhatIsMissing) {
    struct Case {
        const char* what;
        std::vector<std::string> before; // folders made first, relative to the temp folder
        std::string file;                // a file made first, "" for none
        std::string path;                // relative to the temp folder
        bool created;                    // result of the last creation nonzero
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"two levels below an existing folder",
         {"dest"},
         "",
         "dest\\x\\y",
         true,
         {"dest\\x", "dest\\x\\y"},
         {}},
        {"the destination itself", {}, "", "dest", true, {"dest"}, {}},
        {"two trailing backslashes", {}, "", "dest\\a\\\\", true, {"dest\\a"}, {}},
        {"everything there already", {"dest\\a"}, "", "dest\\a", false, {"dest\\a"}, {}},
        {"a trail byte 0x5C splits nothing",
         {},
         "",
         "d" + kSo + "\\" + kSo + "x",
         true,
         {"d" + kSo, "d" + kSo + "\\" + kSo + "x"},
         {"d\x83"}},
        {"slashes are ordinary characters: one attempt for the whole",
         {},
         "",
         "a/b",
         false,
         {},
         {"a", "a\\b"}},
        {"a slash is part of a name, also with the first part present",
         {"a"},
         "",
         "a/b",
         false,
         {"a"},
         {"a\\b"}},
        {"trailing dots and spaces are kept", {}, "", "v1.\\w ", true, {"v1.", "v1.\\w "}, {"v1"}},
        {"a file in the way is left alone", {}, "f", "f\\g", false, {}, {"f\\g"}},
    };
    // Each case plain and with a run's memory of folders, which then holds what is there.
    for (const bool remembering : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (remembering ? ", remembering" : ""));
            // A new folder for each case and pass: leftovers of the plain pass would turn the
            // expected nonzero results of the remembering pass into 0.
            TempFolder temp;
            for (const std::string& folder : c.before) {
                MakeFolders(temp / folder);
            }
            if (!c.file.empty()) {
                WriteFileBytes(temp / c.file, "keep");
            }
            // Stays empty in the plain pass, so every Contains check below must then be false.
            KnownFolders known;
            const int result = remembering ? MakeDirectoryChain((temp / c.path).c_str(), known)
                                           : MakeDirectoryChain((temp / c.path).c_str());
            EXPECT_EQ(result != 0, c.created);
            for (const std::string& folder : c.present) {
                EXPECT_TRUE(FolderExists(temp / folder)) << folder;
                // The added backslash makes this match whole path parts: for "dest\\x\\y",
                // "dest\\x" is on the way, while for "a/b" the existing folder "a" is not and must
                // not be remembered. The equality covers the last folder, which has no backslash
                // after it.
                const bool onTheWay = c.path.rfind(folder + "\\", 0) == 0 || c.path == folder;
                EXPECT_EQ(known.Contains(temp / folder), remembering && onTheWay) << folder;
            }
            for (const std::string& folder : c.absent) {
                EXPECT_FALSE(FolderExists(temp / folder)) << folder;
                EXPECT_FALSE(known.Contains(temp / folder)) << folder;
            }
            if (!c.file.empty()) {
                EXPECT_EQ(ReadFileBytes(temp / c.file), "keep");
                // A remembered file would pass for a folder, and later chains would skip that
                // part.
                EXPECT_FALSE(known.Contains(temp / c.file));
            }
        }
    }
}

TEST(MakeDirectoryChain, RemembersFoldersAndTrustsThem) {
    TempFolder temp;
    KnownFolders known;
    MakeDirectoryChain((temp / "a\\b").c_str(), known);
    // Deleted without telling the memory, which still lists "a" and "a\\b".
    RemoveTree(temp / "a");
    // Known, so not asked for again: only the new last folder is tried, and its parent is gone.
    EXPECT_EQ(MakeDirectoryChain((temp / "a\\c").c_str(), known), 0);
    EXPECT_FALSE(FolderExists(temp / "a"));
    // The plain walk asks for every folder.
    EXPECT_NE(MakeDirectoryChain((temp / "a\\c").c_str()), 0);
    EXPECT_TRUE(FolderExists(temp / "a\\c"));
}

TEST(MakeDirectoryChain, RootsAndDriveNamesCreateNothing) {
    for (const char* path : {"C:\\", "C:", "C:\\\\", "\\", ""}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(MakeDirectoryChain(path), 0);
    }
}

} // namespace
