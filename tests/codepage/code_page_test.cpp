// The program on whatever code page the system has: this group also runs under Wine's 1252
// and 936 (LC_ALL=en_US.UTF-8, zh_CN.UTF-8), and must show and do the same as under 932.
// Texts are read back through the wide functions and compared as code page 932 texts.
#include <algorithm>

#include <shlobj.h>

#include "framework/ansi_name.h"
#include "framework/scoped_handles.h"
#include "framework/wide_file.h"
#include "intake/intake_messages.h"
#include "tests/state/state_fixture.h"
#include "tests/ui/main_window_fixture.h"

using namespace testing_support;
using namespace ui_testing;

namespace {

// Names whose Shift-JIS forms end characters in 0x5C, the byte of "\": ソ (83 5C),
// 表 (95 5C), 能 (94 5C); 十 (8F 5C) too.
const char* const kTrailByteNames[] = {"ソフト.txt", "表\\能力.bin", "十\\ソ\\表.dat"};

std::string FileContent(int i) {
    return std::string(1000 + 37 * i, static_cast<char>('a' + i));
}

std::string ColumnHeader(HWND list, int column) {
    wchar_t text[64] = L"";
    LVCOLUMNW info{};
    info.mask = LVCF_TEXT;
    info.pszText = text;
    info.cchTextMax = static_cast<int>(std::size(text));
    SendMessageW(list, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&info));
    return Narrow(text);
}

std::string LastMenuText(HWND window) {
    const HMENU menu = GetSystemMenu(window, FALSE);
    wchar_t text[128] = L"";
    GetMenuStringW(menu, GetMenuItemCount(menu) - 1, text, static_cast<int>(std::size(text)),
                   MF_BYPOSITION);
    return Narrow(text);
}

// Presses OK on the box of `caption` after checking its text.
void ExpectBox(const std::string& caption, const std::string& text) {
    const HWND box = FindMessageBox(caption);
    ASSERT_NE(box, nullptr) << "no box " << caption;
    EXPECT_EQ(MessageBoxText(box), text);
    EXPECT_TRUE(PressOk(box));
}

class CodePageTest : public MainWindowTest {};

// What the boxes open meanwhile say, for a failure's message.
std::string BoxTexts() {
    std::string texts;
    for (const HWND box : MessageBoxes(nullptr, 0)) {
        texts.append("[").append(WindowText(box)).append(": ").append(MessageBoxText(box));
        texts.append("]");
    }
    return texts;
}

} // namespace

TEST_F(CodePageTest, WindowTextsAreTheSameOnEverySystemCodePage) {
    Open(true);
    EXPECT_EQ(WindowText(Window()), "青亀");
    const char* const headers[] = {"ファイル名", "サイズ", "転送サイズ", "％", "転送先", "タイプ"};
    for (int column = 0; column < 6; ++column) {
        EXPECT_EQ(ColumnHeader(List(), column), headers[column]) << column;
    }
    EXPECT_EQ(ButtonText(), "実行");
    EXPECT_EQ(ControlText(Window(), IDC_SHRINK), "縮小");
    EXPECT_EQ(ControlText(Window(), IDC_BROWSE), "参照");
    EXPECT_EQ(ControlText(Window(), IDC_COPY), "コピー");
    EXPECT_EQ(LastMenuText(Window()), "バージョン情報 Veltrano(&A)...");

    // A row of a name with trail bytes 0x5C, in every column.
    const std::string dest = "C:\\転送先\\表";
    AddItems({MakeItem("C:\\元\\ソフト.txt", "能力\\ソフト.txt", dest, 2048, 0, kModeCopy)});
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"能力\\ソフト.txt", "2048", "0", "0", dest, "cp"}));

    // The program's own box, and the framework's file-error box naming a Japanese file.
    SetDestination("");
    PostDrop(Window(), {m_files / "ソ.txt"});
    ExpectBox(kEmptyDestinationCaption, kEmptyDestinationText);
    const std::string held = m_files / "表示.txt";
    WriteFileBytes(held, "held");
    const FileHandle holder(wide_file::Open(held.c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0));
    ASSERT_TRUE(holder.Valid());
    SetDestination(m_files / "out");
    PostDrop(Window(), {held});
    const HWND box = FindMessageBox(AfxGetAppName());
    ASSERT_NE(box, nullptr) << "no file-error box";
    EXPECT_EQ(MessageBoxText(box).rfind("ファイル " + held + " にアクセスできませんでした。\n", 0),
              0u)
        << MessageBoxText(box);
    EXPECT_TRUE(PressOk(box));
}

TEST_F(CodePageTest, AboutBoxAndMiniWindowShowTheirTexts) {
    Open();
    PostMessageW(Window(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    const HWND about = FindMessageBox("バージョン情報 Veltrano");
    ASSERT_NE(about, nullptr) << "no About box";
    std::vector<std::string> texts;
    for (HWND child = GetWindow(about, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        texts.push_back(WindowText(child));
    }
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[1].rfind("青亀 Version ", 0), 0u) << texts[1];
    EXPECT_EQ(texts[2], "(C) 2026 青亀の作者");
    EXPECT_TRUE(PressOk(about));

    ClickButton(Window(), IDC_SHRINK);
    const HWND mini = FindMessageBox("（,, ´∀｀）");
    ASSERT_NE(mini, nullptr) << "no mini window under its caption";
    EXPECT_EQ(ControlText(mini, IDOK), "拡大");
    ClickButton(mini, IDOK);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(mini); }));
}

// A tree of names with 0x5C trail bytes, dropped and copied: every file byte for byte, under
// the names it had.
TEST_F(CodePageTest, JapaneseNamedTreeIsCopiedByteForByte) {
    const std::string tree = m_files / "ソース";
    for (int i = 0; i < static_cast<int>(std::size(kTrailByteNames)); ++i) {
        WriteFileBytes(tree + "\\" + kTrailByteNames[i], FileContent(i));
    }
    Open();
    const std::string out = m_files / "出力\\表";
    MakeFolders(out);
    SetDestination(out);
    SetCopy(true);
    Tick();
    PostDrop(Window(), {tree});
    ASSERT_TRUE(WaitUntil([&] { return Rows().size() == std::size(kTrailByteNames); }))
        << Rows().size() << " rows; boxes: " << BoxTexts();
    std::vector<std::string> names;
    for (const auto& row : Rows()) {
        names.push_back(row[0]);
        EXPECT_EQ(row[4], out);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected;
    for (const char* name : kTrailByteNames) {
        expected.push_back(std::string("ソース\\") + name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);

    ClickButton(Window(), IDC_EXECUTE);
    ExpectEndMessage();
    for (int i = 0; i < static_cast<int>(std::size(kTrailByteNames)); ++i) {
        const std::string target = out + "\\ソース\\" + kTrailByteNames[i];
        EXPECT_EQ(ReadFileBytes(target), FileContent(i)) << target;
        EXPECT_TRUE(FileExists(tree + "\\" + kTrailByteNames[i])) << "a copy keeps its source";
    }
}

// init.dat as the program has always written it: records of 932 bytes. Loaded on any code
// page with no trail byte taken for a separator, shown, and carried out.
TEST_F(CodePageTest, OldStateFileWithTrailBytesIsLoadedAndCarriedOut) {
    const std::string dest = m_files / "先\\表";
    std::vector<TransferItem> records;
    for (int i = 0; i < static_cast<int>(std::size(kTrailByteNames)); ++i) {
        const std::string source = m_files / "元" + "\\" + kTrailByteNames[i];
        WriteFileBytes(source, FileContent(i));
        records.push_back(
            MakeFileItem(source, kTrailByteNames[i], dest, i == 0 ? kModeMove : kModeCopy));
    }
    WriteFileBytes(
        m_folder / "init.dat",
        StateFileBytes(MakeHeader(dest.c_str(), static_cast<int32_t>(records.size())), records));
    Open();
    EXPECT_EQ(std::string(m_dialog->m_destination), dest);
    EXPECT_EQ(ControlText(Window(), IDC_DESTINATION), dest);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), records.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0], kTrailByteNames[i]);
        EXPECT_EQ(rows[i][4], dest);
    }

    ClickButton(Window(), IDC_EXECUTE);
    ExpectEndMessage();
    for (int i = 0; i < static_cast<int>(std::size(kTrailByteNames)); ++i) {
        EXPECT_EQ(ReadFileBytes(dest + "\\" + kTrailByteNames[i]), FileContent(i))
            << kTrailByteNames[i];
    }
    EXPECT_FALSE(FileExists(m_files / "元\\ソフト.txt")) << "the move left its source";
}

namespace {

// Folders the destination box or the browser may be given: the first two have no form in
// code page 932 (the ANSI forms would be the best fits "cafe" and "a\b", other folders).
struct FolderCase {
    const wchar_t* leaf;
    bool exact;
    const char* ansi; // the 932 form when exact
};

const FolderCase kFolderCases[] = {
    {L"caf\u00e9", false, ""},
    {L"a\u00a5b", false, ""},
    {L"\u30bd\u30d5\u30c8", true, "ソフト"},
};

} // namespace

TEST_F(CodePageTest, DestinationBoxTakesOnlyFoldersCodePage932CanWrite) {
    const std::string source = m_files / "x.txt";
    WriteFileBytes(source, "abc");
    Open();
    for (const FolderCase& c : kFolderCases) {
        SCOPED_TRACE(Narrow(c.leaf));
        const std::wstring folder = Wide(m_files.Path()) + L"\\" + c.leaf;
        CreateDirectoryW(folder.c_str(), nullptr);
        SendMessageW(Control(IDC_DESTINATION), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(folder.c_str()));
        const int before = m_dialog->m_items.Count();
        PostDrop(Window(), {source});
        if (!c.exact) {
            ExpectBox(kDestinationNotAnsiCaption, kDestinationNotAnsiText);
            Sync();
            EXPECT_EQ(m_dialog->m_items.Count(), before) << "the drop went to another folder";
            // The box keeps what the user typed; nothing else is put in its place.
            EXPECT_EQ(WideWindowText(Control(IDC_DESTINATION)), folder);
            continue;
        }
        ASSERT_TRUE(WaitUntil([&] { return m_dialog->m_items.Count() == before + 1; }));
        Sync();
        EXPECT_EQ(Rows().back()[4], m_files / c.ansi);
        EXPECT_EQ(std::string(m_dialog->m_destination), m_files / c.ansi);
    }
    // No best-fit folder was made or filled meanwhile.
    EXPECT_FALSE(FolderExists(m_files / "cafe"));
    EXPECT_FALSE(FolderExists(m_files / "a"));
}

namespace {

// Opens the folder browser, selects `folder` in it and presses OK. False when the browser
// did not come or its tree would not select the folder (it was then cancelled).
bool PickInBrowser(HWND window, const std::wstring& folder, const std::wstring& leaf) {
    ClickButton(window, IDC_BROWSE);
    HWND browser = nullptr;
    HWND tree = nullptr;
    WaitUntil([&] {
        for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
            if (GetWindow(w, GW_OWNER) == window && IsWindowVisible(w)) {
                browser = w;
            }
        }
        tree = browser ? FindWindowExW(browser, nullptr, L"SysTreeView32", nullptr) : nullptr;
        return tree != nullptr;
    });
    if (tree == nullptr) {
        return false;
    }
    SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(folder.c_str()));
    const bool selected = WaitUntil(
        [&] {
            wchar_t text[MAX_PATH] = L"";
            TVITEMW item{};
            item.mask = TVIF_TEXT;
            item.hItem =
                reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
            item.pszText = text;
            item.cchTextMax = MAX_PATH;
            SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            return leaf == text;
        },
        10000);
    PostMessageW(browser, WM_COMMAND, MAKEWPARAM(selected ? IDOK : IDCANCEL, BN_CLICKED), 0);
    WaitUntil([&] { return !IsWindow(browser); });
    return selected;
}

} // namespace

TEST_F(CodePageTest, BrowserTakesOnlyFoldersCodePage932CanWrite) {
    // The browser lists no hidden folders, and the temp folder lies below one.
    struct VisibleFolder {
        std::string path = Unique();
        static std::string Unique() {
            char name[64];
            snprintf(name, sizeof name, "C:\\aogame-cp-%u-%lu-%lu", GetACP(), GetCurrentProcessId(),
                     GetTickCount());
            return name;
        }
        ~VisibleFolder() { RemoveTree(path); }
    } visible;
    MakeFolders(visible.path);
    Open();
    const std::string start = visible.path;
    SetDestination(start);
    Tick();
    for (const FolderCase& c : kFolderCases) {
        SCOPED_TRACE(Narrow(c.leaf));
        const std::wstring folder = Wide(visible.path) + L"\\" + c.leaf;
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) ||
                    GetLastError() == ERROR_ALREADY_EXISTS)
            << "cannot make the folder: error " << GetLastError();
        const std::string before = std::string(m_dialog->m_destination);
        bool picked = false;
        // This browser's own tree walk now and then misses a path for the life of one window.
        for (int attempt = 0; attempt < 4 && !picked; ++attempt) {
            picked = PickInBrowser(Window(), folder, c.leaf);
        }
        ASSERT_TRUE(picked) << "could not pick the folder in the browser";
        if (!c.exact) {
            ExpectBox(kDestinationNotAnsiCaption, kDestinationNotAnsiText);
            Sync();
            EXPECT_EQ(std::string(m_dialog->m_destination), before);
            EXPECT_EQ(ControlText(Window(), IDC_DESTINATION), before);
            continue;
        }
        Sync();
        EXPECT_EQ(std::string(m_dialog->m_destination), visible.path + "\\" + c.ansi);
        EXPECT_EQ(ControlText(Window(), IDC_DESTINATION), visible.path + "\\" + c.ansi);
    }
}

// An ANSI drop holds the sender's system code page, as DragQueryFileW reads it: its names are
// taken in that code page and kept in 932 when 932 can write them.
TEST_F(CodePageTest, AnsiDropIsReadInTheSystemCodePage) {
    struct Case {
        UINT page;
        const char* dropped; // the name's bytes in that code page
        const wchar_t* wide;
        const char* kept; // its 932 form, or null when 932 cannot write it
    };
    const Case cases[] = {
        {932, "\x83\x5C.txt", L"\u30bd.txt", "ソ.txt"},
        {936, "\xB1\xED.txt", L"\u8868.txt", "表.txt"},
        {1252, "caf\xE9.txt", L"caf\u00e9.txt", nullptr},
    };
    const UINT page = GetACP();
    const Case* found = nullptr;
    for (const Case& c : cases) {
        found = c.page == page ? &c : found;
    }
    if (found == nullptr) {
        GTEST_SKIP() << "no case for code page " << page;
    }
    WriteWideFile(Wide(m_files.Path()) + L"\\" + found->wide, "abc");
    Open();
    SetDestination(m_files / "out");
    PostAnsiDrop(Window(), {m_files / found->dropped});
    if (found->kept == nullptr) {
        char line[128];
        snprintf(line, sizeof line, kNotAnsiLine, 1);
        ExpectBox(kNotAnsiCaption, std::string(kLeftOutFace) + line);
        Sync();
        EXPECT_EQ(m_dialog->m_items.Count(), 0);
        return;
    }
    ASSERT_TRUE(WaitUntil([&] { return m_dialog->m_items.Count() == 1; }));
    Sync();
    EXPECT_EQ(Rows()[0][0], found->kept);
    EXPECT_STREQ(m_dialog->m_items.At(0)->Source(), (m_files / found->kept).c_str());
}
