#include "intake/drop_intake.h"

#include <cstring>
#include <new>
#include <string_view>

#include "framework/ansi_name.h"
#include "framework/file.h"
#include "framework/path_kind.h"
#include "framework/scoped_handles.h"
#include "intake/base_name.h"
#include "intake/bounded_join.h"
#include "intake/dropped_paths.h"
#include "intake/folder_scan.h"
#include "intake/intake_messages.h"
#include "intake/intake_session.h"

namespace {

constexpr size_t kBaseNameBuffer = 128;
constexpr size_t kNameField = sizeof(TransferItem::name);

// One dropped path: a folder is scanned, a plain file becomes one item. Throws
// CFileException when a plain file cannot be opened (unless it is a Thumbs.db).
void TakePath(IntakeSession& session, CFile& file, DroppedPaths& dropped) {
    char path[sizeof(TransferItem::source)];
    switch (dropped.Next(path)) {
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
    // A path the status query cannot read is taken as a plain file: its open then fails and
    // is reported naming it.
    const PathKind kind = KindOfPath(path);
    if (kind == PathKind::kSpecial) {
        session.LeaveOutSpecial();
        return;
    }
    if (kind == PathKind::kFolder) {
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
                    size);
    file.Close();
}

} // namespace

bool TakeDrop(IntakeWindow& window, HDROP drop) {
    const DropHandle handle(drop);
    CDialog& dialog = window.dialog;
    dialog.UpdateData(TRUE);
    if (!window.destinationExact) {
        ShowDestinationNotAnsi(dialog.GetSafeHwnd());
        return false;
    }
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
    DroppedPaths dropped(handle.Get());
    bool shortage = false;
    try {
        for (UINT i = 0; i < dropped.Count(); ++i) {
            if (i > 0) {
                session.BetweenPaths(); // paced as a folder's entries are
            }
            TakePath(session, file, dropped);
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
