// The real main window on its own thread, in a fresh current folder (it keeps init.dat
// there), with the few steps the window tests repeat.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/win_app.h"
#include "res/resource.h"
#include "tests/support/copy_gate.h"
#include "tests/support/item_builder.h"
#include "tests/support/window_test.h"
#include "ui/message_box_reporter.h"
#include "ui/transfer_dlg.h"

namespace ui_testing {

inline constexpr char kEndCaption[] = "糸冬　了";
inline constexpr char kEndText[] = "　　　　　　　 ∧　∧\n終わったぞ＞(゜Д゜)y-~~";

// The program's boxes, with one copy held half-way by a gate.
class GatedBoxes : public MessageBoxReporter {
public:
    explicit GatedBoxes(testing_support::CopyGate& gate) : m_gate(gate) {}
    void CopyProgressed(const QueuedItem& item) override { m_gate.Pass(item.Record()); }

private:
    testing_support::CopyGate& m_gate;
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens (or reopens after Close) the main window in the test's current folder.
    // holdTicks: the window's one-second refresh never runs (its ticks are dropped), so what
    // set-up left stays to be seen however slowly the test goes on.
    void Open(bool holdTicks = false);
    // Opens the window where another program holds init.dat: expects the box that says so,
    // presses OK and returns the window, null (and a failure) when either did not come.
    HWND OpenWhereStateIsHeld();
    // Closes through the close box's path and waits for the window to end.
    void CloseAndWait();

    HWND Window() const { return m_thread->Window(); }
    HWND Control(int id) const { return GetDlgItem(Window(), id); }
    HWND List() const { return Control(IDC_QUEUE_LIST); }
    std::string ButtonText() const { return testing_support::ControlText(Window(), IDC_EXECUTE); }
    // Read on the window's thread: one sent message instead of one per cell.
    std::vector<std::vector<std::string>> Rows() const {
        std::vector<std::vector<std::string>> rows;
        m_thread->RunOnThread([&] { rows = testing_support::ListRows(List()); });
        return rows;
    }

    // Types into the destination box as the user would (the field follows at the next
    // data exchange).
    void SetDestination(const std::string& text);
    void SetCopy(bool copy);
    // Adds queue entries and their rows on the window's thread, as intake and the load do.
    void AddItems(const std::vector<TransferItem>& items);
    // Clicks a button on the window's thread and returns the Execute button's text right
    // after the handler, before any later message is handled.
    std::string ClickNow(int id);
    // Runs the one-second refresh now (posted, so a box it opens cannot block the test).
    void Tick();
    void RunOnThread(const std::function<void()>& fn) { m_thread->RunOnThread(fn); }
    void Sync() { m_thread->Sync(); }
    DWORD WindowThread() const { return GetWindowThreadProcessId(Window(), nullptr); }

    // Waits for the end message of a run, checks its text and owner, and presses OK.
    void ExpectEndMessage();

    std::string m_savedFolder;
    testing_support::TempFolder m_folder; // the current folder
    testing_support::TempFolder m_files;  // sources and destinations
    // Where the next Open's window sends the engine's errors; its own boxes when null.
    TransferReporter* m_reporter = nullptr;
    std::unique_ptr<testing_support::DialogThread> m_thread;
    CTransferDlg* m_dialog = nullptr;
    HHOOK m_tickHook = nullptr;
};

} // namespace ui_testing
