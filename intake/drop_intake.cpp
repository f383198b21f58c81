#include "intake/drop_intake.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include <shlobj.h>

#include "framework/ansi_name.h"
#include "framework/file.h"
#include "framework/scoped_handles.h"
#include "intake/base_name.h"
#include "intake/bounded_join.h"
#include "intake/folder_scan.h"
#include "intake/intake_messages.h"
#include "intake/intake_session.h"
#include "intake/path_status.h"

namespace {

constexpr size_t kBaseNameBuffer = 128;
constexpr size_t kNameField = sizeof(TransferItem::name);

// False when the drop holds ANSI paths (not the shell's wide ones) and path `index` has bytes
// the code page does not define: on the way to the wide name they were read as another
// character ("・"), which may name another file. The drop's own bytes are read, since the
// shell's ANSI query may itself go through the wide form.
bool AnsiBytesAreExact(HDROP drop, UINT index) {
    const auto* header = static_cast<const DROPFILES*>(::GlobalLock(drop));
    if (header == nullptr) {
        return true; // the shell's queries answer for it
    }
    const size_t size = ::GlobalSize(drop);
    std::string bytes;
    if (!header->fWide && header->pFiles < size) {
        const char* cursor = reinterpret_cast<const char*>(header) + header->pFiles;
        const char* const end = reinterpret_cast<const char*>(header) + size;
        for (UINT i = 0; i < index && cursor < end; ++i) {
            cursor += strnlen(cursor, static_cast<size_t>(end - cursor)) + 1;
        }
        if (cursor < end) {
            bytes.assign(cursor, strnlen(cursor, static_cast<size_t>(end - cursor)));
        }
    }
    const bool wide = header->fWide != FALSE;
    ::GlobalUnlock(drop);
    return wide || IsExactAnsiName(bytes.c_str());
}

// Dropped path `index` in the ANSI code page, into path[0 .. sizeof(TransferItem::source)).
// The shell is asked for the wide name, which is taken only when it converts exactly.
AnsiName DroppedPath(HDROP drop, UINT index, char (&path)[sizeof(TransferItem::source)]) {
    // Asked first: the shell would cut a longer path to fit the buffer. Every wide character
    // needs at least one byte.
    const UINT chars = ::DragQueryFileW(drop, index, nullptr, 0);
    if (chars >= sizeof path) {
        return AnsiName::kTooLong;
    }
    wchar_t wide[sizeof path];
    if (::DragQueryFileW(drop, index, wide, sizeof path) != chars) {
        return AnsiName::kTooLong;
    }
    const AnsiName form = ToAnsiName(wide, path, sizeof path);
    if (form != AnsiName::kExact) {
        return form;
    }
    if (!AnsiBytesAreExact(drop, index)) {
        path[0] = '\0';
        return AnsiName::kLossy;
    }
    return AnsiName::kExact;
}

// One dropped path: a folder is scanned, a plain file becomes one item. Throws
// CFileException when a plain file cannot be opened (unless it is a Thumbs.db).
void TakePath(IntakeSession& session, CFile& file, HDROP drop, UINT index) {
    char path[sizeof(TransferItem::source)];
    switch (DroppedPath(drop, index, path)) {
    case AnsiName::kExact:
        break;
    case AnsiName::kTooLong:
        session.LeaveOut();
        return;
    case AnsiName::kLossy:
        session.LeaveOutNotAnsi();
        return;
    }
    const size_t length = strlen(path);

    const NameSpan span = BaseNameOf(path);
    if (IsFolderPath(path)) {
        char baseName[kBaseNameBuffer];
        if (!JoinInto(baseName, sizeof baseName,
                      {std::string_view(path + span.start, span.length)}) ||
            length + 4 >= sizeof path) {
            session.LeaveOut();
            return;
        }
        memcpy(path + length, "\\*.*", 5);
        ScanFolder(session, path, baseName);
        return;
    }

    file.Open(path, CFile::modeRead | CFile::shareExclusive | CFile::typeBinary);
    const CString name = file.GetFileName();
    if (name == "Thumbs.db") {
        file.Close();
        return;
    }
    if (static_cast<size_t>(name.GetLength()) >= kNameField) {
        file.Close();
        session.LeaveOut();
        return;
    }
    const ULONGLONG size = file.GetLength(); // throws when the open failed, with its reason
    session.AddItem({std::string_view(path, length)},
                    {std::string_view(name.GetString(), static_cast<size_t>(name.GetLength()))},
                    static_cast<int32_t>(static_cast<uint32_t>(size)));
    file.Close();
}

} // namespace

bool TakeDrop(IntakeWindow& window, HDROP drop) {
    const DropHandle handle(drop);
    CDialog& dialog = window.dialog;
    dialog.UpdateData(TRUE);
    if (window.destination.IsEmpty()) {
        ShowEmptyDestination(dialog.GetSafeHwnd());
        return false;
    }
    if (static_cast<size_t>(window.destination.GetLength()) >= sizeof(TransferItem::destination)) {
        ShowDestinationTooLong(dialog.GetSafeHwnd());
        return false;
    }

    IntakeSession session(window);
    // Entries left out are reported once for the whole drop, also when a file error ends it.
    const auto reportLeftOut = [&] {
        session.Finish();
        if (session.LeftOut().Total() > 0) {
            ShowLeftOut(dialog.GetSafeHwnd(), session.LeftOut());
        }
    };
    CFile file;
    const UINT count = ::DragQueryFileA(handle.Get(), 0xFFFFFFFF, nullptr, 0);
    bool shortage = false;
    try {
        for (UINT i = 0; i < count; ++i) {
            if (i > 0) {
                session.BetweenPaths(); // paced as a folder's entries are
            }
            TakePath(session, file, handle.Get(), i);
        }
    } catch (const CFileException&) {
        reportLeftOut();
        throw;
    } catch (const std::bad_alloc&) {
        shortage = true; // the drop stops at this entry; what came in stays
    }
    session.Finish();
    if (shortage) {
        ShowDropShortage(dialog.GetSafeHwnd(), session.TakenIn());
    }
    ShowQueueTotals(window.queue);
    dialog.UpdateData(FALSE);
    reportLeftOut();
    return true;
}
