#include "tests/ui/killed_program.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "framework/scoped_handles.h"
#include "res/resource.h"
#include "tests/support/power_cut_volume.h"
#include "tests/support/state_journal_probe.h"
#include "tests/support/transfer_run_probe.h"
#include "tests/support/window_test.h"
#include "tests/ui/main_window_fixture.h"
#include "transfer/queue/transfer_list.h"
#include "ui/transfer_dlg.h"

namespace crash_testing {

using namespace testing_support;

namespace {

constexpr char kOrderVariable[] = "AOGAME_KILL_ORDER";
constexpr char kReadyVariable[] = "AOGAME_KILL_READY";
constexpr char kHeldFile[] = "held-transferred.txt"; // in the child's current folder

std::string Encode(const ChildOrder& order) {
    std::ostringstream text;
    text << static_cast<int>(order.steps) << '|' << static_cast<int>(order.mode) << '|'
         << order.files << '|' << order.destination << '|' << order.count << '|'
         << static_cast<int>(order.hold) << '|' << static_cast<int>(order.place) << '|' << order.nth
         << '|' << order.helpers << '|' << order.cutAtHold << '|' << order.flushedInCopy << '|'
         << order.seed << '|' << order.atCount << '|' << order.stopThere;
    return text.str();
}

ChildOrder Decode(const std::string& text) {
    std::vector<std::string> parts(1); // empty fields count, the last ones too
    for (const char c : text) {
        if (c == '|') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    ChildOrder order;
    if (parts.size() != 14) {
        ADD_FAILURE() << "a child order of " << parts.size() << " parts";
        return order;
    }
    order.steps = static_cast<Steps>(std::stoi(parts[0]));
    order.mode = static_cast<TransferMode>(std::stoi(parts[1]));
    order.files = parts[2];
    order.destination = parts[3];
    order.count = std::stoi(parts[4]);
    order.hold = static_cast<HoldAt>(std::stoi(parts[5]));
    order.place = static_cast<test_hooks::Place>(std::stoi(parts[6]));
    order.nth = std::stoi(parts[7]);
    order.helpers = std::stoi(parts[8]);
    order.cutAtHold = parts[9];
    order.flushedInCopy = parts[10];
    order.seed = std::stoull(parts[11]);
    order.atCount = static_cast<uint32_t>(std::stoul(parts[12]));
    order.stopThere = parts[13] == "1";
    return order;
}

std::string Variable(const char* name) {
    char value[4096] = "";
    // On success the length leaves out the closing zero; for a buffer too small it is the size
    // needed, zero included, so a value of 4096 characters gives 4097. Missing, empty and too long
    // all come back as an empty string.
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

// The pairs of "A<tab>B;C<tab>D".
std::vector<std::pair<std::string, std::string>> Pairs(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ';');) {
        const size_t tab = item.find('\t');
        pairs.emplace_back(item.substr(0, tab),
                           tab == std::string::npos ? "" : item.substr(tab + 1));
    }
    return pairs;
}

std::string g_cutAtHold; // the order's, set before any hook can hold

// Tells the parent and waits for the end it brings. Bounded: a child the parent forgot fails.
[[noreturn]] void Hold() {
    for (const auto& [volume, order] : Pairs(g_cutAtHold)) {
        if (!CutPowerOf(volume, order)) {
            ADD_FAILURE() << "the power of " << volume << " could not be cut";
        }
    }
    const EventHandle ready(
        OpenEventA(EVENT_MODIFY_STATE, FALSE, Variable(kReadyVariable).c_str()));
    SetEvent(ready.Get());
    Sleep(2 * kPatientMs);
    ADD_FAILURE() << "the parent did not end the child";
    ExitProcess(3);
}

// Holds the child once `copies` copies are held at their starts and `settled` items are carried
// out, whichever comes last; the copies held before wait for the kill. Both are counted on the
// thread that copies, worker or helper: the worker may be the one held in a copy while a helper
// carries out an item before it, so its own steps cannot be what is waited for.
class StartsHeld {
public:
    StartsHeld(int copies, int settled, std::function<void()> beforeHold)
        : m_copies(copies), m_settled(settled), m_beforeHold(std::move(beforeHold)) {}
    void CopyHeld() { Count(m_heldCopies); }
    void ItemSettled() { Count(m_settledItems); }

private:
    void Count(std::atomic<int>& counter) {
        ++counter;
        if (m_heldCopies.load() >= m_copies && m_settledItems.load() >= m_settled &&
            !m_told.exchange(true)) {
            m_beforeHold();
            Hold();
        }
    }

    const int m_copies;
    const int m_settled;
    const std::function<void()> m_beforeHold;
    std::atomic<int> m_heldCopies{0};
    std::atomic<int> m_settledItems{0};
    std::atomic<bool> m_told{false};
};

// The run's reporter in the child: holds the worker in the first chunk of a copy when asked,
// or every copy of a file from `firstHeld` on at its start, counting those before it carried
// out (reported once the journal has recorded them), or stops the run at a count.
class ChildReporter : public TransferReporter {
public:
    ChildReporter(bool holdInCopy, StartsHeld* starts, int firstHeld, std::string flushedInCopy,
                  uint32_t atCount, bool stopThere)
        : m_holdInCopy(holdInCopy), m_starts(starts), m_firstHeld(firstHeld),
          m_flushedInCopy(std::move(flushedInCopy)), m_atCount(atCount), m_stopThere(stopThere) {}
    void CopyFailed(const QueuedItem&) override {}
    void DiskSpaceShort(const QueuedItem&) override {}
    void CarriedOut(const QueuedItem& item) override {
        if (m_starts != nullptr && Index(item) < m_firstHeld) {
            m_starts->ItemSettled();
        }
    }
    void CopyProgressed(const QueuedItem& item) override {
        const int32_t transferred = item.Transferred();
        if (m_atCount != 0 && !m_reached && static_cast<uint32_t>(transferred) + 1 >= m_atCount) {
            m_reached = true;
            if (!m_stopThere) {
                WriteFileBytes(kHeldFile, std::to_string(transferred));
                Hold();
            }
            stop();
        }
        if (m_starts != nullptr && transferred == 0 && Index(item) >= m_firstHeld) {
            m_starts->CopyHeld();
            Sleep(2 * kPatientMs); // held until the kill
        }
        if (!m_flushedInCopy.empty() && transferred > 0 && transferred < item.Size()) {
            // The count the run wrote before this call reaches the disk with the file's flush.
            const auto [volume, path] = Pairs(m_flushedInCopy).front();
            EXPECT_TRUE(WaitUntil([&] { return !UnflushedOn(volume, path); })) << path;
            m_flushedInCopy.clear();
        }
        if (!m_holdInCopy || transferred <= 0 || transferred >= item.Size()) {
            return;
        }
        settle(); // the count, written once the journal's thread takes it
        WriteFileBytes(kHeldFile, std::to_string(transferred));
        Hold();
    }

private:
    // i of the name FileName(i) gives.
    static int Index(const QueuedItem& item) { return atoi(item.Name() + 1); }

    bool m_holdInCopy;
    StartsHeld* m_starts;
    int m_firstHeld;
    std::string m_flushedInCopy; // worker only
    uint32_t m_atCount;
    bool m_stopThere;
    bool m_reached = false;

public:
    std::function<void()> stop;   // set once the window is there, before the run
    std::function<void()> settle; // the same
};

void WaitForMarks(CTransferDlg* dialog) {
    if (!WaitUntil([&] { return StateJournalProbe::MarksDone(dialog->m_journal); })) {
        ADD_FAILURE() << "the settled items were never marked";
        ExitProcess(3);
    }
}

struct WindowSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindMainWindow(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && WindowText(window) == "青亀") {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

std::vector<int> DeletedRows(uint64_t seed, int count, int presses) {
    std::vector<int> rows;
    uint64_t state = seed;
    for (int p = 0; p < presses && count > 0; ++p, --count) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        rows.push_back(static_cast<int>((state >> 33) % static_cast<uint64_t>(count)));
    }
    return rows;
}

// FileName(12) gives f12.dat. ChildReporter::Index reads the number from behind the first letter,
// so both must change together.
std::string FileName(int i) {
    std::string name = std::to_string(i);
    name.insert(name.begin(), 'f');
    return name + ".dat";
}

KilledProgram::~KilledProgram() {
    Kill();
}

bool KilledProgram::StartAndWaitHeld(const std::string& folder, const ChildOrder& order) {
    const std::string readyName = "aogame-kill-ready-" + std::to_string(GetCurrentProcessId());
    const EventHandle ready(CreateEventA(nullptr, TRUE, FALSE, readyName.c_str()));
    char program[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, program, sizeof program);
    std::string commandLine =
        std::string("\"") + program + "\" --gtest_filter=KilledProgramChild.CarriesOutItsOrder";
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    SetEnvironmentVariableA(kOrderVariable, Encode(order).c_str());
    SetEnvironmentVariableA(kReadyVariable, readyName.c_str());
    char temp[MAX_PATH] = "";
    char output[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    if (GetTempFileNameA(temp, "kid", 0, output) == 0) {
        ADD_FAILURE() << "no file for the child's output: " << GetLastError();
        return false;
    }
    m_output = output;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const FileHandle printed(
        CreateFileA(output, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = printed.Get();
    startup.hStdError = printed.Get();
    PROCESS_INFORMATION process{};
    const BOOL started =
        printed.Valid() && CreateProcessA(program, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          folder.c_str(), &startup, &process);
    SetEnvironmentVariableA(kOrderVariable, nullptr);
    SetEnvironmentVariableA(kReadyVariable, nullptr);
    if (!started) {
        ADD_FAILURE() << "the child did not start: " << GetLastError();
        return false;
    }
    CloseHandle(process.hThread);
    m_process.Reset(process.hProcess);
    m_processId = process.dwProcessId;
    const HANDLE either[] = {ready.Get(), m_process.Get()};
    if (WaitForMultipleObjects(2, either, FALSE, kPatientMs) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the child ended or was not held in time";
        return false;
    }
    const std::string held = ReadFileBytes(folder + "\\" + kHeldFile);
    m_heldCount = held.empty() ? -1 : std::stoi(held);
    return true;
}

HWND KilledProgram::MainWindow() const {
    WindowSearch search{m_processId, nullptr};
    EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void KilledProgram::Kill() {
    if (!m_process.Valid()) {
        return;
    }
    TerminateProcess(m_process.Get(), 9);
    EXPECT_EQ(WaitForSingleObject(m_process.Get(), kPatientMs), WAIT_OBJECT_0);
    m_process.Reset();
    ShowOutput();
}

void KilledProgram::ShowOutput() {
    if (m_output.empty()) {
        return;
    }
    const std::string printed = ReadFileBytes(m_output);
    std::fwrite(printed.data(), 1, printed.size(), stdout);
    std::fflush(stdout);
    DeleteFileA(m_output.c_str());
    m_output.clear();
}

bool IsChild() {
    return !Variable(kOrderVariable).empty();
}

void RunChildOrder() {
    const ChildOrder order = Decode(Variable(kOrderVariable));
    g_cutAtHold = order.cutAtHold;
    std::atomic<int> reached{0};
    std::unique_ptr<ScopedTestHook> hook;
    CTransferDlg* dialog = nullptr;
    if (order.steps == Steps::kLongDrop) {
        // The file follows the drop by itself (the journal's thread appends at least once a
        // second): the child waits for it, then is held with the drop still going on.
        hook = std::make_unique<ScopedTestHook>(test_hooks::Place::kScanStep, [&] {
            if (++reached == order.nth) {
                const int taken = dialog->m_items.Count();
                EXPECT_TRUE(WaitUntil(
                    [&] { return StateJournalProbe::Records(dialog->m_journal) >= taken; }));
                WriteFileBytes(kHeldFile,
                               std::to_string(StateJournalProbe::Records(dialog->m_journal)));
                Hold();
            }
            return false;
        });
    } else if (order.steps == Steps::kDropRunAndStop) {
        // Stop pressed as the window's user would, and taken before the worker goes on.
        hook = std::make_unique<ScopedTestHook>(order.place, [&] {
            if (++reached == order.nth) {
                PostMessageA(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_EXECUTE, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog->m_hWnd, IDC_EXECUTE)));
                EXPECT_TRUE(WaitUntil([&] { return !dialog->m_run.IsRunning(); }));
            }
            return false;
        });
    } else if (order.hold == HoldAt::kPlace) {
        hook = std::make_unique<ScopedTestHook>(order.place, [&] {
            if (++reached == order.nth) {
                // An item settled is marked finished once its work is on the disk, about a
                // second later: the instant is once the items settled by then are marked.
                if (order.place == test_hooks::Place::kItemSettled ||
                    order.place == test_hooks::Place::kMoveDeleting) {
                    WaitForMarks(dialog);
                }
                Hold();
            }
            return false;
        });
    }
    std::unique_ptr<StartsHeld> starts;
    if (order.hold == HoldAt::kCopiesAtStart) {
        starts = std::make_unique<StartsHeld>(order.count - order.nth, order.nth,
                                              [&] { WaitForMarks(dialog); });
    }
    if (order.hold == HoldAt::kAtCount && order.stopThere) {
        hook = std::make_unique<ScopedTestHook>(test_hooks::Place::kItemSettled, [&] {
            Hold();
            return false;
        });
    }
    ChildReporter reporter(order.hold == HoldAt::kInCopy, starts.get(), order.nth,
                           order.flushedInCopy, order.atCount, order.stopThere);
    DialogThread thread([&] {
        dialog = new CTransferDlg(nullptr, &reporter);
        return dialog;
    });
    const HWND window = thread.Window();
    reporter.settle = [&] {
        if (!WaitUntil([&] { return StateJournalProbe::AllWritten(dialog->m_journal); })) {
            ADD_FAILURE() << "the journal never wrote what it was handed";
            ExitProcess(3);
        }
    };
    reporter.stop = [&] {
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_EXECUTE, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, IDC_EXECUTE)));
        if (!WaitUntil([&] { return !dialog->m_run.IsRunning(); })) {
            ADD_FAILURE() << "the run did not stop";
            ExitProcess(3);
        }
    };
    SendMessageA(GetDlgItem(window, IDC_DESTINATION), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(order.destination.c_str()));
    SendMessageA(GetDlgItem(window, IDC_COPY), BM_SETCHECK,
                 order.mode == kModeCopy ? BST_CHECKED : BST_UNCHECKED, 0);
    std::vector<std::string> paths;
    for (int i = 0; i < order.count; ++i) {
        paths.push_back(order.files + "\\" + FileName(i));
    }
    if (order.steps == Steps::kLongDrop || order.steps == Steps::kDropShown) {
        paths = {order.files + "\\tree"};
    }
    PostDrop(window, paths);
    thread.Sync();
    if (order.steps != Steps::kLongDrop) {
        // The drop looks at its messages between paths, so the sync above may come in the
        // middle of it: the steps that follow a drop wait for its end.
        if (!WaitUntil([&] { return dialog->m_items.Count() == order.count; })) {
            ADD_FAILURE() << "the drop did not end";
            ExitProcess(3);
        }
    }
    if (order.steps == Steps::kDrop || order.steps == Steps::kDropAndDelete ||
        order.steps == Steps::kDropAndDeletes || order.steps == Steps::kDropDeleteAndClose) {
        // "Right after a drop" is once its items are in the file, which follows the drop soon
        // after its end (a run that starts sooner appends them itself).
        if (!WaitUntil(
                [&] { return StateJournalProbe::Records(dialog->m_journal) == order.count; })) {
            ADD_FAILURE() << "the drop's items never reached init.dat";
            ExitProcess(3);
        }
    }
    thread.Sync();
    const HWND list = GetDlgItem(window, IDC_QUEUE_LIST);
    switch (order.steps) {
    case Steps::kDrop:
    case Steps::kLongDrop:
        break;
    case Steps::kDropShown:
        Sleep(static_cast<DWORD>(order.nth));
        break;
    case Steps::kDropAndDelete:
        ListView_SetSelectionMark(list, 1);
        SendMessageA(list, WM_KEYDOWN, VK_DELETE, 0);
        break;
    case Steps::kDropAndDeletes:
        for (int row : DeletedRows(order.seed, order.count, order.nth)) {
            ListView_SetSelectionMark(list, row);
            SendMessageA(list, WM_KEYDOWN, VK_DELETE, 0);
        }
        break;
    case Steps::kDropDeleteAndClose:
        ListView_SetSelectionMark(list, 1);
        SendMessageA(list, WM_KEYDOWN, VK_DELETE, 0);
        PostClose(window);
        break;
    case Steps::kDropAndRun:
    case Steps::kDropRunAndStop:
        thread.RunOnThread([&] { TransferRunProbe::SetHelpers(dialog->m_run, order.helpers); });
        ClickButton(window, IDC_EXECUTE);
        break;
    case Steps::kDropRunAndClose:
        ClickButton(window, IDC_EXECUTE);
        if (!PressOk(FindMessageBox(ui_testing::kEndCaption))) {
            ADD_FAILURE() << "the run did not end";
            ExitProcess(3);
        }
        thread.Sync();
        PostClose(window);
        break;
    case Steps::kDropAndClose:
        PostClose(window);
        break;
    }
    // The save may wait for the worker handling messages, past the sync below: "after the
    // close" is once the window has ended.
    const bool closes =
        order.steps == Steps::kDropAndClose || order.steps == Steps::kDropRunAndClose;
    if (closes && order.hold == HoldAt::kAfterSteps && !thread.WaitForEnd()) {
        ADD_FAILURE() << "the window did not close";
        ExitProcess(3);
    }
    if (order.steps == Steps::kDropRunAndStop &&
        !WaitUntil([&] { return reached.load() >= order.nth && !dialog->m_run.WorkerActive(); })) {
        ADD_FAILURE() << "the stopped run did not end";
        ExitProcess(3);
    }
    thread.Sync();
    if (order.hold == HoldAt::kAfterSteps) {
        Hold();
    }
    // Held on another thread: the parent ends this process there.
    Sleep(2 * kPatientMs);
    ADD_FAILURE() << "the child was never held";
    ExitProcess(3);
}

} // namespace crash_testing
