// Items of a damaged or hand-made state file whose paths hold bytes code page 932 does not
// define: the system would read them as "・" and reach the file of that name. Such an item is
// a copy error; no other file is copied, moved or replaced.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/window_test.h"
#include "tests/transfer/engine_fixtures.h"
#include "transfer/copy/transfer_one.h"

using namespace testing_support;
using namespace engine_testing;

TEST(TransferOne, PathsWithUndefinedBytesAreACopyErrorAndTouchNoOtherFile) {
    const std::string undefined = "\x85\x40"; // an unassigned pair: read as "・"
    const std::string middleDot = "\x81\x45"; // "・" itself
    struct Case {
        const char* what;
        bool inSource;
    };
    const Case cases[] = {{"in the source", true}, {"in the target's name", false}};
    for (const Case& c : cases) {
        for (const int32_t mode : {kModeCopy, kModeMove}) {
            SCOPED_TRACE(std::string(c.what) + (mode == kModeCopy ? " (copy)" : " (move)"));
            TempFolder temp;
            const std::string source = temp / ("src\\a" + middleDot + "b.txt");
            WriteFileBytes(source, "the middle dot's own file");
            const std::string existing = temp / ("dest\\t" + middleDot + ".txt");
            WriteFileBytes(existing, "an existing target");
            TransferItem item =
                c.inSource ? MakeFileItem(temp / ("src\\a" + undefined + "b.txt"), "out.txt",
                                          temp / "dest", mode)
                           : MakeFileItem(source, "t" + undefined + ".txt", temp / "dest", mode);
            item.size = 25;

            BOOL cancel = 0;
            const TransferResult run = TransferOnThread(item, cancel);

            EXPECT_FALSE(run.result);
            ASSERT_EQ(run.reports.size(), 1u);
            EXPECT_EQ(run.reports[0].what, Report::kCopyFailed);
            EXPECT_EQ(run.reports[0].name, item.name);
            EXPECT_EQ(ReadFileBytes(source), "the middle dot's own file");
            EXPECT_EQ(ReadFileBytes(existing), "an existing target");
            EXPECT_FALSE(FileExists(temp / "dest\\out.txt"));
            EXPECT_EQ(LoadTransferred(item), 0);
        }
    }
}
