// A close that arrives in the middle of a drop (or of nested drops) waits for the drops to
// end, then saves every item they took in, in order, and only then ends the window.
#include <atomic>
#include <cstring>
#include <optional>

#include "state/state_file.h"
#include "tests/support/state_records.h"
#include "tests/support/folder_walk.h"
#include "tests/ui/main_window_fixture.h"

using namespace testing_support;
using namespace ui_testing;

namespace {

constexpr UINT kProbeMessage = WM_APP + 41;

// A window of the main window's thread whose message runs the test's step. Posted on that
// thread right after a drop (PostWithDrop), it waits in the queue as the drop's scan begins,
// and until it has run every step of a scan or of a drop's paths looks at the messages, so
// the step runs inside the scan however the pacing and the machine's speed fall; the step
// posts it again to run inside a drop that it starts itself.
class ScanProbe {
public:
    void Create(DialogThread& thread, std::function<void()> step) {
        m_step = std::move(step);
        m_thread = &thread;
        thread.RunOnThread([this] {
            m_window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                       nullptr, nullptr);
            SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            m_original = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
                m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ScanProbe::Proc)));
        });
        m_scanLooks.emplace(test_hooks::Place::kScanStep, [this] { return m_pending.load(); });
        m_dropLooks.emplace(test_hooks::Place::kDropStep, [this] { return m_pending.load(); });
    }
    // On the main window's thread (inside the step).
    void Post() {
        m_pending = true;
        PostMessageA(m_window, kProbeMessage, 0, 0);
    }
    // The drop and then the probe, posted by the main window's thread itself, so that its
    // scan cannot begin, let alone end, before the probe is in the queue.
    void PostWithDrop(HWND window, const std::vector<std::string>& paths) {
        m_thread->RunOnThread([&] {
            PostDrop(window, paths);
            Post();
        });
    }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* probe = reinterpret_cast<ScanProbe*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (message == kProbeMessage) {
            probe->m_pending = false;
            probe->m_step();
            return 0;
        }
        return CallWindowProcA(probe->m_original, window, message, wParam, lParam);
    }

    std::function<void()> m_step;
    DialogThread* m_thread = nullptr;
    HWND m_window = nullptr;
    WNDPROC m_original = nullptr;
    std::atomic<bool> m_pending{false};
    std::optional<ScopedTestHook> m_scanLooks;
    std::optional<ScopedTestHook> m_dropLooks;
};

struct SavedFile {
    StateHeader header{};
    std::vector<std::string> sources;
};

SavedFile ReadSaved(const std::string& path) {
    const StateRecords records = ReadStateRecords(path);
    SavedFile saved;
    saved.header = records.header;
    for (const TransferItem& item : records.items) {
        saved.sources.push_back(item.source);
    }
    return saved;
}

std::vector<std::string> SourcesOf(const std::vector<WalkEntry>& entries) {
    std::vector<std::string> sources;
    for (const WalkEntry& entry : entries) {
        sources.push_back(entry.source);
    }
    return sources;
}

class CloseDuringDropTest : public MainWindowTest {
protected:
    // The probe's window lives on the main window's thread: it goes with the thread, before
    // the probe does.
    void TearDown() override { MainWindowTest::TearDown(); }

    // Files of one byte, so that every one of them is unfinished and saved.
    std::vector<std::string> MakeFolder(const std::string& folder, int subFolders, int files) {
        for (int sub = 0; sub < subFolders; ++sub) {
            for (int file = 0; file < files; ++file) {
                WriteFileOfSize(folder + "\\d" + std::to_string(sub) + "\\f" +
                                    std::to_string(file) + ".txt",
                                1);
            }
        }
        const size_t slash = folder.rfind('\\');
        return SourcesOf(ExpectedWalk(folder, folder.substr(slash + 1)));
    }

    // What every way of closing comes to (the dialog posts it for the close box and
    // WM_CLOSE), sent so that it certainly arrives inside the scan.
    void SendClose() { SendMessageA(Window(), WM_COMMAND, IDCANCEL, 0); }
    // The other ways, posted: they arrive at a later look of the scan, or after it.
    void PostOtherCloses() {
        PostMessageA(Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
        PostClose(Window());
    }
    // Delete on row 0, as the key would come through the list view.
    void SendDelete() {
        ListView_SetSelectionMark(List(), 0);
        SendMessageA(List(), WM_KEYDOWN, VK_DELETE, 0);
    }
    // On the window's thread. The close's save first closes the file the journal holds (which
    // others may read, so its bytes tell nothing).
    bool NothingSavedYet() { return m_dialog->m_journal.File().IsOpen(); }

    ScanProbe m_probe;
};

} // namespace

TEST_F(CloseDuringDropTest, CloseInTheScanSavesEveryItemOfTheDropAndEndsAfterIt) {
    const std::vector<std::string> dropped = MakeFolder(m_files / "big", 3, 100);
    Open();
    const std::string dest = m_files / "dest";
    SetDestination(dest);
    const std::string earlier = m_files / "earlier.txt";
    AddItems({MakeItem(earlier, "earlier.txt", dest, 10, 0, kModeCopy)});
    int rowsAtClose = -1;
    bool openAfterClose = false;
    int rowsAfterDelete = -1;
    m_probe.Create(*m_thread, [&] {
        rowsAtClose = m_dialog->m_items.Count();
        SendClose();
        SendClose(); // a second close changes nothing
        PostOtherCloses();
        openAfterClose = IsWindowVisible(Window()) && NothingSavedYet();
        SendDelete(); // the queue stays as it was when the user closed
        rowsAfterDelete = m_dialog->m_items.Count();
    });

    m_probe.PostWithDrop(Window(), {m_files / "big"});
    ASSERT_TRUE(m_thread->WaitForEnd(60000)) << "the window did not close after the drop";

    ASSERT_GE(rowsAtClose, 1);
    ASSERT_LT(rowsAtClose, static_cast<int>(1 + dropped.size())) << "the close came after the scan";
    EXPECT_TRUE(openAfterClose) << "the close must wait for the drop";
    EXPECT_EQ(rowsAfterDelete, rowsAtClose);
    std::vector<std::string> expected = {earlier};
    expected.insert(expected.end(), dropped.begin(), dropped.end());
    const SavedFile saved = ReadSaved(m_folder / "init.dat");
    EXPECT_EQ(saved.header.count, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(saved.sources, expected);
    EXPECT_STREQ(saved.header.destination, dest.c_str());
}

TEST_F(CloseDuringDropTest, CloseInANestedDropWaitsForTheOutermostDrop) {
    const std::vector<std::string> outer = MakeFolder(m_files / "outer", 2, 100);
    const std::vector<std::string> nested = MakeFolder(m_files / "nested", 2, 20);
    Open();
    SetDestination(m_files / "dest");
    int rowsAtNested = -1;
    bool inNested = false;
    bool closedInNested = false;
    bool openAfterNested = false;
    m_probe.Create(*m_thread, [&] {
        if (!inNested) {
            // Inside the outer scan: a second drop, whose own scan runs the next step.
            rowsAtNested = m_dialog->m_items.Count();
            inNested = true;
            m_probe.Post();
            SendMessageA(Window(), WM_DROPFILES,
                         reinterpret_cast<WPARAM>(MakeDrop({m_files / "nested"})), 0);
            inNested = false;
            openAfterNested = IsWindowVisible(Window()) && NothingSavedYet();
            return;
        }
        closedInNested = true;
        SendClose();
        PostOtherCloses();
    });

    m_probe.PostWithDrop(Window(), {m_files / "outer"});
    ASSERT_TRUE(m_thread->WaitForEnd(60000)) << "the window did not close after the drops";

    ASSERT_TRUE(closedInNested);
    ASSERT_GE(rowsAtNested, 0);
    ASSERT_LT(rowsAtNested, static_cast<int>(outer.size()))
        << "the nested drop came after the scan";
    EXPECT_TRUE(openAfterNested) << "the close must wait for the outer drop too";
    std::vector<std::string> expected(outer.begin(), outer.begin() + rowsAtNested);
    expected.insert(expected.end(), nested.begin(), nested.end());
    expected.insert(expected.end(), outer.begin() + rowsAtNested, outer.end());
    const SavedFile saved = ReadSaved(m_folder / "init.dat");
    EXPECT_EQ(saved.header.count, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(saved.sources, expected);
}

// While a run goes on, a close in the middle of a drop is refused, and not kept for later.
TEST_F(CloseDuringDropTest, CloseInTheScanWhileARunGoesOnIsRefused) {
    const std::vector<std::string> dropped = MakeFolder(m_files / "big", 2, 100);
    WriteFileOfSize(m_files / "late.txt", 1);
    Open();
    const std::string dest = m_files / "dest";
    SetDestination(dest);
    // The run stays on this item while its copy error box is up: the source is missing.
    AddItems({MakeItem(m_files / "missing.txt", "missing.txt", dest, 10, 0, kModeCopy)});
    EXPECT_EQ(ClickNow(IDC_EXECUTE), "中止");
    const HWND copyError = FindMessageBox("コピーエラー");
    ASSERT_NE(copyError, nullptr);
    int rowsAtClose = -1;
    m_probe.Create(*m_thread, [&] {
        rowsAtClose = m_dialog->m_items.Count();
        SendClose();
        PostOtherCloses();
    });

    m_probe.PostWithDrop(Window(), {m_files / "big"});
    const int all = static_cast<int>(1 + dropped.size());
    ASSERT_TRUE(WaitUntil([&] { return ListRowCount(List()) == all; }, 60000));
    Sync();
    ASSERT_GE(rowsAtClose, 1);
    ASSERT_LT(rowsAtClose, all) << "the close came after the scan";
    EXPECT_FALSE(m_thread->WaitForEnd(0)) << "a close during a run must be refused";
    EXPECT_TRUE(NothingSavedYet());

    EXPECT_TRUE(PressOk(copyError));
    Tick();
    ExpectEndMessage();
    // The refused close is not waiting for the next drop's end either.
    PostDrop(Window(), {m_files / "late.txt"});
    ASSERT_TRUE(WaitUntil([&] { return ListRowCount(List()) == all + 1; }));
    Sync();
    EXPECT_FALSE(m_thread->WaitForEnd(0));
    EXPECT_TRUE(NothingSavedYet());
    CloseAndWait();
    EXPECT_EQ(ReadSaved(m_folder / "init.dat").header.count, all + 1);
}

// A drop that a file error ends: the standard box first, then the waiting close saves what
// the drop took in before the error.
TEST_F(CloseDuringDropTest, CloseWaitingForADropThatAFileErrorEndsSavesAfterTheBox) {
    const std::vector<std::string> dropped = MakeFolder(m_files / "big", 2, 50);
    WriteFileOfSize(m_files / "held.txt", 1);
    WriteFileOfSize(m_files / "after.txt", 1);
    const HANDLE held = CreateFileA((m_files / "held.txt").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Open();
    SetDestination(m_files / "dest");
    int rowsAtClose = -1;
    m_probe.Create(*m_thread, [&] {
        rowsAtClose = m_dialog->m_items.Count();
        SendClose();
    });

    m_probe.PostWithDrop(Window(), {m_files / "big", m_files / "held.txt", m_files / "after.txt"});
    const HWND box = FindMessageBox(AfxGetAppName());
    CloseHandle(held); // the drop has come to it
    ASSERT_NE(box, nullptr) << "no file-error box";
    EXPECT_NE(MessageBoxText(box).find("held.txt"), std::string::npos) << MessageBoxText(box);
    EXPECT_TRUE(NothingSavedYet()) << "the box comes before the save";
    EXPECT_TRUE(PressOk(box));
    ASSERT_TRUE(m_thread->WaitForEnd(60000)) << "the waiting close did not run";

    ASSERT_LT(rowsAtClose, static_cast<int>(dropped.size())) << "the close came after the scan";
    EXPECT_EQ(ReadSaved(m_folder / "init.dat").sources, dropped);
}

TEST_F(CloseDuringDropTest, CloseInADropOfManyFilesSavesEveryOneAndEndsAfterIt) {
    std::vector<std::string> dropped;
    for (int i = 0; i < 300; ++i) {
        dropped.push_back(m_files / ("many\\f" + std::to_string(i) + ".txt"));
        WriteFileOfSize(dropped.back(), 1);
    }
    Open();
    const std::string dest = m_files / "dest";
    SetDestination(dest);
    int rowsAtClose = -1;
    bool openAfterClose = false;
    m_probe.Create(*m_thread, [&] {
        rowsAtClose = m_dialog->m_items.Count();
        SendClose();
        openAfterClose = IsWindowVisible(Window()) && NothingSavedYet();
    });

    m_probe.PostWithDrop(Window(), dropped);
    ASSERT_TRUE(m_thread->WaitForEnd(60000)) << "the window did not close after the drop";

    ASSERT_GE(rowsAtClose, 1);
    ASSERT_LT(rowsAtClose, static_cast<int>(dropped.size())) << "the close came after the drop";
    EXPECT_TRUE(openAfterClose) << "the close must wait for the drop";
    const SavedFile saved = ReadSaved(m_folder / "init.dat");
    EXPECT_EQ(saved.sources, dropped);
}
