// The texts a list-view row shows for an item, and the progress totals (units of 1000 bytes).
#pragma once

#include <cstdint>

#include "transfer/queue/transfer_list.h"

// Room for any signed 32-bit number in decimal with its terminator.
struct DecimalText {
    char text[12];
};

DecimalText FormatDecimal(int32_t value);

// Column 3 of the row whose item waits out a held file, in place of its percentage.
inline constexpr char kWaitingText[] = "待機中";

// transferred / size * 100 truncated toward zero, shown by its low 32 bits; 0 when size is 0.
int32_t PercentageOf(int32_t size, int32_t transferred);

struct ProgressTotals {
    int32_t total = 0; // sum of size / 1000, each term truncated toward zero
    int32_t done = 0;  // sum of transferred / 1000, likewise
};

// Sums wrap as 32-bit numbers do, without signed overflow. The list keeps them up to date, so
// this costs nothing per item.
ProgressTotals ComputeTotals(const TransferList& items);
