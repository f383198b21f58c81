/*
 * Checks file access, status queries and folder walks against real files in temporary folders,
 * with names in code page 932, names ending in a dot and paths beyond 260 characters. A failed
 * Open returns FALSE and keeps the system's error in the CFile, from where later operations throw
 * it as a CFileException with the path. A search takes FindFile to start, then FindNextFile before
 * each entry is read; its result tells whether a further entry follows.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/file.h"
#include "framework/file_find.h"
#include "tests/support/window_test.h"

using namespace testing_support;

// The Japanese names in these tests rely on this: under 932 ソ is one character of two bytes, 0x83
// 0x5C, and its second byte equals a backslash. GetLength counts bytes, so it gives 2.
TEST(CodePage, AnsiCodePageIsShiftJis) {
    EXPECT_EQ(GetACP(), 932u);
    const CString katakana("ソ");
    ASSERT_EQ(katakana.GetLength(), 2);
    EXPECT_EQ(static_cast<unsigned char>(katakana.GetString()[1]), 0x5C);
}

namespace {

// Every operation that needs the file open, by name.
const std::vector<std::pair<const char*, std::function<void(CFile&)>>>& OperationsOnAFile() {
    static const std::vector<std::pair<const char*, std::function<void(CFile&)>>> operations = {
        {"GetLength", [](CFile& file) { file.GetLength(); }},
        {"Read",
         [](CFile& file) {
             char byte;
             file.Read(&byte, 1);
         }},
        {"Write", [](CFile& file) { file.Write("x", 1); }},
        {"Seek", [](CFile& file) { file.Seek(0, CFile::begin); }},
        {"Flush", [](CFile& file) { file.Flush(); }},
    };
    return operations;
}

} // namespace

// Every operation on a file whose open failed throws, naming the file.
TEST(CFileTest, OperationsAfterFailedOpenThrowWithFileName) {
    TempFolder folder;
    const std::string missing = folder / "missing\\nothing.bin";
    const auto& operations = OperationsOnAFile();
    for (const auto& [name, operation] : operations) {
        // A fresh file for each operation, so that each one is the first to meet the failed open.
        CFile file;
        EXPECT_FALSE(file.Open(missing.c_str(), CFile::modeRead));
        try {
            operation(file);
            ADD_FAILURE() << name << " did not throw";
        } catch (const CFileException& error) {
            EXPECT_EQ(std::string(error.m_strFileName), missing) << name;
            EXPECT_NE(std::string(error.GetErrorMessage()).find(missing), std::string::npos)
                << name;
        }
    }
}

// A failed open keeps the system's reason, and every later operation reports that reason
// rather than complaining about the handle the open never gave.
TEST(CFileTest, OperationsAfterFailedOpenReportTheOpensReason) {
    TempFolder folder;
    WriteFileBytes(folder / "held.dat", "data");
    MakeFolders(folder / "folder.dat");
    // Share mode 0 shuts out other opens for reading or writing while the handle lives, so both
    // held.dat cases end in a sharing violation.
    const HANDLE held = CreateFileA((folder / "held.dat").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    struct Case {
        std::string path;
        UINT flags;
        DWORD reason;
    };
    // The reasons differ by what stands in the way: an exclusive handle, a folder where a file is
    // wanted, a missing name in a folder that exists, and a folder on the way that does not.
    const Case cases[] = {
        {folder / "held.dat", CFile::modeRead, ERROR_SHARING_VIOLATION},
        {folder / "held.dat", CFile::modeCreate | CFile::modeWrite, ERROR_SHARING_VIOLATION},
        {folder / "folder.dat", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeRead,
         ERROR_ACCESS_DENIED},
        {folder / "missing.dat", CFile::modeRead, ERROR_FILE_NOT_FOUND},
        {folder / "none\\missing.dat", CFile::modeRead, ERROR_PATH_NOT_FOUND},
    };
    const auto& operations = OperationsOnAFile();
    for (const Case& test : cases) {
        CFile file;
        // Cleared so that the value read after Open can only come from Open itself, not from an
        // earlier case.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(file.Open(test.path.c_str(), test.flags)) << test.path;
        EXPECT_EQ(GetLastError(), test.reason) << "the open must leave the system's error";
        for (const auto& [name, operation] : operations) {
            // A different error is planted before each operation: one that read GetLastError
            // instead of the kept reason would report ERROR_INVALID_HANDLE. The same CFile serves
            // all the operations, so the reason must also outlast each throw.
            SetLastError(ERROR_INVALID_HANDLE);
            try {
                operation(file);
                ADD_FAILURE() << name << " did not throw";
            } catch (const CFileException& error) {
                EXPECT_EQ(error.m_lOsError, test.reason) << test.path << " " << name;
            }
        }
    }
    CloseHandle(held);
    // A later open that succeeds, then a close: the old reason is gone.
    CFile file;
    ASSERT_TRUE(file.Open((folder / "held.dat").c_str(), CFile::modeRead));
    file.Close();
    try {
        file.GetLength();
        ADD_FAILURE() << "GetLength on a closed file did not throw";
    } catch (const CFileException& error) {
        // The open had succeeded this time, so the missing handle itself is the reason.
        EXPECT_EQ(error.m_lOsError, static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
}

TEST(CFileTest, WriteReadSeekLengthAndName) {
    TempFolder folder;
    const std::string path = folder / "ソース.dat";
    {
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        file.Write("0123456789", 10);
        // The seek moves back into written data, so AB replaces bytes 2 and 3 and the length stays
        // 10.
        file.Seek(2, CFile::begin);
        file.Write("AB", 2);
        EXPECT_EQ(file.GetLength(), 10u);
        file.Close();
    }
    EXPECT_EQ(ReadFileBytes(path), "01AB456789");

    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    // Cut at the last real separator: taking the 0x5C inside ソ for one would give "ース.dat".
    EXPECT_EQ(std::string(file.GetFileName()), "ソース.dat");
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 10u); // a short read at the end is no error
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
}

TEST(CFileTest, CreateWithoutTruncateKeepsContentAndCreatesMissing) {
    TempFolder folder;
    const std::string existing = folder / "keep.dat";
    WriteFileBytes(existing, "content");
    const std::string fresh = folder / "fresh.dat";
    // The first path exists and must keep its bytes; the second does not and must come out empty.
    for (const std::string& path : {existing, fresh}) {
        CFile file;
        ASSERT_TRUE(
            file.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeRead));
    }
    EXPECT_EQ(ReadFileBytes(existing), "content");
    EXPECT_TRUE(FileExists(fresh));
    EXPECT_EQ(ReadFileBytes(fresh), "");
}

TEST(CFileTest, OpenFailsWhileAnotherHandleHoldsTheFile) {
    TempFolder folder;
    const std::string path = folder / "held.dat";
    WriteFileBytes(path, "data");
    // This handle lets others read and write, so the refusal comes from the CFile's own share
    // mode, which does not admit a reader already there.
    const HANDLE other = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    {
        CFile file;
        EXPECT_FALSE(file.Open(path.c_str(), CFile::modeRead));
        EXPECT_THROW(file.GetLength(), CFileException);
    }
    CloseHandle(other);
    CFile file;
    EXPECT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    EXPECT_EQ(file.GetLength(), 4u);
}

// Answered by one status query, the same as a search for the name would answer.
TEST(CFileTest, GetStatusAnswersAsASearchForTheName) {
    TempFolder folder;
    WriteFileBytes(folder / "file.txt", "12345");
    MakeFolders(folder / "sub");
    // Win32 normally drops a dot at the end of a path part; the folder is really named "v1." here,
    // so the "v1." and "v1" cases show whether the name is taken as written.
    WriteFileBytes(folder / "v1.\\dot.txt", "with the dot");
    // Each part stays below the 255 characters that NTFS allows for one name, while the whole path
    // passes 260.
    const std::string deep = folder / (std::string(200, 'a') + "\\" + std::string(200, 'b') + "\\" +
                                       std::string(200, 'c') + ".txt");
    WriteFileBytes(deep, "600 bytes deep");
    struct Case {
        std::string path;
        bool exists;
    };
    const Case cases[] = {
        {folder / "file.txt", true},
        {folder / "sub", true},
        {folder / "missing", false},
        {folder / "v1.", true},
        {folder / "v1", false}, // the dot is part of the name
        {folder / "sub\\", false},
        {folder / "*.txt", false},
        {deep, true},
        {"C:\\", false}, // a root is not found by a search for its name
        {"C:", false},
        {"\\\\server\\share", false},
    };
    for (const Case& test : cases) {
        CFileStatus status;
        EXPECT_EQ(CFile::GetStatus(test.path.c_str(), status) != FALSE, test.exists) << test.path;
    }
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus((folder / "file.txt").c_str(), status));
    EXPECT_EQ(status.m_size, 5u);
    EXPECT_FALSE(status.m_attribute & FILE_ATTRIBUTE_DIRECTORY);
    ASSERT_TRUE(CFile::GetStatus(deep.c_str(), status));
    EXPECT_EQ(status.m_size, 14u);
    ASSERT_TRUE(CFile::GetStatus((folder / "sub").c_str(), status));
    EXPECT_TRUE(status.m_attribute & FILE_ATTRIBUTE_DIRECTORY);
}

// Files deep below the old 260-character limit open, and a failed one is named as the program
// knows it, without the system's prefix.
TEST(CFileTest, LongPathsOpenAndAreNamedWithoutThePrefix) {
    // Adds 456 characters to the folder's path: 150, 154 and 150 for the parts and two
    // backslashes. In bytes it is 460, as フォルダ has 4 characters of 2 bytes each.
    TempFolder folder;
    const std::string deep = folder / (std::string(150, 'x') + "\\フォルダ" +
                                       std::string(150, 'y') + "\\" + std::string(150, 'z'));
    {
        CFile file;
        MakeFolders(deep);
        ASSERT_TRUE(file.Open((deep + "\\f.dat").c_str(), CFile::modeCreate | CFile::modeWrite));
        file.Write("long", 4);
        file.Close();
    }
    CFile file;
    ASSERT_TRUE(file.Open((deep + "\\f.dat").c_str(), CFile::modeRead));
    EXPECT_EQ(file.GetLength(), 4u);
    EXPECT_EQ(std::string(file.GetFileName()), "f.dat");
    const std::string missing = deep + "\\missing.dat";
    CFile failed;
    EXPECT_FALSE(failed.Open(missing.c_str(), CFile::modeRead));
    try {
        failed.GetLength();
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& error) {
        // Not ERROR_PATH_NOT_FOUND: the long folder path was resolved and only the last name is
        // missing.
        EXPECT_EQ(error.m_lOsError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        const std::string text(error.GetErrorMessage());
        EXPECT_NE(text.find(missing), std::string::npos) << text;
        EXPECT_EQ(text.find("\\\\?\\"), std::string::npos) << text;
    }
}

TEST(CFileFindTest, WalkSeesEveryEntryOnceIncludingTheLast) {
    TempFolder folder;
    const std::vector<std::string> files = {"a.txt", "b.bin", "ソ.txt", "Thumbs.db"};
    for (const std::string& name : files) {
        // Sizes follow the name's length in bytes, so a length read from the wrong entry can show:
        // ソ.txt has 6 bytes and gets 60, Thumbs.db gets 90.
        WriteFileOfSize(folder / name, name.size() * 10);
    }
    MakeFolders(folder / "dir.old");

    std::map<std::string, int> seen;
    std::map<std::string, ULONGLONG> lengths;
    std::map<std::string, bool> folders;
    CFileFind finder;
    BOOL more = finder.FindFile((folder / "*.*").c_str());
    ASSERT_TRUE(more);
    int dots = 0;
    while (more) {
        // The entry is read after the call even when more has become FALSE, since that value
        // speaks of the next entry; leaving the loop at once would lose the last one.
        more = finder.FindNextFile();
        if (finder.IsDots()) {
            ++dots;
            continue;
        }
        const std::string name(finder.GetFileName());
        ++seen[name];
        lengths[name] = finder.GetLength();
        folders[name] = finder.IsDirectory() != FALSE;
    }
    EXPECT_EQ(dots, 2);
    // Four files and dir.old make 5. Checked before the loop below, as seen[name] would add a
    // missing name and change the size.
    ASSERT_EQ(seen.size(), files.size() + 1);
    for (const std::string& name : files) {
        EXPECT_EQ(seen[name], 1) << name;
        EXPECT_EQ(lengths[name], name.size() * 10) << name;
        EXPECT_FALSE(folders[name]) << name;
    }
    EXPECT_TRUE(folders["dir.old"]);
    EXPECT_FALSE(finder.FindNextFile()); // past the end stays false
}

TEST(CFileFindTest, SearchesAnyLengthAndKeepsTrailingDots) {
    TempFolder folder;
    CFileFind finder;
    const std::string deep = folder / (std::string(200, 'x') + "\\" + std::string(200, 'y'));
    WriteFileBytes(deep + "\\f", "1");
    // "*.*" matches f although it has no dot: Windows takes this pattern for every name.
    ASSERT_TRUE(finder.FindFile((deep + "\\*.*").c_str()));
    int files = 0;
    for (BOOL more = TRUE; more;) {
        more = finder.FindNextFile();
        files += finder.IsDots() ? 0 : 1;
        EXPECT_TRUE(finder.IsDots() || finder.GetFileName() == "f");
    }
    EXPECT_EQ(files, 1);
    WriteFileBytes(folder / "v1\\plain.txt", "1");
    WriteFileBytes(folder / "v1.\\dotted.txt", "2");
    // The two folders differ only in the dot. If it were dropped, the search would walk v1 and
    // give plain.txt.
    ASSERT_TRUE(finder.FindFile((folder / "v1.\\*.*").c_str()));
    std::vector<std::string> names;
    for (BOOL more = TRUE; more;) {
        more = finder.FindNextFile();
        if (!finder.IsDots()) {
            names.push_back(std::string(finder.GetFileName()));
        }
    }
    EXPECT_EQ(names, std::vector<std::string>{"dotted.txt"});
    EXPECT_FALSE(finder.FindFile((folder / "nothing\\*.*").c_str()));
}
