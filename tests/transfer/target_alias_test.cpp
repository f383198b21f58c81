// A target is written only when the file opened is the one its name names: a name that is
// another file's short (8.3) alias opens that file, which must be neither cut nor written.
#include <gtest/gtest.h>

#include <string>

#include "framework/win32.h"
#include "tests/support/window_test.h"
#include "tests/transfer/engine_fixtures.h"
#include "transfer/copy/copy_file.h"
#include "transfer/copy/transfer_one.h"

using namespace testing_support;
using namespace engine_testing;

namespace {

// The short name the file system gives `path`, as asked of it (never made up here).
std::string ShortName(const std::string& path) {
    wchar_t room[MAX_PATH];
    const DWORD length = GetShortPathNameW(Wide(path).c_str(), room, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return "";
    }
    const std::wstring shortPath(room, length);
    const std::wstring name = shortPath.substr(shortPath.find_last_of(L'\\') + 1);
    return std::string(name.begin(), name.end()); // 8.3 names are ASCII
}

} // namespace

TEST(TargetAlias, ShortNameOfAnotherFileIsRefusedWithNoByteLost) {
    for (const int32_t mode : {kModeCopy, kModeMove}) {
        SCOPED_TRACE(mode == kModeCopy ? "copy" : "move");
        TempFolder temp;
        const std::string other = temp / "dest\\long file name.txt";
        WriteFileBytes(other, "the other file's bytes");
        const std::string alias = ShortName(other);
        ASSERT_FALSE(alias.empty());
        ASSERT_NE(alias, "long file name.txt");
        const std::string source = temp / ("src\\" + alias);
        WriteFileOfSize(source, 70 * 1024);
        const std::string contents = ReadFileBytes(source);

        TransferItem item = MakeFileItem(source, alias, temp / "dest", mode);
        BOOL cancel = 0;
        const TransferResult run = TransferOnThread(item, cancel);
        EXPECT_FALSE(run.result);
        ASSERT_EQ(run.reports.size(), 1u);
        EXPECT_EQ(run.reports[0].what, Report::kCopyFailed);
        EXPECT_EQ(ReadFileBytes(other), "the other file's bytes");
        EXPECT_EQ(ReadFileBytes(source), contents);
        EXPECT_NE(item.transferred, item.size);
    }
}

TEST(TargetAlias, TheCopyRefusesAnAliasBeforeItCutsAnything) {
    TempFolder temp;
    const std::string other = temp / "long file name.txt";
    WriteFileBytes(other, "kept");
    const std::string alias = ShortName(other);
    ASSERT_FALSE(alias.empty());
    WriteFileBytes(temp / "source.bin", "new bytes");
    for (const DWORD flags : {DWORD{0}, DWORD{COPY_FILE_RESTARTABLE}}) {
        SCOPED_TRACE(flags);
        EXPECT_FALSE(CopyFileWithProgress((temp / "source.bin").c_str(), (temp / alias).c_str(),
                                          nullptr, nullptr, nullptr, flags));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
        EXPECT_EQ(ReadFileBytes(other), "kept");
    }
    // The file's own name in another case is the file: replaced as ever.
    EXPECT_TRUE(CopyFileWithProgress((temp / "source.bin").c_str(),
                                     (temp / "LONG FILE NAME.TXT").c_str(), nullptr, nullptr,
                                     nullptr, 0));
    EXPECT_EQ(ReadFileBytes(other), "new bytes");
}
