// Memory that runs out on the worker in the middle of a run: our message, the item left
// unfinished, the run ended, and the next run doing the work once memory is back.
#include <memory>
#include <optional>
#include <thread>

#include "intake/intake_messages.h"
#include "tests/support/address_space_hog.h"
#include "tests/ui/main_window_fixture.h"
#include "ui/message_box_reporter.h"

using namespace testing_support;
using namespace ui_testing;

namespace {

constexpr size_t kMiB = 1 << 20;

} // namespace

TEST_F(MainWindowTest, WorkerShortOfMemoryEndsTheRunWithOurMessage) {
    // Over one chunk, so its copy wants buffers of several MB, which the 1 MB left cannot hold.
    WriteFileOfSize(m_files / "src\\big.bin", 4 * kMiB);
    WriteFileOfSize(m_files / "src\\b.txt", 5000);
    Open();
    const std::string dest = m_files / "dest";
    AddItems({MakeItem(m_files / "src\\big.bin", "big.bin", dest, 4 * kMiB, 0, kModeCopy),
              MakeItem(m_files / "src\\b.txt", "b.txt", dest, 5000, 0, kModeCopy)});

    // The address space runs out on the worker as it takes up the first item. The shortage is
    // the whole process's, so the window's thread is held still meanwhile (handling only what
    // other threads send it): a refresh tick or the rest of the click that came in the middle
    // would meet it first, with the window's own box, and take the room meant for the worker's.
    const EventHandle windowHeld(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    const EventHandle shortageOver(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    std::thread holder;
    std::unique_ptr<AddressSpaceHog> hog;
    std::optional<ScopedTestHook> hook;
    hook.emplace(test_hooks::Place::kRunStep, [&] {
        if (hog == nullptr) {
            holder = std::thread([&] {
                RunOnThread([&] {
                    SetEvent(windowHeld.Get());
                    const HANDLE over = shortageOver.Get();
                    MSG message;
                    while (MsgWaitForMultipleObjects(1, &over, FALSE, INFINITE, QS_SENDMESSAGE) !=
                           WAIT_OBJECT_0) {
                        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
                    }
                });
            });
            EXPECT_EQ(WaitForSingleObject(windowHeld.Get(), kPatientMs), WAIT_OBJECT_0);
            hog = std::make_unique<AddressSpaceHog>(kMiB);
        }
        return false;
    });
    EXPECT_EQ(ClickNow(IDC_EXECUTE), "中止");

    // Still short of memory: the box opens, and the worker waits in it.
    const HWND box = FindMessageBox(kShortageCaption);
    hog.reset();
    SetEvent(shortageOver.Get());
    if (holder.joinable()) {
        holder.join();
    }
    ASSERT_NE(box, nullptr) << "no message about the shortage";
    EXPECT_EQ(MessageBoxText(box), kRunShortageText);
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr) << "the worker's boxes have no owner";
    EXPECT_FALSE(BoxOnThread(WindowThread(), "コピーエラー"));
    Sync();
    EXPECT_TRUE(m_dialog->m_run.WorkerActive()) << "the worker went on before the box closed";
    EXPECT_TRUE(PressOk(box));

    // The run ended as after a copy error: the item unfinished, the next one untouched.
    ASSERT_TRUE(WaitUntil([&] { return !m_dialog->m_run.WorkerActive(); }));
    hook.reset();
    EXPECT_EQ(ButtonText(), "実行");
    ExpectEndMessage(); // at the next tick
    EXPECT_FALSE(IsFinished(*m_dialog->m_items.At(0)));
    EXPECT_EQ(m_dialog->m_items.At(1)->Transferred(), 0);
    EXPECT_FALSE(FileExists(dest + "\\b.txt"));

    // With memory back, the next Execute does the work.
    EXPECT_EQ(ClickNow(IDC_EXECUTE), "中止");
    ExpectEndMessage();
    EXPECT_EQ(ButtonText(), "実行");
    EXPECT_TRUE(ReadFileBytes(dest + "\\big.bin") == ReadFileBytes(m_files / "src\\big.bin"));
    EXPECT_EQ(ReadFileBytes(dest + "\\b.txt"), ReadFileBytes(m_files / "src\\b.txt"));
    const auto rows = Rows();
    EXPECT_EQ(rows[0][3], "100");
    EXPECT_EQ(rows[1][3], "100");
}
