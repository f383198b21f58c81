/*
 * Helpers for driving real dialogs and for preparing files in tests. DialogThread runs a modal
 * dialog on a thread of its own, while the test acts on it from outside by messages. A helper
 * window on that thread lets the test run functions there or wait for posted messages to be
 * handled. What the dialog shows is found by polling the window list through WaitUntil, since
 * windows appear and vanish at their own pace. The file helpers take narrow names in kNameCodePage
 * and go through wide calls, so Wide and Narrow are the border between the two forms.
 */
#include "tests/support/window_test.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <iterator>

#include "framework/ansi_name.h"
#include "framework/mbcs_path.h"
#include "framework/wide_file.h"

#include <shlobj.h>

namespace testing_support {

namespace {

// For both messages lParam carries the payload: a pointer to a std::function for this one, an
// event handle for kSignal. The function message must be sent, not posted, because its pointer
// refers to an object of the caller.
constexpr UINT kRunFunction = WM_APP + 1;
constexpr UINT kSignal = WM_APP + 2;

// Runs on the thread that created the window, whenever that thread dispatches messages. The modal
// loop inside DoModal does so too, which is how a test gets code onto the dialog's thread while
// the dialog is open.
LRESULT CALLBACK HelperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunFunction) {
        (*reinterpret_cast<const std::function<void()>*>(lParam))();
        return 0;
    }
    if (message == kSignal) {
        SetEvent(reinterpret_cast<HANDLE>(lParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A message-only window has no place on the screen and is not listed by EnumWindows, so the
// searches for dialogs do not meet it. It belongs to the calling thread, so this must be called on
// the thread that is to handle its messages.
HWND CreateHelperWindow() {
    static const char kClass[] = "AogameTestHelper";
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = HelperProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kClass;
    RegisterClassA(&windowClass); // fails harmlessly when already registered
    return CreateWindowExA(0, kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

struct ThreadWindows {
    DWORD threadId;
    HWND exclude;
    std::vector<HWND> found;
};

// "#32770" is the system's window class for dialogs, and message boxes have it as well. That is
// why the dialog under test has to be excluded by its handle when just the boxes are wanted. TRUE
// keeps the enumeration going.
BOOL CALLBACK CollectThreadDialog(HWND window, LPARAM data) {
    auto* windows = reinterpret_cast<ThreadWindows*>(data);
    char className[32] = "";
    GetClassNameA(window, className, sizeof className);
    if (window != windows->exclude && strcmp(className, "#32770") == 0) {
        windows->found.push_back(window);
    }
    return TRUE;
}

} // namespace

struct DialogThreadShared {
    std::atomic<HWND> helper{nullptr};
    std::atomic<DWORD> threadId{0};
};

DialogThread::DialogThread(std::function<CDialog*()> make)
    : m_make(std::move(make)), m_ended(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_ready(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    auto* shared = new DialogThreadShared;
    m_thread = std::thread([this, shared] {
        shared->helper = CreateHelperWindow();
        shared->threadId = GetCurrentThreadId();
        // Set after the helper window and the thread id are stored, and before the dialog is made:
        // the constructor reads both values once this event is signalled.
        SetEvent(m_ready.Get());
        m_dialog = m_make();
        m_result = m_dialog->DoModal();
        delete m_dialog;
        DestroyWindow(shared->helper);
        SetEvent(m_ended.Get());
    });
    EXPECT_EQ(WaitForSingleObject(m_ready.Get(), kPatientMs), WAIT_OBJECT_0);
    m_helper = shared->helper;
    m_threadId = shared->threadId;
    delete shared;
    // The dialog's window: the first visible dialog-class window of the thread.
    const bool appeared = WaitUntil([this] {
        ThreadWindows windows{m_threadId, nullptr, {}};
        EnumThreadWindows(m_threadId, CollectThreadDialog, reinterpret_cast<LPARAM>(&windows));
        for (HWND window : windows.found) {
            if (IsWindowVisible(window)) {
                m_window = window;
                return true;
            }
        }
        return false;
    });
    EXPECT_TRUE(appeared) << "the dialog did not appear";
}

DialogThread::~DialogThread() {
    const DWORD start = GetTickCount();
    // Repeated about every 100 ms, since closing one window can bring up another, such as a
    // question on closing. The dialog itself is asked to close just when no box is found, because
    // an open box runs its own message loop inside the dialog's. Both IDOK and IDCANCEL go out, as
    // a box may have one button and not the other.
    while (!Ended() && GetTickCount() - start < kPatientMs) {
        // Close any box the dialog's thread still shows, then the dialog itself.
        ThreadWindows windows{m_threadId, m_window, {}};
        EnumThreadWindows(m_threadId, CollectThreadDialog, reinterpret_cast<LPARAM>(&windows));
        for (HWND box : windows.found) {
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        }
        if (windows.found.empty() && m_window != nullptr) {
            PostMessageA(m_window, WM_CLOSE, 0, 0);
        }
        WaitForSingleObject(m_ended.Get(), 100);
    }
    if (Ended()) {
        m_thread.join();
    } else {
        ADD_FAILURE() << "the dialog did not end";
        m_thread.detach();
    }
}

// The event is manual-reset and stays set, so waiting again after the end succeeds at once. It is
// set after the result of DoModal has been stored.
bool DialogThread::WaitForEnd(DWORD timeoutMs) {
    return WaitForSingleObject(m_ended.Get(), timeoutMs) == WAIT_OBJECT_0;
}

// SendMessageA returns after the dialog's thread has run `fn`, so a reference to a temporary is
// good enough and the caller may read what `fn` wrote. The call blocks for as long as that thread
// dispatches no messages.
void DialogThread::RunOnThread(const std::function<void()>& fn) {
    SendMessageA(m_helper, kRunFunction, 0, reinterpret_cast<LPARAM>(&fn));
}

// Posted messages are taken out in the order they went in. Once the helper window has handled this
// one, the messages posted to the thread before it, such as a ClickButton, have been dispatched
// too. False means the dialog ended first or the wait timed out.
bool DialogThread::Sync() {
    const EventHandle done(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    PostMessageA(m_helper, kSignal, 0, reinterpret_cast<LPARAM>(done.Get()));
    // A dialog that ends meanwhile never handles the message: that ends the wait too.
    const HANDLE either[] = {done.Get(), m_ended.Get()};
    // If both events are set, the lower index is returned, so a handled message counts even when
    // the dialog has ended since.
    const DWORD woke = WaitForMultipleObjects(2, either, FALSE, kPatientMs);
    EXPECT_NE(woke, static_cast<DWORD>(WAIT_TIMEOUT)) << "the dialog's thread is stuck";
    return woke == WAIT_OBJECT_0;
}

// The window that receives WM_DROPFILES takes over the drop handle and releases it with
// DragFinish, so nothing is freed here.
void PostDrop(HWND window, const std::vector<std::string>& paths) {
    std::vector<std::wstring> wide;
    for (const std::string& path : paths) {
        wide.push_back(Wide(path));
    }
    PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeWideDrop(wide)), 0);
}

void PostAnsiDrop(HWND window, const std::vector<std::string>& paths) {
    PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(paths)), 0);
}

// Sends the dialog the same notification a real click produces. It is posted, so the caller goes
// on even if the handler opens a modal box. The button's state is not consulted: the command
// arrives for a disabled button as well.
void ClickButton(HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void PostClose(HWND window) {
    PostMessageA(window, WM_CLOSE, 0, 0);
}

// The timeout keeps a stuck window from blocking the test; the buffer then stays as initialised
// and the result is empty. Text beyond 4095 characters is cut.
std::string WindowText(HWND window) {
    wchar_t buffer[4096] = L"";
    SendMessageTimeoutW(window, WM_GETTEXT, std::size(buffer), reinterpret_cast<LPARAM>(buffer),
                        SMTO_ABORTIFHUNG, kPatientMs, nullptr);
    return Narrow(buffer);
}

std::string ControlText(HWND dialog, int id) {
    return WindowText(GetDlgItem(dialog, id));
}

int ListRowCount(HWND list) {
    return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
}

// The message carries a pointer into this process, so the list must belong to it too. An
// owner-data list gets the text from its parent while the message is handled, so the parent's
// thread must be dispatching messages.
std::string ListCell(HWND list, int row, int column) {
    wchar_t buffer[2048] = L"";
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = static_cast<int>(std::size(buffer));
    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return Narrow(buffer);
}

// The count is read once and the cells are fetched one message at a time. The rows fit together
// just as long as nothing changes the list meanwhile.
std::vector<std::vector<std::string>> ListRows(HWND list) {
    std::vector<std::vector<std::string>> rows;
    const int count = ListRowCount(list);
    for (int row = 0; row < count; ++row) {
        std::vector<std::string> cells;
        for (int column = 0; column < 6; ++column) {
            cells.push_back(ListCell(list, row, column));
        }
        rows.push_back(cells);
    }
    return rows;
}

namespace {

struct BoxSearch {
    const std::string* caption; // null: any caption
    DWORD threadId;             // 0: any thread of this process
    HWND exclude;
    std::vector<HWND> found;
    bool shownOnly = true; // false: also boxes not shown yet
};

BOOL CALLBACK CollectBox(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<BoxSearch*>(data);
    DWORD process = 0;
    const DWORD thread = GetWindowThreadProcessId(window, &process);
    char className[32] = "";
    GetClassNameA(window, className, sizeof className);
    // The caption is compared last because reading it sends a message to the window's thread and
    // may wait for it. The tests before it cost little and leave out windows of other processes.
    if (window != search->exclude && process == GetCurrentProcessId() &&
        (search->threadId == 0 || thread == search->threadId) && strcmp(className, "#32770") == 0 &&
        (!search->shownOnly || IsWindowVisible(window)) &&
        (search->caption == nullptr || WindowText(window) == *search->caption)) {
        search->found.push_back(window);
    }
    return TRUE;
}

} // namespace

// One look without waiting. The main dialog has the same window class as a box, so pass it as
// `exclude` to leave it out.
std::vector<HWND> MessageBoxes(HWND exclude, DWORD threadId) {
    BoxSearch search{nullptr, threadId, exclude, {}};
    EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Each poll searches afresh and takes the first match, so a box that was closed between polls is
// not returned from an older search. Null when none appeared in time.
HWND FindMessageBox(const std::string& caption, DWORD timeoutMs, DWORD threadId) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            BoxSearch search{&caption, threadId, nullptr, {}};
            EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&search));
            found = search.found.empty() ? nullptr : search.found.front();
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

// Unlike FindMessageBox, this takes one look without waiting and also counts a box that has been
// created but is not shown yet.
bool BoxOnThread(DWORD threadId, const std::string& caption) {
    BoxSearch search{&caption, threadId, nullptr, {}, false};
    EnumThreadWindows(threadId, CollectBox, reinterpret_cast<LPARAM>(&search));
    return !search.found.empty();
}

std::string MessageBoxText(HWND box) {
    const HWND text = GetDlgItem(box, 0xFFFF);
    if (text != nullptr) {
        return WindowText(text);
    }
    // Otherwise the longest static text of the box.
    std::string longest;
    // Walks the direct children. The class is compared without regard to case, and buttons are
    // left out by it, so a long button label cannot win. Between texts of equal length the first
    // one stays.
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        char className[32] = "";
        GetClassNameA(child, className, sizeof className);
        const std::string value = WindowText(child);
        if (_stricmp(className, "Static") == 0 && value.size() > longest.size()) {
            longest = value;
        }
    }
    return longest;
}

bool PressOk(HWND box, DWORD timeoutMs) {
    return PressButton(box, IDOK, timeoutMs);
}

// True means that the box's window is gone, not merely that the press was posted. A box that stays
// open after the command gives false once the time is up; one that had already closed gives true
// at once.
bool PressButton(HWND box, int id, DWORD timeoutMs) {
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    return WaitUntil([box] { return !IsWindow(box); }, timeoutMs);
}

// The condition is tested before the clock, so it runs at least once even with a timeout of 0. The
// unsigned difference survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms. The
// calling thread sleeps between tests and dispatches no messages, so do not wait here for
// something its own windows must handle.
bool WaitUntil(const std::function<bool()>& predicate, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!predicate()) {
        if (GetTickCount() - start > timeoutMs) {
            return false;
        }
        Sleep(10);
    }
    return true;
}

ScopedTestHook::ScopedTestHook(test_hooks::Place place, std::function<bool()> hook)
    : m_place(place), m_hook(std::move(hook)) {
    // The members are set before this call because another thread may enter the hook as soon as it
    // is installed.
    test_hooks::Install(m_place, Trampoline, this);
}

ScopedTestHook::~ScopedTestHook() {
    test_hooks::Install(m_place, nullptr, nullptr);
    // A thread may have fetched the hook just before it went.
    const DWORD start = GetTickCount();
    while (m_inside.load() != 0 && GetTickCount() - start < kPatientMs) {
        Sleep(1);
    }
    EXPECT_EQ(m_inside.load(), 0) << "a thread stays inside a test hook";
}

// Turns the plain function pointer and its argument back into a call of the object's hook. Several
// threads may be inside at once, hence a count and not a flag, and the hook itself must stand
// concurrent calls.
bool ScopedTestHook::Trampoline(void* self) {
    auto* hook = static_cast<ScopedTestHook*>(self);
    ++hook->m_inside;
    const bool answer = hook->m_hook();
    --hook->m_inside;
    return answer;
}

// The process id keeps test programs running side by side apart, and the serial number does so for
// folders within one program. Process ids are used again, so a folder left by an ended run may
// bear the same name; it is removed first, so the test starts with an empty one.
TempFolder::TempFolder() {
    char base[MAX_PATH] = "";
    GetTempPathA(sizeof base, base);
    static std::atomic<int> serial{0};
    char name[MAX_PATH];
    snprintf(name, sizeof name, "%saogame-test-%lu-%d", base, GetCurrentProcessId(), serial++);
    m_path = name;
    RemoveTree(m_path);
    MakeFolders(m_path);
}

TempFolder::~TempFolder() {
    RemoveTree(m_path);
}

void MakeFolders(const std::string& path) {
    // Starts after the drive prefix, such as "C:\". For "C:\a\b" it makes "C:\a" at index 4 and
    // "C:\a\b" at the end. Results are ignored, since a folder that already exists is no obstacle.
    for (size_t i = 3; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\') {
            wide_file::MakeFolder(path.substr(0, i).c_str());
        }
        // The second byte of a double-byte character can have the value of a backslash. Skipping
        // it keeps a folder name from being split in the middle of a character.
        if (i < path.size() && mbcs::CharLength(path.c_str() + i) == 2) {
            ++i;
        }
    }
}

// Makes the parent folders as needed and replaces an existing file. A failed ASSERT leaves just
// this function, so the calling test carries on unless it checks for the fatal failure itself.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
    const size_t slash = mbcs::LastBackslash(path.c_str());
    if (slash != mbcs::npos) {
        MakeFolders(path.substr(0, slash));
    }
    const HANDLE file =
        wide_file::Open(path.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot create " << path;
    DWORD written = 0;
    if (!bytes.empty()) {
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
    CloseHandle(file);
    ASSERT_EQ(written, bytes.size());
}

void WriteFileOfSize(const std::string& path, size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        // The same size gives the same bytes on each call. The step of 7 runs through all 26
        // letters, and i / 251 shifts the sequence by one letter every 251 bytes: index 0 is 'a',
        // 1 is 'h', and 251 is 'q' where the plain sequence would have 'p'.
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    }
    WriteFileBytes(path, bytes);
}

std::wstring Wide(const std::string& ansi) {
    std::wstring wide(ansi.size() + 1, L'\0');
    // The length of -1 makes the call convert the terminator and count it, so "abc" returns 4 and
    // is resized to 3. The result ends at the first null character, and a failed conversion gives
    // an empty string.
    const int length = MultiByteToWideChar(kNameCodePage, 0, ansi.c_str(), -1, wide.data(),
                                           static_cast<int>(wide.size()));
    wide.resize(length > 0 ? static_cast<size_t>(length - 1) : 0);
    return wide;
}

// The first call asks for the size, terminator included, and the second fills the buffer.
// Characters that the code page lacks are replaced, so the result need not convert back to the
// same name. If the conversion fails, the single null byte gives an empty string.
std::string Narrow(const wchar_t* wide) {
    const int bytes = WideCharToMultiByte(kNameCodePage, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(bytes > 0 ? static_cast<size_t>(bytes) : 1, '\0');
    WideCharToMultiByte(kNameCodePage, 0, wide, -1, text.data(), bytes, nullptr, nullptr);
    text.resize(strlen(text.c_str()));
    return text;
}

// For names that a narrow path cannot express. The folder must exist already, as no parents are
// made here.
void WriteWideFile(const std::wstring& path, const std::string& bytes) {
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot create a file of a wide name";
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// Sharing for writing lets a test read a file that another handle still writes to. Reading goes on
// until no bytes come, without asking for the size, which suits files such as /proc/mounts that
// report none. A file that cannot be opened gives the same empty result as an empty one;
// FileExists tells them apart.
std::string ReadFileBytes(const std::string& path) {
    const HANDLE file = wide_file::Open(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        bytes.append(buffer, got);
    }
    CloseHandle(file);
    return bytes;
}

// A folder of that name does not count. If the attributes cannot be read, both this and
// FolderExists answer false.
bool FileExists(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return wide_file::GetAttributes(path.c_str(), data) &&
           !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return wide_file::GetAttributes(path.c_str(), data) &&
           (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// Through the wide functions, so names outside the code page and paths beyond 259 bytes go
// too (an ANSI walk sees best-fit names, which name nothing or another file).
void RemoveWideTree(const std::wstring& path) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring child = path + L"\\" + name;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                RemoveDirectoryW(child.c_str()); // a link: never walk through it
                continue;
            }
            // DeleteFileW refuses a read-only file, so the attribute is cleared first.
            SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveWideTree(child);
            } else {
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    // Comes after FindClose, since an open search handle can keep the folder from going away, and
    // after the children, since RemoveDirectoryW takes just an empty folder.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(path.c_str());
}

} // namespace

void RemoveTree(const std::string& path) {
    const std::wstring wide = Wide(path);
    wchar_t full[4096];
    const DWORD length = GetFullPathNameW(wide.c_str(), 4096, full, nullptr);
    if (length == 0 || length >= 4096) {
        return;
    }
    RemoveWideTree(L"\\\\?\\" + std::wstring(full, length));
}

} // namespace testing_support
