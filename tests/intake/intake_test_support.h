// Helpers of the intake tests: the stand-in window on its own thread, drops that wait for
// their handler, snapshots of the queue, an independent walk for expected names, and files
// behind paths too long for the ANSI functions.
#pragma once

#include <atomic>
#include <functional>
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
    void PostAnsiDropOnly(const std::vector<std::string>& paths);
    bool WaitForDrops(int total, DWORD timeoutMs = testing_support::kPatientMs);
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

private:
    FileHandle m_file;
};

// A message box with this caption on the window's thread (other test programs run at the
// same time and show boxes of the same captions); null when none shows up in time.
HWND FindOwnBox(IntakeWindowThread& window, const std::string& caption,
                DWORD timeoutMs = testing_support::kPatientMs);
// True when the window's thread shows no such box once it has handled everything posted so
// far. Certain once the drops are done: a drop's boxes are modal, so they show before it ends.
bool NoOwnBox(IntakeWindowThread& window, const std::string& caption);
// Waits for the drop's one box of left-out entries, checks its text and owner and presses OK;
// then the drop ends, and nothing of it was opened as a file.
void ExpectLeftOutBox(IntakeWindowThread& window, const char* caption, const std::string& text);
// One line of that box: its format with the count filled in.
std::string CountLine(const char* format, int count);

// The middle of a folder scan (or, at kDropStep, of a drop's loop over its paths), made
// certain however fast the machine walks. Once a scan of the test has added `rows` items, the
// probe message is posted, and the scan looks at its messages at every entry until the probe
// has run `act` on the window's thread and, when given, `handled` answers true (for what
// `act` posted): all of that is handled in the middle of the walk. Looks are costly under
// Wine, so only those are forced. Counts the scan's steps.
class ScanProbe {
public:
    ScanProbe(IntakeWindowThread& window, int rows, std::function<void(IntakeDialog&)> act,
              std::function<bool(IntakeDialog&)> handled = nullptr,
              test_hooks::Place place = test_hooks::Place::kScanStep);
    ~ScanProbe(); // the dialog runs no probe of this object afterwards
    ScanProbe(const ScanProbe&) = delete;
    ScanProbe& operator=(const ScanProbe&) = delete;
    int RowsAtAction() const { return m_rowsAtAction.load(); } // -1 until it acted
    int Steps() const { return m_steps.load(); }

private:
    std::atomic<int> m_steps{0};
    std::atomic<int> m_rowsAtAction{-1};
    IntakeWindowThread& m_window;
    std::function<bool(IntakeDialog&)> m_handled;
    bool m_posted = false; // the window's thread only
    testing_support::ScopedTestHook m_hook;
};

// A fresh window given a drop of `paths` and closed in the middle of it (a probe at `place`
// once `rows` items are in): the items it held when the close came, and when it went.
struct CloseInTheMiddle {
    int rowsAtClose = -1;
    int rowsAtEnd = -1;
};
CloseInTheMiddle DropAndCloseInTheMiddle(const std::vector<std::string>& paths, int rows,
                                         test_hooks::Place place);

} // namespace intake_test
