/*
 * Turns an item's numbers into decimal text and percentages, and the list's running sums into
 * signed progress totals.
 */
#include "view/row_texts.h"

#include <cmath>
#include <cstdio>

DecimalText FormatDecimal(int32_t value) {
    DecimalText result;
    snprintf(result.text, sizeof result.text, "%ld", static_cast<long>(value));
    return result;
}

int32_t PercentageOf(int32_t size, int32_t transferred) {
    if (size == 0) {
        return 0;
    }
    const double percent = static_cast<double>(transferred) / static_cast<double>(size) * 100.0;
    // |percent| <= 2^31 * 100, well inside int64; keep the low 32 bits.
    const auto truncated = static_cast<int64_t>(std::trunc(percent));
    // Unsigned casts drop the high bits without overflow: size 1 with 50000000 transferred gives
    // 5000000000, kept as 705032704.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(truncated)));
}

ProgressTotals ComputeTotals(const TransferList& items) {
    const ThousandsSums sums = items.Sums();
    return {static_cast<int32_t>(sums.total), static_cast<int32_t>(sums.done)};
}
