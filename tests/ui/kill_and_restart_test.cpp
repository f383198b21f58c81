// A program ended at any instant (a crash, a kill, a power cut) loses no queued item and never
// has a finished one carried out again: a child process runs the real window up to a chosen
// instant and is killed there; a new window on the same folder shows what was left, and its
// run ends with no error and every file in place once.
#include <memory>
#include <optional>

#include "state/state_file.h"
#include "tests/support/folder_walk.h"
#include "tests/support/small_volume.h"
#include "tests/ui/killed_program.h"
#include "tests/ui/main_window_fixture.h"
#include "transfer/run/ahead_copies.h"

using namespace testing_support;
using namespace ui_testing;
using namespace crash_testing;
using test_hooks::Place;

namespace {

struct KillCase {
    const char* name;
    Steps steps;
    TransferMode mode;
    bool otherVolume; // the destination on a volume of its own: moves copy and delete
    HoldAt hold;
    Place place;
    int nth;
    std::vector<int> rows;       // the files the next start shows, in order
    std::vector<int> doneAtKill; // the files carried out before the kill
    int bothPlaces = -1;         // the file the kill left at its source and its target
    int removed = -1;            // the file the user deleted
    const char* typed = nullptr; // the destination as typed after the files' folder, when
                                 // not plainly "\\E" (the run resolves it to that folder)
    int files = 4;
    int helpers = 0; // copying small files ahead of the worker
};

constexpr size_t kBigFile = 3u << 20; // over one chunk of a copy

// One case a line or two reads better than one field a line.
// clang-format off
const KillCase kCases[] = {
    {"RightAfterADrop", Steps::kDrop, kModeCopy, false, HoldAt::kAfterSteps, Place::kCount, 1,
     {0, 1, 2, 3}, {}},
    {"RightAfterADelete", Steps::kDropAndDelete, kModeMove, false, HoldAt::kAfterSteps,
     Place::kCount, 1, {0, 2, 3}, {}, -1, 1},
    {"RightAfterADeleteOfACopy", Steps::kDropAndDelete, kModeCopy, false, HoldAt::kAfterSteps,
     Place::kCount, 1, {0, 2, 3}, {}, -1, 1},
    {"DuringTheClosesSaveAfterADelete", Steps::kDropDeleteAndClose, kModeCopy, false,
     HoldAt::kPlace, Place::kStateSaveWritten, 1, {0, 2, 3}, {}, -1, 1},
    // Copies carried out, the journal about to flush their targets before it marks them:
    // they are done again, with the same bytes.
    {"InTheMiddleOfCopiesBeforeTheirMarks", Steps::kDropAndRun, kModeCopy, false, HoldAt::kPlace,
     Place::kMarksFinishing, 1, {0, 1, 2, 3}, {}},
    {"InTheMiddleOfRenames", Steps::kDropAndRun, kModeMove, false, HoldAt::kPlace,
     Place::kItemSettled, 2, {2, 3}, {0, 1}},
    {"InTheMiddleOfCopies", Steps::kDropAndRun, kModeCopy, false, HoldAt::kPlace,
     Place::kItemSettled, 2, {2, 3}, {0, 1}},
    {"JustBeforeARename", Steps::kDropAndRun, kModeMove, false, HoldAt::kPlace,
     Place::kMoveRenaming, 1, {0, 1, 2, 3}, {}},
    {"JustAfterARename", Steps::kDropAndRun, kModeMove, false, HoldAt::kPlace,
     Place::kMoveRenamed, 1, {1, 2, 3}, {0}},
    {"InTheMiddleOfMovesAcrossVolumes", Steps::kDropAndRun, kModeMove, true, HoldAt::kPlace,
     Place::kItemSettled, 2, {2, 3}, {0, 1}},
    {"BetweenTheCopyAndTheDeleteOfAMove", Steps::kDropAndRun, kModeMove, true, HoldAt::kPlace,
     Place::kMoveDeleting, 1, {1, 2, 3}, {0}, 0},
    {"InTheMiddleOfACopy", Steps::kDropAndRun, kModeCopy, false, HoldAt::kInCopy, Place::kCount,
     1, {0, 1, 2, 3}, {}},
    {"DuringTheClosesSave", Steps::kDropAndClose, kModeCopy, false, HoldAt::kPlace,
     Place::kStateSaveWritten, 1, {0, 1, 2, 3}, {}},
    // Files 0 and 1 settled, 2 .. 5 copying at once on the helpers and the worker.
    {"WithSeveralCopiesInFlight", Steps::kDropAndRun, kModeCopy, false, HoldAt::kCopiesAtStart,
     Place::kCount, 2, {2, 3, 4, 5}, {0, 1}, -1, -1, nullptr, 6, AheadCopies::kDefaultHelpers},
    {"JustAfterARenameIntoADestinationTypedWithASlash", Steps::kDropAndRun, kModeMove, false,
     HoldAt::kPlace, Place::kMoveRenamed, 1, {1, 2, 3}, {0}, -1, -1, "/E"},
    {"JustAfterARenameIntoADestinationTypedWithAStepUp", Steps::kDropAndRun, kModeMove, false,
     HoldAt::kPlace, Place::kMoveRenamed, 1, {1, 2, 3}, {0}, -1, -1, "\\x\\..\\E"},
    {"JustAfterARenameIntoADestinationTypedWithAStepInPlace", Steps::kDropAndRun, kModeMove,
     false, HoldAt::kPlace, Place::kMoveRenamed, 1, {1, 2, 3}, {0}, -1, -1, "\\.\\E"},
    {"JustBeforeARenameIntoADestinationTypedWithAStepInPlace", Steps::kDropAndRun, kModeMove,
     false, HoldAt::kPlace, Place::kMoveRenaming, 1, {0, 1, 2, 3}, {}, -1, -1, "\\.\\E"},
};
// clang-format on

void PrintTo(const KillCase& kill, std::ostream* out) {
    *out << kill.name;
}

class KillAndRestartTest : public MainWindowTest, public ::testing::WithParamInterface<KillCase> {
protected:
    std::string Source(int i) const { return m_files / FileName(i); }
    std::string Target(int i) const { return m_destination + "\\" + FileName(i); }

    std::unique_ptr<SmallVolume> m_volume;
    std::string m_destination;
    std::vector<std::string> m_contents;
};

} // namespace

TEST_P(KillAndRestartTest, NextStartShowsWhatWasLeftAndRunsItOnce) {
    const KillCase& kill = GetParam();
    if (kill.otherVolume) {
        m_volume = std::make_unique<SmallVolume>(16u << 20);
        if (!m_volume->Mounted()) {
            GTEST_SKIP() << "a volume of its own needs root";
        }
        m_destination = m_volume->Path() + "\\E";
    } else {
        m_destination = m_files / "E";
    }
    const std::string typed = kill.typed != nullptr ? m_files.Path() + kill.typed : m_destination;
    for (int i = 0; i < kill.files; ++i) {
        WriteFileOfSize(Source(i), kill.hold == HoldAt::kInCopy && i == 0 ? kBigFile : 1000 + i);
        m_contents.push_back(ReadFileBytes(Source(i)));
    }

    ChildOrder order;
    order.steps = kill.steps;
    order.mode = kill.mode;
    order.files = m_files.Path();
    order.destination = typed;
    order.count = kill.files;
    order.hold = kill.hold;
    order.place = kill.place;
    order.nth = kill.nth;
    order.helpers = kill.helpers;
    std::string heldText; // the bytes the copy in flight had written
    {
        KilledProgram child;
        ASSERT_TRUE(child.StartAndWaitHeld(m_folder.Path(), order));
        child.Kill();
        if (kill.hold == HoldAt::kInCopy) {
            ASSERT_GT(child.HeldCount(), 0);
            heldText = std::to_string(child.HeldCount());
        }
    }

    // What the kill left on disk.
    const bool copy = kill.mode == kModeCopy;
    for (int i : kill.doneAtKill) {
        SCOPED_TRACE(FileName(i));
        EXPECT_EQ(ReadFileBytes(Target(i)), m_contents[static_cast<size_t>(i)]);
        EXPECT_EQ(FileExists(Source(i)), copy || i == kill.bothPlaces);
    }
    for (int i : kill.rows) {
        EXPECT_TRUE(FileExists(Source(i))) << FileName(i);
    }

    // The next start: the rows left, each with the bytes the file had when the program ended.
    CountingReporter errors;
    m_reporter = &errors;
    Open();
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), kill.rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        const int i = kill.rows[r];
        SCOPED_TRACE(FileName(i));
        EXPECT_EQ(rows[r][0], FileName(i));
        const bool held = kill.hold == HoldAt::kInCopy && i == 0;
        EXPECT_EQ(rows[r][2], held ? heldText : "0");
        EXPECT_EQ(rows[r][4], typed);
    }

    // Its run: no error, every file in place once.
    ClickNow(IDC_EXECUTE);
    ExpectEndMessage();
    EXPECT_TRUE(errors.failed.empty()) << errors.failed.front();
    for (int i = 0; i < kill.files; ++i) {
        SCOPED_TRACE(FileName(i));
        if (i == kill.removed) {
            EXPECT_FALSE(FileExists(Target(i)));
            EXPECT_TRUE(FileExists(Source(i)));
            continue;
        }
        EXPECT_EQ(ReadFileBytes(Target(i)), m_contents[static_cast<size_t>(i)]);
        EXPECT_EQ(FileExists(Source(i)), copy || i == kill.bothPlaces);
    }
    CloseAndWait();
    EXPECT_EQ(ReadFileBytes(m_folder / "init.dat").size(), sizeof(StateHeader));
}

INSTANTIATE_TEST_SUITE_P(KilledAt, KillAndRestartTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KillCase>& param) {
                             return std::string(param.param.name);
                         });

// Killed in the middle of a long drop: the items taken in by then are in init.dat (it follows
// a drop while it goes on), and the next start shows them and carries them out.
TEST_F(MainWindowTest, KilledInTheMiddleOfALongDropKeepsWhatItHadTakenIn) {
    constexpr int kTreeFiles = 200;
    for (int i = 0; i < kTreeFiles; ++i) {
        WriteFileOfSize(m_files / ("tree\\" + FileName(i)), 10);
    }
    ChildOrder order;
    order.steps = Steps::kLongDrop;
    order.mode = kModeCopy;
    order.files = m_files.Path();
    order.destination = m_files / "E";
    order.hold = HoldAt::kPlace;
    order.nth = kTreeFiles / 2;
    int32_t kept = 0;
    {
        KilledProgram child;
        ASSERT_TRUE(child.StartAndWaitHeld(m_folder.Path(), order));
        child.Kill();
        kept = child.HeldCount();
    }
    ASSERT_GT(kept, 0);
    ASSERT_LT(kept, kTreeFiles);

    CountingReporter errors;
    m_reporter = &errors;
    Open();
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), static_cast<size_t>(kept));
    ClickNow(IDC_EXECUTE);
    ExpectEndMessage();
    EXPECT_TRUE(errors.failed.empty()) << errors.failed.front();
    for (const auto& row : rows) {
        EXPECT_EQ(ReadFileBytes(m_files / ("E\\" + row[0])).size(), 10u) << row[0];
    }
    EXPECT_EQ(ExpectedWalk(m_files / "E\\tree", "tree").size(), static_cast<size_t>(kept));
}

// Killed after any number of Deletes, of copy rows or of move rows: none of the rows taken out
// comes back, whatever the load finds of them (a copy's target is not there).
TEST_F(MainWindowTest, KilledAfterDeletesAtARandomPressBringsNoneBack) {
    constexpr int kFiles = 300;
    constexpr int kPresses = 150;
    constexpr int kKills = 3;
    for (int i = 0; i < kFiles; ++i) {
        WriteFileOfSize(m_files / FileName(i), 10);
    }
    const char* fixed = getenv("AOGAME_KILL_SEED");
    const uint64_t base =
        fixed != nullptr && *fixed != '\0'
            ? strtoull(fixed, nullptr, 10)
            : (static_cast<uint64_t>(GetTickCount()) << 16) ^ GetCurrentProcessId();
    for (int k = 0; k < kKills && !HasFailure(); ++k) {
        const uint64_t seed = base + static_cast<uint64_t>(k);
        SCOPED_TRACE("seed " + std::to_string(seed) + " (AOGAME_KILL_SEED=" + std::to_string(base) +
                     " repeats this test's kills)");
        ChildOrder order;
        order.steps = Steps::kDropAndDeletes;
        order.mode = seed % 2 == 0 ? kModeCopy : kModeMove;
        order.files = m_files.Path();
        order.destination = m_files / "E";
        order.count = kFiles;
        order.nth = 1 + static_cast<int>((seed / 2) % kPresses);
        order.seed = seed;
        DeleteFileA((m_folder / "init.dat").c_str());
        {
            KilledProgram child;
            ASSERT_TRUE(child.StartAndWaitHeld(m_folder.Path(), order));
            child.Kill();
        }
        std::vector<int> left;
        for (int i = 0; i < kFiles; ++i) {
            left.push_back(i);
        }
        for (int row : DeletedRows(seed, kFiles, order.nth)) {
            left.erase(left.begin() + row);
        }
        Open();
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), left.size()) << order.nth << " presses";
        for (size_t r = 0; r < rows.size(); ++r) {
            ASSERT_EQ(rows[r][0], FileName(left[r])) << "row " << r;
        }
        CloseAndWait();
    }
}

// Killed a little while after a huge drop's rows came in: every row is back, though its
// records are far more than the system writes back by itself in that time. The wait is three
// times the second a row on the screen may wait for its record's count.
TEST_F(MainWindowTest, KilledSoonAfterAHugeDropsRowsShowedKeepsThemAll) {
    constexpr int kTreeFiles = 5000; // 11 MB of records
    constexpr int kShownMs = 3000;
    for (int i = 0; i < kTreeFiles; ++i) {
        WriteFileOfSize(m_files / ("tree\\" + FileName(i)), 10);
    }
    ChildOrder order;
    order.steps = Steps::kDropShown;
    order.mode = kModeCopy;
    order.files = m_files.Path();
    order.destination = m_files / "E";
    order.count = kTreeFiles;
    order.nth = kShownMs;
    {
        KilledProgram child;
        ASSERT_TRUE(child.StartAndWaitHeld(m_folder.Path(), order));
        child.Kill();
    }
    Open();
    EXPECT_EQ(Rows().size(), static_cast<size_t>(kTreeFiles));
}

// The child's side of every case above: skipped unless started by one of them.
TEST(KilledProgramChild, CarriesOutItsOrder) {
    if (!IsChild()) {
        GTEST_SKIP() << "started only by the kill tests";
    }
    RunChildOrder();
}
