// TransferItem: one file to copy or move. The same 2316 bytes are the state file's record,
// so the layout is a file format: little-endian, no gaps, NUL-terminated ANSI strings.
#pragma once

#include <cstddef>
#include <cstdint>

enum TransferMode : int32_t { kModeMove = 0, kModeCopy = 1 };

struct TransferItem {
    char source[1024];      // full path of the source file
    char name[256];         // target path relative to the destination folder
    char destination[1024]; // destination folder as it stood when the item was taken in
    int32_t size;           // low 32 bits of the file's length
    int32_t transferred;    // bytes transferred so far
    int32_t mode;           // TransferMode
};

static_assert(sizeof(TransferItem) == 2316);
static_assert(offsetof(TransferItem, source) == 0);
static_assert(offsetof(TransferItem, name) == 1024);
static_assert(offsetof(TransferItem, destination) == 1280);
static_assert(offsetof(TransferItem, size) == 2304);
static_assert(offsetof(TransferItem, transferred) == 2308);
static_assert(offsetof(TransferItem, mode) == 2312);

// "mv" for mode 0, "cp" for mode 1; any other value of a damaged record shows "??".
const char* TypeLabel(int32_t mode);
