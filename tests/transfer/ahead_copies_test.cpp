// Which items the look-ahead hands to the helpers, decided on the queued items' whole lengths.
#include <gtest/gtest.h>

#include "tests/transfer/engine_fixtures.h"
#include "transfer/run/ahead_copies.h"

using namespace testing_support;
using namespace engine_testing;

namespace {

// A file of 4 GiB + 100 bytes has the record's size of a 100-byte one; the queue keeps the
// rest of its length. A big file is never copied ahead, and it ends the look-ahead.
TEST(AheadCopies, FileOver4GiBIsNotSmall) {
    struct Case {
        uint32_t lengthHigh; // of the second item, whose record says 100 bytes
        bool ahead;
    };
    for (const Case c : {Case{0, true}, Case{1, false}, Case{0x100, false}}) {
        SCOPED_TRACE(c.lengthHigh);
        TempFolder temp;
        TransferList items;
        const std::string dest = temp / "dest";
        for (const char* name : {"worker.bin", "second.bin", "third.bin"}) {
            WriteFileOfSize(temp / (std::string("src\\") + name), 100);
        }
        items.Append(MakeFileItem(temp / "src\\worker.bin", "worker.bin", dest, kModeCopy));
        items.Append(MakeFileItem(temp / "src\\second.bin", "second.bin", dest, kModeCopy),
                     Twins::kAllow, c.lengthHigh);
        items.Append(MakeFileItem(temp / "src\\third.bin", "third.bin", dest, kModeCopy));
        ASSERT_EQ(items.At(1)->Size(), 100);
        EXPECT_EQ(items.At(1)->Length(), (uint64_t{c.lengthHigh} << 32) + 100);

        BOOL cancel = FALSE;
        RecordingReporter reporter;
        AheadCopies ahead(items, cancel, reporter, nullptr, nullptr, 1);
        ahead.LookAhead(*items.At(0), 0);
        EXPECT_EQ(ahead.HasAhead(*items.At(1)), c.ahead);
        EXPECT_EQ(ahead.HasAhead(*items.At(2)), c.ahead);
        ahead.Drain(); // what a helper copies is in place before the folder goes
    }
}

} // namespace
