/*
 * Runs an IntakeDialog on a thread of its own and lets a test post drops to it, wait for them and
 * read the result. Drops are posted, so the test's thread stays free to find and close boxes while
 * a handler runs; queue and list are read through RunOnThread. ScanProbe and
 * DropAndCloseInTheMiddle hook into the scan to act at a chosen row count.
 */
#include "tests/intake/intake_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "framework/mbcs_path.h"
#include "framework/win_app.h"
#include "res/resource.h"

using namespace testing_support;

namespace intake_test {

IntakeWindowThread::IntakeWindowThread() {
    m_thread = std::make_unique<DialogThread>([this] { return m_dialog = new IntakeDialog; });
}

void IntakeWindowThread::SetFields(const std::string& destination, bool copy) {
    SetDlgItemTextW(Window(), IDC_DESTINATION, Wide(destination).c_str());
    CheckDlgButton(Window(), IDC_COPY, copy ? BST_CHECKED : BST_UNCHECKED);
}

void IntakeWindowThread::PostDropOnly(const std::vector<std::string>& paths) {
    ++m_dropsPosted;
    PostDrop(Window(), paths);
}

void IntakeWindowThread::PostAnsiDropOnly(const std::vector<std::string>& paths) {
    ++m_dropsPosted;
    PostAnsiDrop(Window(), paths);
}

// The total counts from the window's creation, not from the last call: after two handled drops,
// waiting for 2 returns at once.
bool IntakeWindowThread::WaitForDrops(int total, DWORD timeoutMs) {
    return WaitUntil([&] { return m_dialog->m_dropsDone.load() >= total; }, timeoutMs);
}

void IntakeWindowThread::Drop(const std::vector<std::string>& paths, int drops) {
    // Read before posting, as a quick drop could otherwise be finished and already in the count,
    // and the wait would be for one too many.
    const int target = m_dialog->m_dropsDone.load() + drops;
    PostDropOnly(paths);
    EXPECT_TRUE(WaitForDrops(target)) << "the drop was not handled";
}

std::vector<ItemSnapshot> IntakeWindowThread::Items() {
    std::vector<ItemSnapshot> items;
    // One run on the window's thread copies the whole queue, so no handler can change it between
    // two items.
    m_thread->RunOnThread([&] {
        for (int i = 0; i < m_dialog->m_items.Count(); ++i) {
            const TransferList::Entry item = m_dialog->m_items.At(i);
            items.push_back({item->Source(), item->Name(), item->Destination(), item->Size(),
                             item->Transferred(), item->Mode()});
        }
    });
    return items;
}

std::vector<std::vector<std::string>> IntakeWindowThread::Rows() {
    // Read on the window's thread: one sent message instead of one per cell.
    std::vector<std::vector<std::string>> rows;
    m_thread->RunOnThread([&] { rows = ListRows(List()); });
    return rows;
}

bool IntakeWindowThread::ListRepaintsOnChange() {
    bool repaints = false;
    m_thread->RunOnThread([&] {
        const HWND list = m_dialog->m_list.m_hWnd;
        // Clears what is still to be painted, so an update area found afterwards comes from
        // RedrawItems. While the list's redrawing is switched off, none appears and the answer is
        // false. All of it runs in one go on the window's thread, so no paint gets in between.
        ValidateRect(list, nullptr);
        m_dialog->m_list.RedrawItems(0, m_dialog->m_list.GetItemCount() - 1);
        repaints = GetUpdateRect(list, nullptr, FALSE) != FALSE;
    });
    return repaints;
}

int IntakeWindowThread::ProgressUpper() {
    // FALSE asks for the upper end of the range.
    return static_cast<int>(SendDlgItemMessageA(Window(), IDC_PROGRESS, PBM_GETRANGE, FALSE, 0));
}

int IntakeWindowThread::ProgressPos() {
    return static_cast<int>(SendDlgItemMessageA(Window(), IDC_PROGRESS, PBM_GETPOS, 0, 0));
}

namespace {

// The prefix lifts the usual path limit but also stops Windows from tidying the path, so it has to
// be absolute and written with backslashes.
std::wstring LongWide(const std::string& path) {
    return L"\\\\?\\" + Wide(path);
}

} // namespace

std::vector<std::string> NamesOf(const std::vector<ItemSnapshot>& items) {
    std::vector<std::string> names;
    for (const ItemSnapshot& item : items) {
        names.push_back(item.name);
    }
    return names;
}

std::vector<std::string> NamesOf(const std::vector<WalkEntry>& entries) {
    std::vector<std::string> names;
    for (const WalkEntry& entry : entries) {
        names.push_back(entry.name);
    }
    return names;
}

void MakeLongPathFolders(const std::string& path) {
    // Starts behind the drive's "C:\" and makes one folder per backslash, then the full path:
    // "C:\ab\c" gives "C:\ab" at 5 and "C:\ab\c" at 7. Folders that exist already just make the
    // call fail, which is ignored.
    for (size_t i = 3; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\') {
            CreateDirectoryW(LongWide(path.substr(0, i)).c_str(), nullptr);
        }
        // Steps over the second byte of a two-byte character, which can have the value of a
        // backslash, as in "ソ", and would split the name there.
        if (i < path.size() && mbcs::CharLength(path.c_str() + i) == 2) {
            ++i;
        }
    }
}

void WriteLongPathFile(const std::string& path, size_t size) {
    MakeLongPathFolders(path.substr(0, mbcs::LastBackslash(path.c_str())));
    const HANDLE file = CreateFileW(LongWide(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot create " << path;
    const std::string bytes(size, 'x');
    DWORD written = 0;
    if (size > 0) {
        WriteFile(file, bytes.data(), static_cast<DWORD>(size), &written, nullptr);
    }
    CloseHandle(file);
}

// Share mode 0 makes other attempts to open the file fail until this object is gone.
HeldOpen::HeldOpen(const std::string& path)
    : m_file(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {
    EXPECT_TRUE(m_file.Valid()) << "cannot hold " << path;
}

HWND FindOwnBox(IntakeWindowThread& window, const std::string& caption, DWORD timeoutMs) {
    // Searching by thread keeps out boxes with the same caption that belong to other windows or to
    // tests running in parallel.
    const DWORD thread = GetWindowThreadProcessId(window.Window(), nullptr);
    return FindMessageBox(caption, timeoutMs, thread);
}

bool NoOwnBox(IntakeWindowThread& window, const std::string& caption) {
    // Lets the thread work through what was posted before, so a box about to open is not missed.
    window.Thread().Sync();
    return !BoxOnThread(GetWindowThreadProcessId(window.Window(), nullptr), caption);
}

ScanProbe::ScanProbe(IntakeWindowThread& window, int rows, std::function<void(IntakeDialog&)> act,
                     std::function<bool(IntakeDialog&)> handled, test_hooks::Place place)
    : m_window(window), m_handled(std::move(handled)), m_hook(place, [this, &window, rows] {
          // Runs at each step of the scan; true makes the scan look for messages. With rows = 50
          // it answers false below 50 items, then posts the probe message once and answers true
          // until the action has run and `handled`, if given, agrees.
          ++m_steps;
          IntakeDialog& dialog = window.Dialog();
          if (!m_posted) {
              if (dialog.m_items.Count() < rows) {
                  return false;
              }
              m_posted = true;
              dialog.PostMessage(kProbeMessage);
          }
          // A look at every entry until the probe, and what it set going, has been handled.
          return m_rowsAtAction.load() < 0 || (m_handled && !m_handled(dialog));
      }) {
    window.Thread().RunOnThread([this, &window, act] {
        window.Dialog().m_probe = [this, act](IntakeDialog& dialog) {
            // Stored before the action, which may block in a box or change the queue.
            m_rowsAtAction = dialog.m_items.Count();
            act(dialog);
        };
    });
}

ScanProbe::~ScanProbe() {
    // The installed function points to this probe, so it is removed before the probe goes. After
    // the thread has ended there is no dialog left to clear.
    if (!m_window.Thread().Ended()) {
        m_window.Thread().RunOnThread([this] { m_window.Dialog().m_probe = nullptr; });
    }
}

CloseInTheMiddle DropAndCloseInTheMiddle(const std::vector<std::string>& paths, int rows,
                                         test_hooks::Place place) {
    // Declared outside the block because the dialog's destructor writes to it; -1 remains if that
    // never happens.
    std::atomic<int> finalCount{-1};
    CloseInTheMiddle result;
    {
        IntakeWindowThread window;
        window.SetFields("D:\\d", true);
        window.Thread().RunOnThread([&] { window.Dialog().m_finalCount = &finalCount; });
        const ScanProbe probe(
            window, rows, [](IntakeDialog& dialog) { dialog.PostMessage(WM_CLOSE); },
            [](IntakeDialog& dialog) { return dialog.m_closes.load() >= 1; }, place);

        window.PostDropOnly(paths);
        // The thread ends after the scan has unwound and the dialog has closed, so both counts are
        // final from here on.
        EXPECT_TRUE(window.Thread().WaitForEnd());
        result.rowsAtClose = probe.RowsAtAction();
    }
    result.rowsAtEnd = finalCount.load();
    return result;
}

std::string CountLine(const char* format, int count) {
    char text[256];
    snprintf(text, sizeof text, format, count);
    return text;
}

void ExpectLeftOutBox(IntakeWindowThread& window, const char* caption, const std::string& text) {
    // Meant for a window's first drop, as the wait below is for a total of one. The box holds the
    // drop's handler, so it is read and closed before that wait.
    const HWND box = FindOwnBox(window, caption);
    ASSERT_NE(box, nullptr) << "no box " << caption;
    EXPECT_EQ(MessageBoxText(box), text);
    EXPECT_EQ(GetWindow(box, GW_OWNER), window.Window());
    EXPECT_TRUE(PressOk(box));
    EXPECT_TRUE(window.WaitForDrops(1));
    EXPECT_TRUE(NoOwnBox(window, caption));
    EXPECT_TRUE(NoOwnBox(window, AfxGetAppName())) << "nothing may be opened as a file";
}

} // namespace intake_test
