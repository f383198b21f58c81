// Helpers of the intake tests: the stand-in window on its own thread, drops that wait for
// their handler, snapshots of the queue, an independent walk for expected names, and files
// behind paths too long for the ANSI functions.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/intake/intake_dialog.h"
#include "tests/support/folder_walk.h"
#include "tests/support/window_test.h"

namespace intake_test {

class IntakeWindowThread {
public:
    IntakeWindowThread();
    IntakeDialog& Dialog() { return *m_dialog; }
    HWND Window() const { return m_thread->Window(); }
    HWND List() const { return GetDlgItem(Window(), 1012); }
    testing_support::DialogThread& Thread() { return *m_thread; }

    // Puts the text into the destination box and sets the copy box.
    void SetFields(const std::string& destination, bool copy);
    // Posts a drop and waits until `drops` more handlers have returned.
    void Drop(const std::vector<std::string>& paths, int drops = 1);
    void PostDropOnly(const std::vector<std::string>& paths);
    bool WaitForDrops(int total, DWORD timeoutMs = 60000);
    std::vector<ItemSnapshot> Items();
    std::vector<std::vector<std::string>> Rows();
    // True when a change to the list view makes it repaint (its redraw is on): a row is
    // inserted and removed again on the window's thread.
    bool ListRepaintsOnChange();
    int ProgressUpper();
    int ProgressPos();

private:
    IntakeDialog* m_dialog = nullptr;
    int m_dropsPosted = 0;
    std::unique_ptr<testing_support::DialogThread> m_thread;
};

using testing_support::ExpectedWalk;
using testing_support::WalkEntry;

std::vector<std::string> NamesOf(const std::vector<ItemSnapshot>& items);
std::vector<std::string> NamesOf(const std::vector<WalkEntry>& entries);

// Creates a file (and its folders) through the wide functions, so paths beyond 259 bytes work.
void WriteLongPathFile(const std::string& path, size_t size = 0);
void MakeLongPathFolders(const std::string& path);

// A file held open without sharing for the object's life, as another program would.
class HeldOpen {
public:
    explicit HeldOpen(const std::string& path);
    ~HeldOpen();
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

private:
    HANDLE m_file;
};

// A message box with this caption on the window's thread (other test programs run at the
// same time and show boxes of the same captions); null when none shows up in time.
HWND FindOwnBox(IntakeWindowThread& window, const std::string& caption, DWORD timeoutMs = 10000);
// True when no such box shows up within the time.
bool NoOwnBox(IntakeWindowThread& window, const std::string& caption, DWORD waitMs = 500);

} // namespace intake_test
