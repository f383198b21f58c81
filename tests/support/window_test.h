// Helpers for tests that drive real windows under Wine: a dialog on its own thread, drops,
// clicks, list-view cells and message boxes, and test hooks. Every wait has a bound and fails
// the test when it passes.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/dialog.h"
#include "framework/scoped_handles.h"
#include "framework/test_hooks.h"
#include "tests/support/drop_files.h"
#include "tests/support/patience.h"

namespace testing_support {

// Runs a dialog's DoModal on a thread of its own and waits for its window to appear.
class DialogThread {
public:
    explicit DialogThread(std::function<CDialog*()> make);
    ~DialogThread(); // closes the window if still open and joins
    DialogThread(const DialogThread&) = delete;
    DialogThread& operator=(const DialogThread&) = delete;

    HWND Window() const { return m_window; }
    CDialog* Dialog() const { return m_dialog; }
    // Waits until the dialog has ended (DoModal returned); false on timeout.
    bool WaitForEnd(DWORD timeoutMs = kPatientMs);
    // Whether the dialog has ended, without waiting. After Sync() this is certain: a handler
    // that ended the dialog before then had its loop stop before the Sync message.
    bool Ended() const { return WaitForSingleObject(m_ended.Get(), 0) == WAIT_OBJECT_0; }
    INT_PTR Result() const { return m_result; }
    // Runs fn on the dialog's thread (through a sent message) and waits for it.
    void RunOnThread(const std::function<void()>& fn);
    // Waits until the dialog's thread has handled everything posted before this call; false
    // (and a failure) when it did not, true without a failure when the dialog ended instead.
    bool Sync();

private:
    std::function<CDialog*()> m_make;
    CDialog* m_dialog = nullptr;
    HWND m_window = nullptr;
    INT_PTR m_result = 0;
    EventHandle m_ended;
    EventHandle m_ready;
    HWND m_helper = nullptr; // message-only window on the dialog's thread
    DWORD m_threadId = 0;
    std::thread m_thread;
};

// Posts WM_DROPFILES with an HDROP of the given ANSI paths (the handler releases it).
// A drop of these paths (code page 932 texts) in the wide form, as the shell sends it.
void PostDrop(HWND window, const std::vector<std::string>& paths);
// The same as an ANSI drop, its bytes as they stand (read in the system's code page).
void PostAnsiDrop(HWND window, const std::vector<std::string>& paths);

// Posts a button click (WM_COMMAND with BN_CLICKED) so a handler that opens a box cannot
// block the test thread.
void ClickButton(HWND dialog, int id);
// Posts WM_CLOSE.
void PostClose(HWND window);

std::string ControlText(HWND dialog, int id);
std::string WindowText(HWND window);
int ListRowCount(HWND list);
std::string ListCell(HWND list, int row, int column);
std::vector<std::vector<std::string>> ListRows(HWND list);

// A visible dialog-class window of this process (message boxes are "#32770") with this
// caption, optionally of one thread, waiting up to timeoutMs; null when none appears. Only
// this process's windows count: other test programs run beside this one on the display.
HWND FindMessageBox(const std::string& caption, DWORD timeoutMs = kPatientMs, DWORD threadId = 0);
// Every such window of this process (or of one thread) but `exclude`.
std::vector<HWND> MessageBoxes(HWND exclude = nullptr, DWORD threadId = 0);
// Whether `thread` has a dialog-class window with this caption, shown yet or not. A box that
// a handler opened exists once that thread has dispatched a later message (after a Sync), so
// this answers "no box" for certain where a wait for a visible one could only time out.
bool BoxOnThread(DWORD threadId, const std::string& caption);
std::string MessageBoxText(HWND box);
// Presses the box's OK (or only) button and waits for the box to go away.
bool PressOk(HWND box, DWORD timeoutMs = kPatientMs);
// Presses the box's button `id` (IDYES, IDNO, ...) and waits for the box to go away.
bool PressButton(HWND box, int id, DWORD timeoutMs = kPatientMs);

// Waits until predicate() is true, polling; false on timeout.
bool WaitUntil(const std::function<bool()>& predicate, DWORD timeoutMs = kPatientMs);

// A test hook (framework/test_hooks.h) for the life of the object. Removed only once no
// thread runs it any more, so the function may use the test's locals.
class ScopedTestHook {
public:
    ScopedTestHook(test_hooks::Place place, std::function<bool()> hook);
    ~ScopedTestHook();
    ScopedTestHook(const ScopedTestHook&) = delete;
    ScopedTestHook& operator=(const ScopedTestHook&) = delete;

private:
    static bool Trampoline(void* self);
    test_hooks::Place m_place;
    std::function<bool()> m_hook;
    std::atomic<int> m_inside{0};
};

// A fresh folder under the system temp folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& relative) const { return m_path + "\\" + relative; }

private:
    std::string m_path;
};

// Files and folders through the program's own wide calls (framework/wide_file.h): any length,
// names taken exactly. Writes a file of `size` bytes (a repeating pattern), creating missing
// folders on the way.
void WriteFileOfSize(const std::string& path, size_t size);
void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);
// The wide form of a text of the program's code page (932), whatever the system's, the same
// back (what 932 cannot write as "?"), and a file made under a wide name (one the program
// cannot keep, such as "café.txt").
std::wstring Wide(const std::string& ansi);
std::string Narrow(const wchar_t* wide);
void WriteWideFile(const std::wstring& path, const std::string& bytes);
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
void MakeFolders(const std::string& path);
void RemoveTree(const std::string& path);

} // namespace testing_support
