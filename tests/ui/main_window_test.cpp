// The main window: set-up, key filter, Delete, system menu and About box, icon, browser.
#include <cstring>
#include <mutex>

#include <shlobj.h>

#include "tests/ui/main_window_fixture.h"
#include "version.h"

using namespace testing_support;
using namespace ui_testing;

namespace {

struct ColumnSpec {
    std::string header;
    int format;
    int width;
};

const ColumnSpec kColumns[] = {
    {"ファイル名", LVCFMT_LEFT, 100}, {"サイズ", LVCFMT_LEFT, 50},  {"転送サイズ", LVCFMT_LEFT, 50},
    {"％", LVCFMT_RIGHT, 30},         {"転送先", LVCFMT_LEFT, 100}, {"タイプ", LVCFMT_LEFT, 60},
};

std::string MenuText(HMENU menu, int position) {
    char text[256] = "";
    GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
    return text;
}

HWND FocusOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}

// The dialog-class window owned by `owner`, other than a message box we are not after.
HWND FindOwnedDialog(HWND owner, const std::string& caption, DWORD timeoutMs = kPatientMs) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            found = FindMessageBox(caption, 0);
            return found != nullptr && GetWindow(found, GW_OWNER) == owner;
        },
        timeoutMs);
    return found;
}

bool Centred(const RECT& inner, const RECT& outer) {
    const int dx = (inner.left + inner.right) - (outer.left + outer.right);
    const int dy = (inner.top + inner.bottom) - (outer.top + outer.bottom);
    return dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2;
}

} // namespace

TEST_F(MainWindowTest, SetUpPreparesColumnsMenuBarBoxAndFocus) {
    Open(true); // a refresh would set the bar from the (empty) list
    const HWND header = reinterpret_cast<HWND>(SendMessageA(List(), LVM_GETHEADER, 0, 0));
    ASSERT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 6);
    for (int i = 0; i < 6; ++i) {
        char text[64] = "";
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
        column.pszText = text;
        column.cchTextMax = sizeof text;
        ASSERT_TRUE(SendMessageA(List(), LVM_GETCOLUMNA, i, reinterpret_cast<LPARAM>(&column)));
        EXPECT_EQ(std::string(text), kColumns[i].header) << i;
        EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, kColumns[i].format) << i;
        EXPECT_EQ(column.cx, kColumns[i].width) << i;
    }
    EXPECT_TRUE(GetWindowLongA(List(), GWL_STYLE) & LVS_REPORT);

    const HMENU menu = GetSystemMenu(Window(), FALSE);
    const int items = GetMenuItemCount(menu);
    ASSERT_GE(items, 2);
    EXPECT_TRUE(GetMenuState(menu, items - 2, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(GetMenuItemID(menu, items - 1), static_cast<UINT>(IDM_ABOUTBOX));
    EXPECT_EQ(MenuText(menu, items - 1), "バージョン情報 Veltrano(&A)...");

    const HWND bar = Control(IDC_PROGRESS);
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, TRUE, 0), 0);
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), 1);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 0);

    EXPECT_EQ(SendMessageA(Control(IDC_DESTINATION), EM_GETLIMITTEXT, 0, 0), 1023);
    // The focus shows while the window is active; side-by-side tests may take activation.
    EXPECT_TRUE(WaitUntil([&] {
        SetForegroundWindow(Window());
        return FocusOf(Window()) == Control(IDC_DESTINATION);
    }));
    EXPECT_EQ(ButtonText(), "実行");
    EXPECT_EQ(m_dialog->m_run.CurrentIndex(), -1);
    EXPECT_FALSE(m_dialog->m_run.IsRunning());
    EXPECT_EQ(SendMessageA(Control(IDC_COPY), BM_GETCHECK, 0, 0), BST_UNCHECKED);

    const HICON icon = m_dialog->m_hIcon;
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(Window(), WM_GETICON, ICON_BIG, 0)), icon);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(Window(), WM_GETICON, ICON_SMALL, 0)), icon);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(Window(), WM_QUERYDRAGICON, 0, 0)), icon);

    // Opens centred in the work area, with no owner.
    EXPECT_EQ(GetWindow(Window(), GW_OWNER), nullptr);
    RECT self;
    GetWindowRect(Window(), &self);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(Window(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    EXPECT_TRUE(Centred(self, monitor.rcWork));
}

TEST_F(MainWindowTest, EnterAndEscapeDoNothing) {
    Open();
    SetDestination(m_files / "dest");
    for (const int id : {IDC_DESTINATION, IDC_QUEUE_LIST, IDC_EXECUTE, IDC_COPY}) {
        for (const WPARAM key : {VK_RETURN, VK_ESCAPE}) {
            PostMessageA(Control(id), WM_KEYDOWN, key, 0);
        }
    }
    PostMessageA(Window(), WM_KEYDOWN, VK_RETURN, 0);
    PostMessageA(Window(), WM_KEYDOWN, VK_ESCAPE, 0);
    Sync();
    EXPECT_FALSE(m_thread->Ended()) << "a key closed the window";
    EXPECT_EQ(ButtonText(), "実行") << "a key pressed Execute";
    EXPECT_EQ(m_dialog->m_run.WorkerActive(), false);
    // A run that started and ended at once would have left its end to be announced.
    EXPECT_EQ(m_dialog->m_run.CurrentIndex(), TransferRun::kNoRun) << "a key started a run";
    Tick();
    EXPECT_FALSE(BoxOnThread(WindowThread(), kEndCaption)) << "a key started a run";
}

TEST_F(MainWindowTest, DeleteRemovesOnlyTheSelectionMarkItem) {
    Open();
    const std::string dest = m_files / "dest";
    std::vector<TransferItem> items;
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) {
        items.push_back(MakeItem(m_files / name, name, dest, 10, 0, kModeCopy));
    }
    AddItems(items);

    // Never selected: Delete leaves everything.
    PostMessageA(List(), WM_KEYDOWN, VK_DELETE, 0);
    Sync();
    ASSERT_EQ(ListRowCount(List()), 5);

    // Rows 1 and 3 selected, the mark on 3.
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    SendMessageA(List(), LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
    SendMessageA(List(), LVM_SETITEMSTATE, 3, reinterpret_cast<LPARAM>(&state));
    SendMessageA(List(), LVM_SETSELECTIONMARK, 0, 3);
    PostMessageA(List(), WM_KEYDOWN, VK_DELETE, 0);
    Sync();

    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_EQ(m_dialog->m_items.Count(), 4);
    const char* const left[] = {"a.txt", "b.txt", "c.txt", "e.txt"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i][0], left[i]);
        EXPECT_STREQ(m_dialog->m_items.At(i)->Name(), left[i]);
    }
    // Another key on the list removes nothing.
    PostMessageA(List(), WM_KEYDOWN, VK_BACK, 0);
    Sync();
    EXPECT_EQ(m_dialog->m_items.Count(), 4);
}

TEST_F(MainWindowTest, AboutEntryOpensTheAboutBoxOverTheMainWindow) {
    Open();
    // The low four bits of the command are not looked at.
    for (const WPARAM command : {WPARAM{IDM_ABOUTBOX}, WPARAM{IDM_ABOUTBOX | 0x3}}) {
        PostMessageA(Window(), WM_SYSCOMMAND, command, 0);
        const HWND about = FindOwnedDialog(Window(), "バージョン情報 Veltrano");
        ASSERT_NE(about, nullptr) << "no About box for " << command;
        EXPECT_FALSE(IsWindowEnabled(Window()));
        RECT inner;
        RECT outer;
        GetWindowRect(about, &inner);
        GetWindowRect(Window(), &outer);
        EXPECT_TRUE(Centred(inner, outer));

        std::vector<std::string> texts;
        for (HWND child = GetWindow(about, GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            texts.push_back(WindowText(child));
        }
        ASSERT_EQ(texts.size(), 4u);
        EXPECT_EQ(texts[1], "青亀 Version " AOGAME_VERSION);
        EXPECT_FALSE(texts[2].empty()) << "the notice line";
        EXPECT_TRUE(PressOk(about));
        Sync();
        EXPECT_TRUE(IsWindowEnabled(Window()));
        EXPECT_TRUE(IsWindow(Window()));
    }
}

TEST_F(MainWindowTest, OtherSystemCommandsGoOnToDefaultProcessing) {
    Open();
    PostMessageA(Window(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(Window()) != FALSE; }));
    // Minimized, the window paints its icon and offers it for dragging.
    RedrawWindow(Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(Window(), WM_QUERYDRAGICON, 0, 0)),
              m_dialog->m_hIcon);
    PostMessageA(Window(), WM_SYSCOMMAND, SC_RESTORE, 0);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(Window()) == FALSE; }));
    Sync();
    EXPECT_FALSE(BoxOnThread(WindowThread(), "バージョン情報 Veltrano"));
}

namespace {

// The folders the dialog's thread asks the folder browser to select, by path.
std::mutex g_selectionLock;
std::vector<std::string> g_selections;

LRESULT CALLBACK RecordSelection(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->message == BFFM_SETSELECTIONW && sent->wParam == TRUE) {
        std::lock_guard<std::mutex> guard(g_selectionLock);
        g_selections.emplace_back(Narrow(reinterpret_cast<const wchar_t*>(sent->lParam)));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

std::vector<std::string> Selections() {
    std::lock_guard<std::mutex> guard(g_selectionLock);
    return g_selections;
}

} // namespace

// The browser opens on the destination the window's field holds; OK takes the picked folder,
// Cancel leaves the destination as it was.
TEST_F(MainWindowTest, BrowseOpensOnTheCurrentDestination) {
    Open();
    // The browser lists no hidden folders, and the temp folder lies below one.
    struct VisibleFolder {
        std::string path = "C:\\aogame-browse-" + std::to_string(GetCurrentProcessId());
        ~VisibleFolder() { RemoveTree(path); }
    } visible;
    const std::string start = visible.path + "\\転送先";
    const std::string picked = start + "\\下";
    MakeFolders(picked);
    SetDestination(start);
    RunOnThread([&] { KillTimer(m_dialog->GetSafeHwnd(), 1); }); // ticks by hand from here on
    Tick(); // the refresh takes the box into the field
    const HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, RecordSelection, nullptr,
                                         GetWindowThreadProcessId(Window(), nullptr));
    ASSERT_NE(hook, nullptr);

    // Opens the browser, checks where it was told to open, and picks `folder` in it, or
    // cancels when `folder` is empty. False when the browser's tree would not select it.
    const auto browse = [&](const std::string& folder) {
        const size_t asked = Selections().size();
        ClickButton(Window(), IDC_BROWSE);
        HWND browser = nullptr;
        HWND tree = nullptr;
        EXPECT_TRUE(WaitUntil([&] {
            browser = nullptr;
            for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w;
                 w = GetWindow(w, GW_HWNDNEXT)) {
                if (GetWindow(w, GW_OWNER) == Window() && IsWindowVisible(w)) {
                    browser = w;
                }
            }
            tree = browser ? FindWindowExA(browser, nullptr, "SysTreeView32", nullptr) : nullptr;
            return tree != nullptr && Selections().size() > asked;
        })) << "no folder browser, or it was not told where to open";
        if (tree == nullptr) {
            return false;
        }
        EXPECT_EQ(Selections().back(), start) << "the browser must open on the field's folder";
        EXPECT_NE(FindWindowExA(browser, nullptr, "Static", "フォルダをえらべ　(゜Д゜)ｺﾞﾙｧ"),
                  nullptr)
            << "the title";
        bool selected = false;
        if (!folder.empty()) {
            // The user's pick. This browser's own tree walk now and then misses a path for the
            // whole life of one browser window; the caller then opens it again.
            SendMessageA(browser, BFFM_SETSELECTIONA, TRUE,
                         reinterpret_cast<LPARAM>(folder.c_str()));
            selected = WaitUntil(
                [&] {
                    char text[MAX_PATH] = "";
                    TVITEMA item{};
                    item.mask = TVIF_TEXT;
                    item.hItem = reinterpret_cast<HTREEITEM>(
                        SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
                    item.pszText = text;
                    item.cchTextMax = sizeof text;
                    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
                    return std::string(text) == "下";
                },
                10000);
        }
        PostMessageA(browser, WM_COMMAND, MAKEWPARAM(selected ? IDOK : IDCANCEL, BN_CLICKED), 0);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(browser); }));
        Sync();
        return selected;
    };

    // An edit within the same second is not yet in the field: the browser opens on the old one.
    SetDestination(visible.path);
    EXPECT_FALSE(browse(""));
    // Cancel keeps the field and shows it again, undoing the edit it never took.
    EXPECT_EQ(std::string(m_dialog->m_destination), start);
    EXPECT_EQ(ControlText(Window(), IDC_DESTINATION), start);

    bool pickedOnce = false;
    for (int attempt = 0; attempt < 4 && !pickedOnce; ++attempt) {
        pickedOnce = browse(picked);
        if (!pickedOnce) {
            EXPECT_EQ(std::string(m_dialog->m_destination), start);
        }
    }
    ASSERT_TRUE(pickedOnce) << "could not pick a folder in the browser";
    EXPECT_EQ(std::string(m_dialog->m_destination), picked);
    EXPECT_EQ(ControlText(Window(), IDC_DESTINATION), picked);
    UnhookWindowsHookEx(hook);
}
