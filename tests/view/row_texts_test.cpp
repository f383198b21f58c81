/*
 * Checks the arithmetic behind a queue row's texts, the summed progress and the finished rule on
 * plain values, without a window. Sizes are signed 32-bit numbers, so a file of 2 GiB or more can
 * look negative; the tables pin what is shown then. Sized builds the items that the totals and
 * finished tests append to a fresh list for each case.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "view/row_texts.h"
#include "transfer/queue/transfer_list.h"

namespace {

constexpr int32_t kThreeGiB = INT32_MIN + (1 << 30); // 3 GiB as its low 32 bits read signed

TEST(RowTexts, DecimalAndPercentage) {
    struct Case {
        int32_t size;
        int32_t transferred;
        const char* sizeText;
        int32_t percent;
    };
    // The product needs 64 bits before the division: 100 * 1610612736 is 161061273600, and divided
    // by -1073741824 that gives -150. Only the quotient is cut to 32 bits. A size of 0 gives 0
    // whatever was transferred, so nothing is divided by it.
    const Case cases[] = {
        {kThreeGiB, 0, "-1073741824", 0},
        {kThreeGiB, 1610612736, "-1073741824", -150}, // 1.5 GiB of 3 GiB
        {kThreeGiB, kThreeGiB, "-1073741824", 100},
        {1, INT32_MAX, "1", -100}, // 100 * (2^31 - 1) shown by its low 32 bits
        {0, 0, "0", 0},
        {0, 12345, "0", 0},
        {3, 1, "3", 33},
        {3, -1, "3", -33},         // truncated toward zero
        {1000, 1500, "1000", 150}, // the file grew after intake
        {INT32_MIN, INT32_MIN, "-2147483648", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " / " + std::to_string(c.transferred));
        EXPECT_STREQ(FormatDecimal(c.size).text, c.sizeText);
        EXPECT_EQ(PercentageOf(c.size, c.transferred), c.percent);
    }
    // INT32_MIN in the table and INT32_MAX here cover both ends of the range; the former has the
    // longest text, 11 characters with its sign.
    EXPECT_STREQ(FormatDecimal(INT32_MAX).text, "2147483647");
    EXPECT_STREQ(FormatDecimal(-100).text, "-100");
}

TEST(RowTexts, TypeLabels) {
    EXPECT_STREQ(TypeLabel(kModeMove), "mv");
    EXPECT_STREQ(TypeLabel(kModeCopy), "cp");
    EXPECT_STREQ(TypeLabel(7), "??"); // only a damaged record holds another mode
}

TransferItem Sized(int32_t size, int32_t transferred) {
    TransferItem item{};
    item.size = size;
    item.transferred = transferred;
    item.mode = kModeCopy;
    return item;
}

TEST(RowTexts, TotalsDivideEachTermAndWrap) {
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> items; // size, transferred
        int32_t total;
        int32_t done;
    };
    // Each term is divided by 1000 before it is added: 1500 and 2500 give 1 + 2 = 3, and 1500 and
    // 999 give 1 + 0. In the last case 1001 * 2147483 = 2149630483 passes INT32_MAX and wraps to
    // -2145336813.
    const Case cases[] = {
        {"empty", {}, 0, 0},
        {"1500 + 2500 is 1 + 2", {{1500, 1500}, {2500, 999}}, 3, 1},
        {"3 GiB truncated toward zero", {{kThreeGiB, -1999}, {1500, 0}}, -1073741 + 1, -1},
        {"sums wrap at 32 bits", std::vector<std::pair<int32_t, int32_t>>(1001, {INT32_MAX, 0}),
         static_cast<int32_t>(2149630483u), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TransferList list;
        for (const auto& [size, transferred] : c.items) {
            list.Append(Sized(size, transferred));
        }
        const ProgressTotals totals = ComputeTotals(list);
        EXPECT_EQ(totals.total, c.total);
        EXPECT_EQ(totals.done, c.done);
    }
}

TEST(FinishedRule, SizeZeroWaitsForARun) {
    struct Case {
        int32_t size;
        int32_t transferred;
        bool carriedOut;
        bool finished;
    };
    // Equal counts finish an item of nonzero size by themselves; at size 0 they are equal from the
    // start, so carriedOut must decide.
    const Case cases[] = {
        {0, 0, false, false}, // a zero-byte file, or an exact multiple of 4 GiB, just taken in
        {0, 0, true, true},
        {0, 5, true, false},
        {100, 100, false, true},
        {100, 50, false, false},
        {100, 50, true, false}, // carried out, but the file shrank since intake
        {kThreeGiB, kThreeGiB, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + "/" + std::to_string(c.transferred) + " " +
                     std::to_string(c.carriedOut));
        TransferList list;
        list.Append(Sized(c.size, c.transferred));
        list.At(0)->carriedOut = c.carriedOut;
        EXPECT_EQ(IsFinished(*list.At(0)), c.finished);
    }
}

} // namespace
