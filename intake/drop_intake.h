// Drop intake: turns dropped files and folders into queue entries (OnDropFiles's work).
#pragma once

#include "framework/cstring.h"
#include "framework/dialog.h"
#include "view/queue_view.h"

// What intake needs of the main window: its data exchange, its destination and copy fields
// as they stand at each moment, and the queue with its list view and progress bar.
struct IntakeWindow {
    CDialog& dialog;
    const CString& destination;
    const bool& destinationExact; // false: the box holds a text with no exact form
    const int& copyFlag;
    QueueView queue;
};

// Handles one drop and releases the drop handle. True when the message should go on to
// default processing (the drop was processed to its end).
bool TakeDrop(IntakeWindow& window, HDROP drop);
