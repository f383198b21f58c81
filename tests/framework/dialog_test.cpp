#include <gtest/gtest.h>

#include "res/resource.h"
#include "tests/support/window_test.h"
#include "ui/transfer_dlg.h"

using namespace testing_support;

TEST(DialogHarness, MainTemplateOpensAndCloses) {
    DialogThread thread([] { return new CTransferDlg; });
    ASSERT_NE(thread.Window(), nullptr);
    EXPECT_EQ(WindowText(thread.Window()), "青亀");
    EXPECT_EQ(ControlText(thread.Window(), IDC_EXECUTE), "実行");
    PostClose(thread.Window());
    EXPECT_TRUE(thread.WaitForEnd());
    EXPECT_EQ(thread.Result(), IDCANCEL);
}
