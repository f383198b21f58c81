// The program's reporter: each item's failure in its own box, shown by the run's worker.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "tests/support/window_test.h"
#include "transfer/queue/transfer_list.h"
#include "ui/message_box_reporter.h"

using namespace testing_support;

namespace {

// The error icon's static control, whatever id the system gives it.
bool HasErrorIcon(HWND box) {
    // With a null instance LoadIconA returns the shared system icon, so comparing handles is
    // enough to recognise it and nothing has to be destroyed.
    const HICON error = LoadIconA(nullptr, IDI_ERROR);
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // The static type is a number in the masked bits, not a flag, so it is compared whole; the
        // icon is asked for only when the type matches.
        if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
            reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0)) == error) {
            return true;
        }
    }
    return false;
}

// Each case makes its report on a thread of its own, because the call blocks until the box is
// closed; meanwhile the test's thread finds the box, reads it and presses OK.
TEST(MessageBoxReporter, ShowsEachErrorOnTheWorkerWithoutOwnerUntilOk) {
    struct Case {
        void (MessageBoxReporter::*report)(const QueuedItem&);
        const char* caption;
        std::string text;
    };
    const Case cases[] = {
        {&MessageBoxReporter::CopyFailed, "コピーエラー", " ∧　∧\n(゜Д゜＃)＜コピー失敗したＹＯ！"},
        {&MessageBoxReporter::DiskSpaceShort, "HDD容量が足りないYO！",
         " ∧　∧\n(゜Д゜＃)＜しっかり管理汁！"},
        // These two name the file: where the source stayed, and the row's name.
        {&MessageBoxReporter::SourceKept, kSourceKeptCaption,
         std::string(kSourceKeptText) + "C:\\src\\ソ\\kept.bin"},
        {&MessageBoxReporter::TooBigForVolume, kTooBigCaption,
         std::string(kTooBigText) + "ソ\\big.iso"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        MessageBoxReporter reporter;
        TransferItem item{};
        const std::string source = c.report == &MessageBoxReporter::TooBigForVolume
                                       ? "C:\\src\\ソ\\big.iso"
                                       : "C:\\src\\ソ\\kept.bin";
        // Cutting the folder prefix leaves the row's name: "C:\\src\\ソ\\big.iso" becomes
        // "ソ\\big.iso", which the last case expects in its text.
        const std::string name = source.substr(strlen("C:\\src\\"));
        memcpy(item.source, source.c_str(), source.size() + 1);
        memcpy(item.name, name.c_str(), name.size() + 1);
        TransferList queue; // the reporter is shown a queued item, as a run's worker has it
        ASSERT_TRUE(queue.Append(item));
        const TransferList::Entry entry = queue.At(0);
        std::atomic<DWORD> workerId{0};
        std::atomic<bool> returned{false};
        std::thread worker([&] {
            // Stored before the report blocks, so the test can look for the box on this very
            // thread.
            workerId = GetCurrentThreadId();
            (reporter.*c.report)(*entry);
            returned = true;
        });
        // A failed ASSERT returns from the test, and destroying a thread still joinable would
        // terminate the process; the comma expression joins it first and streams an empty text.
        ASSERT_TRUE(WaitUntil([&] { return workerId.load() != 0; })) << (worker.join(), "");
        const HWND box = FindMessageBox(c.caption, kPatientMs, workerId);
        EXPECT_NE(box, nullptr) << "no box on the worker";
        if (box != nullptr) {
            EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
            EXPECT_EQ(MessageBoxText(box), c.text);
            EXPECT_TRUE(HasErrorIcon(box));
            EXPECT_FALSE(returned.load()) << "returned before the box was closed";
            EXPECT_TRUE(PressOk(box));
        }
        // After the join the worker's last store has been made, so the check below cannot race
        // with it.
        worker.join();
        EXPECT_TRUE(returned.load());
    }
}

} // namespace
