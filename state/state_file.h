// The state file "init.dat": a StateHeader followed by the unfinished TransferItems.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/cstring.h"
#include "framework/file.h"
#include "transfer/queue_view.h"

struct StateHeader {
    char name[8];           // "no_name"
    int32_t value;          // 100
    char reserved[256];     // kept as read at start-up
    char destination[1024]; // destination text
    int32_t count;          // records that follow
};

static_assert(sizeof(StateHeader) == 1296);
static_assert(offsetof(StateHeader, name) == 0);
static_assert(offsetof(StateHeader, value) == 8);
static_assert(offsetof(StateHeader, reserved) == 12);
static_assert(offsetof(StateHeader, destination) == 268);
static_assert(offsetof(StateHeader, count) == 1292);

inline constexpr char kStateFileName[] = "init.dat";

// Fills the header buffer, the destination and the queue from "init.dat" (created empty
// when missing, never truncated). `file` stays open for the caller. A damaged file gives only
// what it really holds: no header when shorter than one, whole records up to the header's
// count, every string ended within its field. Throws CFileException when the file can be
// neither opened nor created.
void LoadState(CFile& file, StateHeader& header, CString& destination, QueueView& queue);

// Writes the header buffer (destination, name, value and count updated) and the unfinished
// items to "init.dat" in one step: the file is written under another name and then put in
// place. Throws CFileException naming "init.dat" on failure, leaving the previous file as it
// was.
void SaveState(StateHeader& header, const CString& destination, const TransferList& items);
