// The state file "init.dat" as a whole: loaded at the start, saved anew at the close (its
// layout: state_layout.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/cstring.h"
#include "framework/file.h"
#include "state/state_layout.h"
#include "transfer/queue/transfer_list.h"

// The records of "init.dat" that a load could not take into memory (it ran out of room): they
// stay in the file, and every save copies them from there after the queue's items, so no
// queued item is lost. The window keeps this beside the header buffer.
struct UnloadedRecords {
    ULONGLONG offset = 0; // where the first of them starts in "init.dat"
    int32_t count = 0;
};

// What a load found in "init.dat", for the journal that goes on writing it.
struct LoadedFile {
    bool writable = false;              // opened for writing too
    bool hasHeader = false;             // a whole header was read
    int32_t records = 0;                // whole records the file holds, loaded or not
    std::vector<SettledRecord> settled; // records in flight the load settled, to write back
};

// Fills the header buffer, the destination and the queue from "init.dat" (created empty
// when missing, never truncated); the caller shows the rows. `file` stays open for the
// caller, for writing too unless that is refused. A damaged file gives only what it really
// holds: no header when shorter than one, whole records up to the header's count, every
// string ended within its field. Records marked finished or removed in place are left out; a
// move marked in flight is settled by looking at its source and target. Each item carries the
// slot of its record. When memory runs out, or a read fails, the load stops at that record
// and `unloaded` says which records were left in the file (count 0 when every record came
// in); a failed read is then thrown on. Throws CFileException when the file can be neither
// opened nor created.
void LoadState(CFile& file, StateHeader& header, CString& destination, TransferList& items,
               UnloadedRecords& unloaded, LoadedFile* found = nullptr);

// Writes the header buffer (destination, name, value and count updated), the unfinished
// items and then the unloaded records, copied from the previous file, to "init.dat" in one
// step: the file is written under another name and then put in place, and `unloaded` then
// says where they stand in the new file. Throws CFileException naming "init.dat" on failure,
// leaving the previous file as it was.
void SaveState(StateHeader& header, const CString& destination, const TransferList& items,
               UnloadedRecords& unloaded);
