#include <gtest/gtest.h>

#include "framework/dialog.h"
#include "res/resource.h"
#include "tests/support/window_test.h"

using namespace testing_support;

TEST(DialogHarness, TemplateOpensAndCloses) {
    DialogThread thread([] { return new CDialog(IDD_TRANSFER_DIALOG); });
    ASSERT_NE(thread.Window(), nullptr);
    EXPECT_EQ(WindowText(thread.Window()), "青亀");
    EXPECT_EQ(ControlText(thread.Window(), IDC_EXECUTE), "実行");
    PostClose(thread.Window());
    EXPECT_TRUE(thread.WaitForEnd());
    EXPECT_EQ(thread.Result(), IDCANCEL);
}
