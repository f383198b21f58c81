// Memory that runs out while the window sets up: our message, a window that goes on working,
// and a close that saves every record of the old file.
#include <cstring>
#include <memory>

#include "intake/intake_messages.h"
#include "state/state_file.h"
#include "tests/support/address_space_hog.h"
#include "tests/ui/main_window_fixture.h"

using namespace testing_support;
using namespace ui_testing;

namespace {

// The main window whose set-up finds the address space taken up to the last 2 MB.
class ShortOfMemoryDialog : public CTransferDlg {
public:
    explicit ShortOfMemoryDialog(std::unique_ptr<AddressSpaceHog>& hog) : m_hog(hog) {}

protected:
    BOOL OnInitDialog() override {
        m_hog = std::make_unique<AddressSpaceHog>(2 << 20);
        return CTransferDlg::OnInitDialog();
    }

private:
    std::unique_ptr<AddressSpaceHog>& m_hog;
};

std::string FileOf(const std::vector<TransferItem>& records) {
    StateHeader header{};
    memcpy(header.name, "no_name", sizeof header.name);
    header.value = 100;
    strcpy(header.destination, "E:\\d");
    header.count = static_cast<int32_t>(records.size());
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    for (const TransferItem& record : records) {
        bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
    }
    return bytes;
}

} // namespace

TEST_F(MainWindowTest, LoadShortOfMemoryShowsOurMessageAndLosesNoItem) {
    constexpr int kRecords = 6000; // about 8 MB in memory
    const std::string original = FileOf(MakeLongItems(kRecords, "E:\\d"));
    WriteFileBytes(m_folder / "init.dat", original);

    std::unique_ptr<AddressSpaceHog> hog;
    m_thread = std::make_unique<DialogThread>([&] {
        m_dialog = new ShortOfMemoryDialog(hog);
        return m_dialog;
    });
    // The box comes while set-up still runs.
    const HWND box = FindMessageBox(kShortageCaption);
    ASSERT_NE(box, nullptr) << "no message about the shortage";
    const int loaded = m_dialog->m_items.Count();
    EXPECT_GT(loaded, 0);
    EXPECT_LT(loaded, kRecords);
    char expected[256];
    snprintf(expected, sizeof expected, kLoadShortageText, loaded);
    EXPECT_EQ(MessageBoxText(box), expected);
    EXPECT_TRUE(PressOk(box));

    // Still short of memory: the window shows its rows and goes on with its refresh.
    const HWND main = FindMessageBox("青亀");
    ASSERT_NE(main, nullptr) << "the window did not open after the message";
    EXPECT_EQ(ListRowCount(GetDlgItem(main, IDC_QUEUE_LIST)), loaded);
    EXPECT_EQ(ListCell(GetDlgItem(main, IDC_QUEUE_LIST), 0, 0), std::string(240, 'n') + "0");
    PostMessageA(main, WM_TIMER, 1, 0);
    m_thread->Sync();
    EXPECT_EQ(ControlText(main, IDC_DESTINATION), "E:\\d");

    hog.reset();
    PostClose(main);
    ASSERT_TRUE(m_thread->WaitForEnd()) << "the window did not close";
    m_thread.reset();
    m_dialog = nullptr;
    EXPECT_TRUE(ReadFileBytes(m_folder / "init.dat") == original) << "the save lost records";
}
