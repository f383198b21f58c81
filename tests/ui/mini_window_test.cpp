// The mini window: shrink, drops on it, and every way back to the main window.
#include "tests/ui/main_window_fixture.h"

using namespace testing_support;
using namespace ui_testing;

namespace {

constexpr char kMiniCaption[] = "（,, ´∀｀）";

class MiniWindowTest : public MainWindowTest {
protected:
    // Presses "縮小" and waits for the mini window.
    HWND Shrink() {
        ClickButton(Window(), IDC_SHRINK);
        HWND mini = nullptr;
        WaitUntil([&] {
            mini = FindMessageBox(kMiniCaption, 0);
            return mini != nullptr;
        });
        return mini;
    }
    void ExpectMainBack(HWND mini) {
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(mini); })) << "the mini window stayed";
        Sync();
        EXPECT_TRUE(IsWindowVisible(Window()));
        EXPECT_TRUE(IsWindowEnabled(Window()));
        EXPECT_FALSE(m_thread->Ended()) << "the program ended";
    }
};

struct WayBack {
    const char* name;
    void (*send)(HWND mini);
};

const WayBack kWaysBack[] = {
    {"button", [](HWND mini) { ClickButton(mini, IDOK); }},
    {"Escape", [](HWND mini) { PostMessageA(GetDlgItem(mini, IDOK), WM_KEYDOWN, VK_ESCAPE, 0); }},
    {"close box", [](HWND mini) { PostMessageA(mini, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    {"Alt+F4",
     [](HWND mini) { PostMessageA(GetDlgItem(mini, IDOK), WM_SYSKEYDOWN, VK_F4, (1 << 29) | 1); }},
};

} // namespace

TEST_F(MiniWindowTest, ShrinkHidesTheMainWindowBehindAnOwnedMiniWindow) {
    Open();
    const HWND mini = Shrink();
    ASSERT_NE(mini, nullptr);
    EXPECT_FALSE(IsWindowVisible(Window())) << "the main window's style bit stays set";
    EXPECT_FALSE(IsWindowEnabled(Window()));
    EXPECT_EQ(GetWindow(mini, GW_OWNER), Window());
    EXPECT_TRUE(GetWindowLongA(mini, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    // Centred in the work area, not over the hidden main window.
    RECT self;
    GetWindowRect(mini, &self);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(Window(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcWork;
    EXPECT_NEAR((self.left + self.right) / 2, (area.left + area.right) / 2, 1);
    EXPECT_NEAR((self.top + self.bottom) / 2, (area.top + area.bottom) / 2, 1);
    // The main window keeps running: its timer takes the box into the field.
    SetDestination("Q:\\隠れて");
    EXPECT_TRUE(WaitUntil([&] { return std::string(m_dialog->m_destination) == "Q:\\隠れて"; }));
    ClickButton(mini, IDOK);
    ExpectMainBack(mini);
}

TEST_F(MiniWindowTest, EveryWayOfClosingTheMiniWindowBringsTheMainWindowBack) {
    Open();
    for (const WayBack& way : kWaysBack) {
        SCOPED_TRACE(way.name);
        const HWND mini = Shrink();
        ASSERT_NE(mini, nullptr);
        way.send(mini);
        ExpectMainBack(mini);
    }
}

TEST_F(MiniWindowTest, DropOnTheMiniWindowAddsRowsToTheMainWindow) {
    WriteFileOfSize(m_files / "src\\写真\\a.jpg", 2000);
    WriteFileOfSize(m_files / "src\\one.txt", 100);
    Open();
    const std::string dest = m_files / "dest";
    SetDestination(dest);
    const HWND mini = Shrink();
    ASSERT_NE(mini, nullptr);
    PostDrop(mini, {m_files / "src\\写真", m_files / "src\\one.txt"});
    ASSERT_TRUE(WaitUntil([&] { return ListRowCount(List()) == 2; })) << ListRowCount(List());
    ClickButton(mini, IDOK);
    ExpectMainBack(mini);
    const auto rows = Rows();
    using Row = std::vector<std::string>;
    EXPECT_EQ(rows[0], (Row{"写真\\a.jpg", "2000", "0", "0", dest, "mv"}));
    EXPECT_EQ(rows[1], (Row{"one.txt", "100", "0", "0", dest, "mv"}));
}

// The empty-destination message of a drop on the mini window belongs to the hidden main window.
TEST_F(MiniWindowTest, EmptyDestinationMessageIsOwnedByTheMainWindow) {
    WriteFileOfSize(m_files / "src\\one.txt", 100);
    Open();
    const HWND mini = Shrink();
    ASSERT_NE(mini, nullptr);
    PostDrop(mini, {m_files / "src\\one.txt"});
    const HWND box = FindMessageBox("転送先を先に入力汁！");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetWindow(box, GW_OWNER), Window());
    EXPECT_TRUE(PressOk(box));
    EXPECT_TRUE(IsWindow(mini));
    ClickButton(mini, IDOK);
    ExpectMainBack(mini);
    EXPECT_EQ(ListRowCount(List()), 0);
}

// Runs and the refresh go on behind the mini window: the end of a run is still announced.
TEST_F(MiniWindowTest, EndOfARunIsAnnouncedWhileShrunk) {
    Open();
    RunOnThread([&] { KillTimer(m_dialog->GetSafeHwnd(), 1); }); // ticks by hand
    ClickNow(IDC_EXECUTE);
    ASSERT_TRUE(WaitUntil([&] { return !m_dialog->m_run.WorkerActive(); }));
    const HWND mini = Shrink();
    ASSERT_NE(mini, nullptr);
    PostMessageA(Window(), WM_TIMER, 1, 0);
    ExpectEndMessage();
    EXPECT_TRUE(IsWindow(mini));
    EXPECT_FALSE(IsWindowVisible(Window()));
    ClickButton(mini, IDOK);
    ExpectMainBack(mini);
}
