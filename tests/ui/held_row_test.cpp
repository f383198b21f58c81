// The main window while its worker waits out a held file: the item's row says so in place of
// its percentage, and shows its numbers again once the file is let go and carried out.
#include <gtest/gtest.h>

#include "framework/scoped_handles.h"
#include "framework/test_hooks.h"
#include "tests/ui/main_window_fixture.h"
#include "view/row_texts.h"

using namespace testing_support;
using namespace ui_testing;

TEST_F(MainWindowTest, RowOfAHeldFileSaysItWaitsUntilItGoesOn) {
    Open();
    const std::string source = m_files / "src\\held.bin";
    WriteFileOfSize(source, 1000);
    FileHandle held(
        CreateFileA(source.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.Valid());
    // The worker stays in its first wait until the test has looked at the row.
    const EventHandle waiting(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    const EventHandle goOn(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    const ScopedTestHook hook(test_hooks::Place::kHeldWait, [&] {
        SetEvent(waiting.Get());
        WaitForSingleObject(goOn.Get(), kPatientMs);
        return false;
    });
    AddItems({MakeFileItem(source, "held.bin", m_files / "dest", kModeCopy)});
    ClickNow(IDC_EXECUTE);
    ASSERT_EQ(WaitForSingleObject(waiting.Get(), kPatientMs), WAIT_OBJECT_0);
    Tick();
    EXPECT_EQ(Rows()[0][3], kWaitingText);

    held.Close();
    SetEvent(goOn.Get());
    ExpectEndMessage();
    EXPECT_EQ(Rows()[0][3], "100");
    EXPECT_EQ(ReadFileBytes(m_files / "dest\\held.bin"), ReadFileBytes(source));
}
