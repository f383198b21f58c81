// Folder scan: one item per file below a dropped folder, depth first in search order.
#pragma once

#include "intake/intake_session.h"

// pattern: the folder followed by "\*.*"; prefix: the item-name prefix of that folder (the
// dropped folder's base name, then "\" and each sub-folder's name). A folder whose search
// cannot be started (unreadable, vanished) gives nothing and is counted; so are entries that
// are neither files nor folders, and folders whose files could not fit a source. Throws
// std::bad_alloc when memory runs out, also when it is what stops a search from starting.
void ScanFolder(IntakeSession& session, const char* pattern, const char* prefix);
