// Two programs started in one folder: the first holds init.dat from its start to its close,
// the second says so in its own box and works as a queue that is not kept. Closed in either
// order or at once, init.dat is a whole file holding the first one's queue every time.
#include <cstring>

#include "state/state_file.h"
#include "tests/support/state_records.h"
#include "tests/ui/killed_program.h"
#include "tests/ui/main_window_fixture.h"

using namespace testing_support;
using namespace ui_testing;
using namespace crash_testing;

namespace {

enum class CloseOrder { kSecondFirst, kFirstFirst, kAtOnce };

struct CloseCase {
    const char* what;
    CloseOrder order;
};

const CloseCase kCloseCases[] = {
    {"the second closes first", CloseOrder::kSecondFirst},
    {"the first closes first", CloseOrder::kFirstFirst},
    {"both close at once", CloseOrder::kAtOnce},
};

constexpr int kFirstsFiles = 4;

bool WaitGone(HWND window) {
    return WaitUntil([&] { return !IsWindow(window); });
}

} // namespace

TEST_F(MainWindowTest, TwoProgramsInOneFolderLeaveAWholeStateFileWhateverTheirCloses) {
    for (int i = 0; i < kFirstsFiles; ++i) {
        WriteFileOfSize(m_files / FileName(i), 100 + i);
    }
    WriteFileOfSize(m_files / "second.dat", 50);
    for (const CloseCase& close : kCloseCases) {
        SCOPED_TRACE(close.what);
        DeleteFileA((m_folder / "init.dat").c_str());

        ChildOrder order;
        order.mode = kModeCopy;
        order.files = m_files.Path();
        order.destination = m_files / "E";
        order.count = kFirstsFiles;
        KilledProgram first;
        ASSERT_TRUE(first.StartAndWaitHeld(m_folder.Path(), order));
        const HWND firstWindow = first.MainWindow();
        ASSERT_NE(firstWindow, nullptr);

        const HWND second = OpenWhereStateIsHeld();
        ASSERT_NE(second, nullptr);
        SendMessageA(GetDlgItem(second, IDC_DESTINATION), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>((m_files / "F").c_str()));
        PostDrop(second, {m_files / "second.dat"});
        ASSERT_TRUE(
            WaitUntil([&] { return ListRowCount(GetDlgItem(second, IDC_QUEUE_LIST)) == 1; }));

        switch (close.order) {
        case CloseOrder::kSecondFirst:
            PostClose(second);
            ASSERT_TRUE(m_thread->WaitForEnd());
            PostClose(firstWindow);
            ASSERT_TRUE(WaitGone(firstWindow));
            break;
        case CloseOrder::kFirstFirst:
            PostClose(firstWindow);
            ASSERT_TRUE(WaitGone(firstWindow));
            PostClose(second);
            ASSERT_TRUE(m_thread->WaitForEnd());
            break;
        case CloseOrder::kAtOnce:
            PostClose(firstWindow);
            PostClose(second);
            ASSERT_TRUE(m_thread->WaitForEnd());
            ASSERT_TRUE(WaitGone(firstWindow));
            break;
        }
        m_thread.reset();
        m_dialog = nullptr;
        first.Kill(); // its window has ended; its test thread is held for ever

        const StateRecords saved = ReadStateRecords(m_folder / "init.dat");
        ASSERT_EQ(saved.items.size(), static_cast<size_t>(kFirstsFiles));
        EXPECT_EQ(saved.trailingBytes, 0u);
        EXPECT_EQ(saved.header.count, kFirstsFiles);
        for (int i = 0; i < kFirstsFiles; ++i) {
            EXPECT_EQ(std::string(saved.items[static_cast<size_t>(i)].source),
                      m_files / FileName(i));
        }
    }
}
