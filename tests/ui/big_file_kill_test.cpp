// Files of 4 GiB and more keep the low 32 bits of their size and count: a copy that stands at
// a multiple of 4 GiB below its end has a count equal to its size's low bits. Killed there, or
// stopped there and killed, the record it left must still read as unfinished, and the next
// start shows it.
#include <memory>

#include "state/state_file.h"
#include "tests/support/small_volume.h"
#include "tests/support/state_records.h"
#include "tests/ui/killed_program.h"
#include "tests/ui/main_window_fixture.h"

using namespace testing_support;
using namespace ui_testing;
using namespace crash_testing;

namespace {

struct BigCase {
    const char* name;
    LONGLONG length;
    uint32_t atCount;
    TransferMode mode; // a move goes to another volume, so it copies
    bool stopped;      // 「中止」 there, then killed once the run has settled the item
};

constexpr LONGLONG kGiB = 1ll << 30;
constexpr LONGLONG kMiB = 1ll << 20;

const BigCase kBig[] = {
    {"CopyOf5GiBAt1GiB", 5 * kGiB, 1u << 30, kModeCopy, false},
    {"MoveOf5GiBAt1GiB", 5 * kGiB, 1u << 30, kModeMove, false},
    {"CopyOf4GiBAnd1MiBAt1MiB", 4 * kGiB + kMiB, 1u << 20, kModeCopy, false},
    {"MoveOf4GiBAnd1MiBAt1MiB", 4 * kGiB + kMiB, 1u << 20, kModeMove, false},
    {"CopyOf5GiBStoppedAt1GiB", 5 * kGiB, 1u << 30, kModeCopy, true},
    {"MoveOf4GiBAnd1MiBStoppedAt1MiB", 4 * kGiB + kMiB, 1u << 20, kModeMove, true},
};

void PrintTo(const BigCase& big, std::ostream* out) {
    *out << big.name;
}

// Its length set, not written: the file system keeps it sparse.
void WriteSparseFile(const std::string& path, LONGLONG length) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end;
    end.QuadPart = length;
    EXPECT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file));
    CloseHandle(file);
}

class BigFileKillTest : public MainWindowTest, public ::testing::WithParamInterface<BigCase> {};

} // namespace

TEST_P(BigFileKillTest, KilledAtTheSizesLowBitsItStaysUnfinished) {
    const BigCase& big = GetParam();
    std::unique_ptr<SmallVolume> volume;
    std::string destination = m_files / "E";
    if (big.mode == kModeMove) {
        volume = std::make_unique<SmallVolume>(8ull << 30); // a limit: only what is written counts
        if (!volume->Mounted()) {
            GTEST_SKIP() << "a volume of its own needs root";
        }
        destination = volume->Path() + "\\E";
    }
    const std::string source = m_files / FileName(0);
    WriteSparseFile(source, big.length);

    ChildOrder order;
    order.steps = Steps::kDropAndRun;
    order.mode = big.mode;
    order.files = m_files.Path();
    order.destination = destination;
    order.count = 1;
    order.hold = HoldAt::kAtCount;
    order.atCount = big.atCount;
    order.stopThere = big.stopped;
    {
        KilledProgram child;
        ASSERT_TRUE(child.StartAndWaitHeld(m_folder.Path(), order));
        child.Kill();
    }

    const std::vector<TransferItem> records = CountedRecords(m_folder / "init.dat");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].size, static_cast<int32_t>(big.length));
    EXPECT_NE(records[0].transferred, records[0].size);
    EXPECT_TRUE(FileExists(source));

    // The next start shows it unfinished, and its close keeps it.
    Open();
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], FileName(0));
    EXPECT_NE(rows[0][2], rows[0][1]);
    CloseAndWait();
    EXPECT_EQ(CountedRecords(m_folder / "init.dat").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Big, BigFileKillTest, ::testing::ValuesIn(kBig),
                         [](const ::testing::TestParamInfo<BigCase>& param) {
                             return std::string(param.param.name);
                         });
