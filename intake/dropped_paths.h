// DroppedPaths: the paths of one drop in the program's code page (932), one after the other,
// read from the drop's own memory in a single pass, as DragQueryFileW reads them. The shell's query
// walks from the first path to the one asked for, so asking for each path in turn costs a drop of n
// files n * n / 2 path lengths: minutes for 100,000 files.
#pragma once

#include "framework/ansi_name.h"
#include "framework/win32.h"
#include "transfer/queue/transfer_item.h"

class DroppedPaths {
public:
    explicit DroppedPaths(HDROP drop); // holds the drop's memory locked until it goes
    ~DroppedPaths();
    DroppedPaths(const DroppedPaths&) = delete;
    DroppedPaths& operator=(const DroppedPaths&) = delete;

    // How many paths the drop holds, as the shell counts them.
    UINT Count() const { return m_count; }

    // The next path into path[0 .. sizeof(TransferItem::source)). The shell's wide names are
    // taken when they convert exactly; ANSI ones (in the system's code page) when their bytes
    // are all that code page defines (on the way to a wide name others are read as "・",
    // which may name another file) and the name converts exactly. kTooLong or kLossy leave an
    // empty path.
    AnsiName Next(char (&path)[sizeof(TransferItem::source)]);

private:
    HDROP m_drop;
    const char* m_cursor = nullptr; // the next path; null when the memory could not be read
    const char* m_end = nullptr;
    bool m_wide = false;
    UINT m_count = 0;
};
