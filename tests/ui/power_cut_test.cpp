// A power cut at any instant: the program's folder, its files and their destination sit on
// the tests' power-cut file system, in either of its models (file data only, or a journaling
// file system's names and sizes too); a child process runs the real window up to a chosen
// instant, the power is cut there (the writes since each file's last flush lost, or a seeded
// part of them kept, and in the names model a prefix of the changes of names since the last
// flush kept) and the child ended. On the volume mounted anew, a new window must load
// init.dat with no error, show only rows that were queued, show every row whose work had not
// reached the disk, and run to its end with no error, every row finished, no byte of any file
// lost.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>

#include "tests/support/power_cut_volume.h"
#include "tests/support/state_records.h"
#include "tests/ui/killed_program.h"
#include "tests/ui/main_window_fixture.h"
#include "transfer/run/ahead_copies.h"

namespace testing_support {
// For the tests' names.
static void PrintTo(PowerCutModel model, std::ostream* out) {
    *out << (model == PowerCutModel::kNames ? "names" : "data only");
}
} // namespace testing_support

using namespace testing_support;
using namespace ui_testing;
using namespace crash_testing;
using test_hooks::Place;

namespace {

constexpr int kFiles = 4;
constexpr int kTreeFiles = 40;        // the long drop's
constexpr size_t kBigFile = 3u << 20; // over one chunk of a copy

struct CutCase {
    const char* name;
    Steps steps;
    TransferMode mode;
    bool otherVolume; // the destination on a volume of its own: moves copy and delete
    HoldAt hold;
    Place place;
    int nth;
    CutKeeps keeps;
    bool journalOnDisk = false; // cut once init.dat has nothing unflushed
    int helpers = 0;            // small files carried out ahead of the worker
    // The crash states of known faults, made certain: the child cuts the power itself where
    // it is held, so nothing the program does after that instant reaches the disk.
    bool cutInChild = false;
    bool firstEmpty = false;         // file 0 has no bytes
    bool firstBig = false;           // file 0 takes several chunks of a copy
    bool countFlushedInCopy = false; // the first partial count waits for init.dat's flush
};

const CutCase kChosen[] = {
    {"InTheMiddleOfALongDrop", Steps::kLongDrop, kModeCopy, false, HoldAt::kPlace, Place::kScanStep,
     kTreeFiles / 2, kKeepSome},
    {"RightAfterADrop", Steps::kDrop, kModeCopy, false, HoldAt::kAfterSteps, Place::kCount, 1,
     kKeepSome},
    {"RightAfterADelete", Steps::kDropAndDelete, kModeMove, false, HoldAt::kAfterSteps,
     Place::kCount, 1, kKeepSome},
    {"InTheMiddleOfCopies", Steps::kDropAndRun, kModeCopy, false, HoldAt::kPlace,
     Place::kItemSettled, 2, kKeepNothing, true},
    {"InTheMiddleOfCopiesSomeKept", Steps::kDropAndRun, kModeCopy, false, HoldAt::kPlace,
     Place::kItemSettled, 3, kKeepSome, true},
    {"InTheMiddleOfACopy", Steps::kDropAndRun, kModeCopy, false, HoldAt::kInCopy, Place::kCount, 1,
     kKeepNothing},
    {"JustBeforeARename", Steps::kDropAndRun, kModeMove, false, HoldAt::kPlace,
     Place::kMoveRenaming, 2, kKeepNothing},
    {"JustAfterARename", Steps::kDropAndRun, kModeMove, false, HoldAt::kPlace, Place::kMoveRenamed,
     1, kKeepNothing},
    {"InTheMiddleOfRenames", Steps::kDropAndRun, kModeMove, false, HoldAt::kPlace,
     Place::kItemSettled, 2, kKeepSome},
    {"InTheMiddleOfMovesAcrossVolumes", Steps::kDropAndRun, kModeMove, true, HoldAt::kPlace,
     Place::kItemSettled, 2, kKeepNothing},
    {"BetweenTheCopyAndTheDeleteOfAMove", Steps::kDropAndRun, kModeMove, true, HoldAt::kPlace,
     Place::kMoveDeleting, 1, kKeepNothing},
    {"DuringTheClosesSave", Steps::kDropAndClose, kModeCopy, false, HoldAt::kPlace,
     Place::kStateSaveWritten, 1, kKeepSome},
    // Several renames in flight at once, on the helpers and the worker.
    {"JustBeforeARenameAmongSeveral", Steps::kDropAndRun, kModeMove, false, HoldAt::kPlace,
     Place::kMoveRenaming, 2, kKeepNothing, false, AheadCopies::kDefaultHelpers},
    {"InTheMiddleOfRenamesAmongSeveral", Steps::kDropAndRun, kModeMove, false, HoldAt::kPlace,
     Place::kItemSettled, 2, kKeepSome, false, AheadCopies::kDefaultHelpers},
    {"InTheMiddleOfCopiesAmongSeveral", Steps::kDropAndRun, kModeCopy, false, HoldAt::kPlace,
     Place::kItemSettled, 2, kKeepSome, true, AheadCopies::kDefaultHelpers},
    {"RightAfterADeleteOfACopy", Steps::kDropAndDelete, kModeCopy, false, HoldAt::kAfterSteps,
     Place::kCount, 1, kKeepSome},
    {"RightAfterTheClosesRename", Steps::kDropAndClose, kModeMove, false, HoldAt::kAfterSteps,
     Place::kCount, 1, kKeepSome},
    {"AfterAStopOfCopies", Steps::kDropRunAndStop, kModeCopy, false, HoldAt::kAfterSteps,
     Place::kItemSettled, 2, kKeepSome},
    {"AfterAStopOfMovesAcrossVolumes", Steps::kDropRunAndStop, kModeMove, true, HoldAt::kAfterSteps,
     Place::kItemSettled, 2, kKeepNothing},
};

// Pages written back and names lost, and the other way round.
constexpr CutKeeps kPagesNotNames{Kept::kEverything, Kept::kNothing};
constexpr CutKeeps kNamesNotPages{Kept::kNothing, Kept::kEverything};

// The faults a journaling file system's power cut showed, each held at its instant, where the
// child cuts the power with the cut that brings it out.
const CutCase kFaults[] = {
    // A move by rename marked finished with no flush after its rename: the mark's page is
    // written back, the rename is not.
    {.name = "MoveMarkedFinishedBeforeItsRenameIsDurable",
     .steps = Steps::kDropAndRun,
     .mode = kModeMove,
     .otherVolume = false,
     .hold = HoldAt::kPlace,
     .place = Place::kItemSettled,
     .nth = 1,
     .keeps = kPagesNotNames,
     .cutInChild = true},
    // An empty file's copy marked finished while its target's creation is not durable.
    {.name = "EmptyCopyWhoseTargetsCreationWasLost",
     .steps = Steps::kDropAndRun,
     .mode = kModeCopy,
     .otherVolume = false,
     .hold = HoldAt::kPlace,
     .place = Place::kItemSettled,
     .nth = 1,
     .keeps = kPagesNotNames,
     .cutInChild = true,
     .firstEmpty = true},
    // A move across volumes: its count, written over its in-flight mark, is on the disk, its
    // finished mark is not, its source is deleted and its target whole.
    {.name = "MoveAcrossVolumesCountedDeletedAndNotMarked",
     .steps = Steps::kDropAndRun,
     .mode = kModeMove,
     .otherVolume = true,
     .hold = HoldAt::kPlace,
     .place = Place::kItemSettled,
     .nth = 1,
     .keeps = kNamesNotPages,
     .cutInChild = true,
     .firstBig = true,
     .countFlushedInCopy = true},
    // Copies, then the close, whose save leaves finished copies out, then a cut: the targets'
    // bytes were never flushed.
    {.name = "CopiesThenTheCloseThenACut",
     .steps = Steps::kDropRunAndClose,
     .mode = kModeCopy,
     .otherVolume = false,
     .hold = HoldAt::kAfterSteps,
     .place = Place::kCount,
     .nth = 1,
     .keeps = kNamesNotPages,
     .cutInChild = true},
};

void PrintTo(const CutCase& cut, std::ostream* out) {
    *out << cut.name;
}

const char* ModelName(PowerCutModel model) {
    return model == PowerCutModel::kNames ? "Names" : "DataOnly";
}

using CaseAndModel = std::tuple<CutCase, PowerCutModel>;

std::string CaseName(const ::testing::TestParamInfo<CaseAndModel>& param) {
    return std::string(std::get<0>(param.param).name) + "_" + ModelName(std::get<1>(param.param));
}

// What the test wrote goes to the disk before the child starts: the cut is about the child's
// writes, not the fixture's.
void FlushToDisk(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    EXPECT_TRUE(FlushFileBuffers(file)) << path;
    CloseHandle(file);
}

class PowerCutTest : public MainWindowTest {
protected:
    // Cuts the power at the case's instant and checks the next start and its run.
    void CutAndRestart(const CutCase& cut, PowerCutModel model, uint64_t seed);
    // Unmounts and forgets the volumes, for the next cut.
    void Forget();

private:
    std::string Source(size_t i) const { return m_disk->Path() + "\\files\\" + m_names[i]; }
    std::string Target(size_t i) const { return m_destination + "\\" + m_names[i]; }

    std::unique_ptr<PowerCutVolume> m_disk;
    std::unique_ptr<PowerCutVolume> m_other;
    std::string m_destination;
    std::vector<std::string> m_names; // the files as rows name them
    std::vector<std::string> m_contents;
};

void PowerCutTest::CutAndRestart(const CutCase& cut, PowerCutModel model, uint64_t seed) {
    m_disk = std::make_unique<PowerCutVolume>(model);
    if (!m_disk->Mounted()) {
        GTEST_SKIP() << m_disk->SkipReason();
    }
    if (cut.otherVolume) {
        m_other = std::make_unique<PowerCutVolume>(model);
        ASSERT_TRUE(m_other->Mounted()) << m_other->SkipReason();
        m_destination = m_other->Path() + "\\E";
    } else {
        m_destination = m_disk->Path() + "\\files\\E";
    }
    const std::string run = m_disk->Path() + "\\run";
    MakeFolders(run);
    const bool tree = cut.steps == Steps::kLongDrop;
    const int files = tree ? kTreeFiles : kFiles;
    for (int i = 0; i < files; ++i) {
        m_names.push_back(tree ? "tree\\" + FileName(i) : FileName(i));
        // Several pages each, so a cut can keep part of a file.
        const bool big = (cut.hold == HoldAt::kInCopy || cut.firstBig) && i == 0;
        const size_t size = cut.firstEmpty && i == 0 ? 0 : big ? kBigFile : 9000 + 1000 * i;
        WriteFileOfSize(Source(m_names.size() - 1), size);
        FlushToDisk(Source(m_names.size() - 1));
        m_contents.push_back(ReadFileBytes(Source(m_names.size() - 1)));
    }

    ChildOrder order;
    order.steps = cut.steps;
    order.mode = cut.mode;
    order.files = m_disk->Path() + "\\files";
    order.destination = m_destination;
    order.count = tree ? 0 : kFiles;
    order.hold = cut.hold;
    order.place = cut.place;
    order.nth = cut.nth;
    order.helpers = cut.helpers;
    if (cut.cutInChild) {
        order.cutAtHold = m_disk->Path() + "\t" + CutOrder(seed, cut.keeps);
        if (m_other) {
            order.cutAtHold += ";" + m_other->Path() + "\t" + CutOrder(seed + 1, cut.keeps);
        }
    }
    if (cut.countFlushedInCopy) {
        order.flushedInCopy = m_disk->Path() + "\trun\\init.dat";
    }
    {
        KilledProgram child;
        ASSERT_TRUE(child.StartAndWaitHeld(run, order));
        if (cut.journalOnDisk) {
            // The journal flushes what it wrote within a second or so: the finished marks are
            // then on the disk, whatever became of the files they stand for.
            EXPECT_TRUE(WaitUntil([&] { return !m_disk->Unflushed("run\\init.dat"); }));
        }
        ASSERT_TRUE(m_disk->Cut(seed, cut.keeps));
        if (m_other) {
            ASSERT_TRUE(m_other->Cut(seed + 1, cut.keeps));
        }
        child.Kill();
    }
    ASSERT_TRUE(m_disk->Restart()) << "the volume could not be mounted anew";
    if (m_other) {
        ASSERT_TRUE(m_other->Restart()) << "the other volume could not be mounted anew";
    }

    // A run takes up an item only once init.dat holds it on the disk, so from the first item
    // taken up on, every row whose work is not on the disk must come back.
    const bool queueOnDisk = cut.steps == Steps::kDropAndRun ||
                             cut.steps == Steps::kDropRunAndStop ||
                             cut.steps == Steps::kDropRunAndClose;
    const bool copy = cut.mode == kModeCopy;
    auto whole = [&](const std::string& path, size_t i) {
        return FileExists(path) && ReadFileBytes(path) == m_contents[i];
    };
    // A move copied across volumes and not yet deleted is done too: it is whole in both places.
    auto done = [&](size_t i) { return whole(Target(i), i); };
    std::vector<bool> doneAtCut;
    for (size_t i = 0; i < m_names.size(); ++i) {
        doneAtCut.push_back(done(i));
    }

    ASSERT_TRUE(SetCurrentDirectoryA(run.c_str()));
    CountingReporter errors;
    m_reporter = &errors;
    Open();
    const auto rows = Rows();
    std::set<std::string> shown;
    for (const auto& row : rows) {
        SCOPED_TRACE("row " + row[0]);
        EXPECT_NE(std::find(m_names.begin(), m_names.end(), row[0]), m_names.end())
            << "a row that was never queued";
        EXPECT_TRUE(shown.insert(row[0]).second) << "shown twice";
        EXPECT_EQ(row[4], m_destination);
        EXPECT_EQ(row[5], copy ? "cp" : "mv");
    }
    for (size_t i = 0; i < m_names.size() && queueOnDisk; ++i) {
        EXPECT_TRUE(doneAtCut[i] || shown.count(m_names[i]) == 1)
            << m_names[i] << ": not done on the disk, and its row is gone";
    }

    ClickNow(IDC_EXECUTE);
    ExpectEndMessage();
    EXPECT_TRUE(errors.failed.empty()) << errors.failed.front();
    for (const auto& row : Rows()) {
        EXPECT_EQ(row[2], row[1]) << row[0] << ": unfinished after the run";
    }
    for (size_t i = 0; i < m_names.size(); ++i) {
        SCOPED_TRACE(m_names[i]);
        const bool atSource = whole(Source(i), i);
        const bool atTarget = whole(Target(i), i);
        EXPECT_TRUE(atSource || atTarget) << "the file is lost";
        EXPECT_TRUE(atTarget || !FileExists(Target(i))) << "a target left short";
        if (copy) {
            EXPECT_TRUE(atSource) << "a copy's source changed";
        }
        if (shown.count(m_names[i]) == 1 || (queueOnDisk && cut.steps != Steps::kDropAndDelete)) {
            EXPECT_TRUE(atTarget) << "a queued file was not carried out";
        }
    }
    CloseAndWait();
    const StateRecords saved = ReadStateRecords(run + "\\init.dat");
    EXPECT_TRUE(saved.hasHeader);
    EXPECT_EQ(saved.header.count, 0);
    EXPECT_TRUE(saved.items.empty());
    ASSERT_TRUE(SetCurrentDirectoryA(m_folder.Path().c_str()));
}

void PowerCutTest::Forget() {
    m_thread.reset();
    m_dialog = nullptr;
    SetCurrentDirectoryA(m_folder.Path().c_str());
    m_disk.reset();
    m_other.reset();
    m_names.clear();
    m_contents.clear();
}

class PowerCutAtChosenInstant : public PowerCutTest,
                                public ::testing::WithParamInterface<CaseAndModel> {};

class PowerCutAtAFaultsInstant : public PowerCutAtChosenInstant {};

// The seeds of the random cuts: AOGAME_POWER_CUT_SEED repeats a run's; AOGAME_POWER_CUTS
// (the soak sets 50) says how many cuts the random cases make together.
constexpr int kRandomCases = 10;

uint64_t BaseSeed() {
    const char* fixed = getenv("AOGAME_POWER_CUT_SEED");
    if (fixed != nullptr && *fixed != '\0') {
        return strtoull(fixed, nullptr, 10);
    }
    static const uint64_t seed =
        (static_cast<uint64_t>(GetTickCount()) << 16) ^ GetCurrentProcessId();
    return seed;
}

int TotalCuts() {
    const char* count = getenv("AOGAME_POWER_CUTS");
    const int cuts = count != nullptr ? atoi(count) : 0;
    return cuts > 0 ? cuts : 5;
}

uint64_t Next(uint64_t& state) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 33;
}

// A case of the table with its instant drawn from the seed: which item, which place.
CutCase RandomCase(uint64_t seed) {
    uint64_t state = seed;
    CutCase cut = kChosen[Next(state) % std::size(kChosen)];
    const int span = cut.steps == Steps::kLongDrop ? kTreeFiles : kFiles;
    const bool placed = cut.hold == HoldAt::kPlace || cut.steps == Steps::kDropRunAndStop;
    if (placed && cut.place != Place::kStateSaveWritten) { // once a close
        cut.nth = 1 + static_cast<int>(Next(state) % static_cast<uint64_t>(span));
        if (cut.place == Place::kMoveRenamed && cut.otherVolume) {
            cut.place = Place::kMoveDeleting;
        }
    }
    const Kept kinds[] = {Kept::kNothing, Kept::kSome, Kept::kSome, Kept::kEverything};
    cut.keeps.pages = Next(state) % 4 == 0 ? Kept::kNothing : Kept::kSome;
    cut.keeps.names = kinds[Next(state) % std::size(kinds)];
    cut.journalOnDisk = cut.steps == Steps::kDropAndRun && Next(state) % 2 == 0;
    return cut;
}

class PowerCutAtRandomInstant
    : public PowerCutTest,
      public ::testing::WithParamInterface<std::tuple<int, PowerCutModel>> {};

const auto kModels = ::testing::Values(PowerCutModel::kDataOnly, PowerCutModel::kNames);

} // namespace

TEST_P(PowerCutAtChosenInstant, NextStartShowsWhatWasLeftAndLosesNoByte) {
    const auto [cut, model] = GetParam();
    CutAndRestart(cut, model, 1);
}

INSTANTIATE_TEST_SUITE_P(CutAt, PowerCutAtChosenInstant,
                         ::testing::Combine(::testing::ValuesIn(kChosen), kModels), CaseName);

TEST_P(PowerCutAtAFaultsInstant, NextStartShowsWhatWasLeftAndLosesNoByte) {
    const auto [cut, model] = GetParam();
    CutAndRestart(cut, model, 1);
}

INSTANTIATE_TEST_SUITE_P(Fault, PowerCutAtAFaultsInstant,
                         ::testing::Combine(::testing::ValuesIn(kFaults), kModels), CaseName);

TEST_P(PowerCutAtRandomInstant, NextStartShowsWhatWasLeftAndLosesNoByte) {
    const auto [slot, model] = GetParam();
    const int total = TotalCuts();
    if (slot >= total) {
        GTEST_SKIP() << "only " << total << " random cuts in this run (AOGAME_POWER_CUTS)";
    }
    for (int c = slot; c < total && !HasFatalFailure() && !IsSkipped(); c += kRandomCases) {
        const uint64_t seed = BaseSeed() + static_cast<uint64_t>(c);
        const CutCase cut = RandomCase(seed);
        std::ostringstream trace;
        trace << "seed " << seed << " (AOGAME_POWER_CUT_SEED=" << BaseSeed()
              << " AOGAME_POWER_CUTS=" << total << " repeat it in this test): " << cut.name
              << " at place " << static_cast<int>(cut.place) << ", nth " << cut.nth << ", keeping "
              << (cut.keeps.pages == Kept::kSome ? "some writes" : "no write") << " and "
              << (cut.keeps.names == Kept::kNothing ? "no"
                  : cut.keeps.names == Kept::kSome  ? "some"
                                                    : "every")
              << " change of names of the " << ModelName(model) << " model"
              << (cut.journalOnDisk ? ", init.dat flushed" : "")
              << (cut.helpers > 0 ? ", with helpers" : "");
        SCOPED_TRACE(trace.str());
        CutAndRestart(cut, model, seed);
        if (HasFailure()) {
            break;
        }
        Forget();
    }
}

INSTANTIATE_TEST_SUITE_P(Seeded, PowerCutAtRandomInstant,
                         ::testing::Combine(::testing::Range(0, kRandomCases), kModels),
                         [](const ::testing::TestParamInfo<std::tuple<int, PowerCutModel>>& p) {
                             return std::to_string(std::get<0>(p.param)) + "_" +
                                    ModelName(std::get<1>(p.param));
                         });
