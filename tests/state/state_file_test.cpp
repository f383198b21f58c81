#include <climits>
#include <cstring>

#include "tests/state/state_fixture.h"
#include "tests/support/state_records.h"

using namespace testing_support;

namespace {

using Row = std::vector<std::string>;

bool SameBytes(const TransferItem& left, const TransferItem& right) {
    return memcmp(&left, &right, sizeof left) == 0;
}

// One queued item of a save case: the record, whether a run has carried it out, whether the
// save must keep it, and the row the next start must show for it.
struct Queued {
    TransferItem record;
    bool carriedOut;
    bool saved;
    Row row;
};

const TransferItem kPartial = MakeItem("C:\\src\\a.bin", "a.bin", "E:\\a", 1000, 250, kModeCopy);
const TransferItem kDone = MakeItem("C:\\src\\done.txt", "done.txt", "E:\\a", 500, 500, kModeMove);
const TransferItem kUntouched =
    MakeItem("D:\\photos\\y\\b.jpg", "photos\\y\\b.jpg", "F:\\ソ", 3000, 0, kModeMove);
const TransferItem kEmptyFile = MakeItem("C:\\src\\zero", "zero", "G:\\z", 0, 0, kModeCopy);
// 3 GiB of which 1.5 GiB are done.
const TransferItem kBig = MakeItem("C:\\big.iso", "big.iso", "E:\\b", -1073741824, 1610612736, 1);
const TransferItem kOddMode = MakeItem("C:\\odd", "odd", "E:\\o", 10, 5, 7);

const Row kPartialRow = {"a.bin", "1000", "250", "25", "E:\\a", "cp"};
const Row kDoneRow = {"done.txt", "500", "500", "100", "E:\\a", "mv"};
const Row kUntouchedRow = {"photos\\y\\b.jpg", "3000", "0", "0", "F:\\ソ", "mv"};
const Row kEmptyFileRow = {"zero", "0", "0", "0", "G:\\z", "cp"};
const Row kBigRow = {"big.iso", "-1073741824", "1610612736", "-150", "E:\\b", "cp"};
const Row kOddModeRow = {"odd", "10", "5", "50", "E:\\o", "??"};

struct SaveCase {
    const char* label;
    std::vector<Queued> queue;
    size_t expectedLength;
};

const std::vector<SaveCase> kSaveCases = {
    {"three items, the middle one finished",
     {{kPartial, false, true, kPartialRow},
      {kDone, false, false, kDoneRow},
      {kUntouched, false, true, kUntouchedRow}},
     5928},
    {"three items, only the first finished: order kept",
     {{kDone, false, false, kDoneRow},
      {kPartial, false, true, kPartialRow},
      {kUntouched, false, true, kUntouchedRow}},
     5928},
    {"empty list", {}, 1296},
    {"every item finished",
     {{kDone, false, false, kDoneRow}, {kDone, true, false, kDoneRow}},
     1296},
    {"zero-byte items: kept until a run has carried them out",
     {{kEmptyFile, false, true, kEmptyFileRow},
      {kEmptyFile, true, false, kEmptyFileRow},
      {kBig, false, true, kBigRow},
      {kOddMode, false, true, kOddModeRow}},
     1296 + 3 * 2316},
};

} // namespace

// The bytes of a save, the rows the next start shows, and the bytes of the save after that.
TEST_F(StateFolderTest, SaveThenLoadThenSaveKeepsEveryByte) {
    for (const SaveCase& test : kSaveCases) {
        SCOPED_TRACE(test.label);
        WriteFileBytes("init.dat", std::string(20000, 'Z')); // an older, longer file

        StateHeader header = MakeHeader("", 99);
        memcpy(header.name, "garbage", 8);
        header.value = -5;
        TransferList items;
        std::vector<TransferItem> saved;
        std::vector<Row> rows;
        for (const Queued& queued : test.queue) {
            items.Append(queued.record);
            items.At(items.Count() - 1)->carriedOut = queued.carriedOut;
            if (queued.saved) {
                saved.push_back(queued.record);
                rows.push_back(queued.row);
            }
        }
        UnloadedRecords none;
        SaveState(header, "D:\\dest", items, none);

        const StateHeader expectedHeader =
            MakeHeader("D:\\dest", static_cast<int32_t>(saved.size()));
        const std::string bytes = ReadFileBytes("init.dat");
        EXPECT_EQ(bytes.size(), test.expectedLength);
        EXPECT_TRUE(bytes == StateFileBytes(expectedHeader, saved)) << "file bytes differ";
        EXPECT_TRUE(BytesOf(header) == BytesOf(expectedHeader)) << "the header buffer differs";
        EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"init.dat"});

        LoadedState next;
        next.Load();
        EXPECT_EQ(std::string(next.destination), "D:\\dest");
        EXPECT_EQ(next.queue.Rows(), rows);
        const std::vector<TransferItem> restored = next.queue.Records();
        ASSERT_EQ(restored.size(), saved.size());
        for (size_t i = 0; i < saved.size(); ++i) {
            EXPECT_TRUE(SameBytes(restored[i], saved[i])) << "record " << i;
        }
        EXPECT_TRUE(ReadFileBytes("init.dat") == bytes) << "the load changed the file";

        SaveState(next.header, next.destination, next.queue.items, next.unloaded);
        EXPECT_TRUE(ReadFileBytes("init.dat") == bytes) << "a second save differs";
    }
}

// Records are built in batches, each over the record the batch slot held before: a text
// shorter than the one before it in its slot must still leave only zeros after its terminator.
// Lengths rise and fall from item to item, and finished items shift every later one's slot.
TEST_F(StateFolderTest, EachSavedRecordHoldsOnlyItsOwnTexts) {
    TransferList items;
    std::vector<TransferItem> saved;
    for (int i = 0; i < 1000; ++i) {
        const char letter = static_cast<char>('a' + i % 26);
        const std::string name(static_cast<size_t>((i * 37) % 250 + 1), letter);
        const std::string source =
            "C:\\" + std::string(static_cast<size_t>((i * 71) % 700), letter) + "\\" + name;
        const std::string destination =
            "E:\\" + std::string(i % 3 == 0 ? 1000 : static_cast<size_t>(i % 10), letter);
        const bool finished = i % 7 == 3;
        const TransferItem record =
            MakeItem(source, name, destination, 100, finished ? 100 : i % 100, i % 2);
        items.Append(record);
        if (!finished) {
            saved.push_back(record);
        }
    }
    StateHeader header = MakeHeader("", 0);
    UnloadedRecords none;
    SaveState(header, "D:\\dest", items, none);
    EXPECT_TRUE(ReadFileBytes("init.dat") ==
                StateFileBytes(MakeHeader("D:\\dest", static_cast<int32_t>(saved.size())), saved));
}

// The reserved bytes and whatever follows the destination's terminator survive a start and a
// close; each restored item keeps its own destination and mode while the box changes.
TEST_F(StateFolderTest, HeaderBytesSurviveAndItemsKeepTheirOwnDestination) {
    StateHeader written = MakeHeader("F:\\b", 2);
    memcpy(written.destination + 5, "left over from a longer path", 28);
    memcpy(written.name, "another", 8); // name and value are not looked at on reading
    written.value = 12345;
    const TransferItem copied = MakeItem("C:\\x\\a.txt", "a.txt", "E:\\a", 4000, 1000, kModeCopy);
    TransferItem moved = MakeItem("C:\\x\\b.txt", "b.txt", "E:\\a", 4000, 0, kModeMove);
    memcpy(moved.name + 6, "tail bytes", 10); // after the terminator: never shown
    TransferItem movedAsSaved = moved;        // what follows a terminator is saved as zeros
    memset(movedAsSaved.name + 6, 0, 10);
    const std::string original = StateFileBytes(written, {copied, moved});
    WriteFileBytes("init.dat", original);

    LoadedState state;
    state.Load();
    EXPECT_EQ(std::string(state.destination), "F:\\b");
    EXPECT_TRUE(BytesOf(state.header) == BytesOf(written)) << "the header buffer differs";
    EXPECT_EQ(state.queue.Rows(), (std::vector<Row>{{"a.txt", "4000", "1000", "25", "E:\\a", "cp"},
                                                    {"b.txt", "4000", "0", "0", "E:\\a", "mv"}}));
    EXPECT_EQ(state.queue.progress.GetPos(), 0) << "the load leaves the bar to the refresh";

    SaveState(state.header, "G:\\c", state.queue.items, state.unloaded);
    StateHeader expected = written;
    memcpy(expected.destination, "G:\\c", 5);
    memcpy(expected.name, "no_name", 8);
    expected.value = 100;
    EXPECT_TRUE(ReadFileBytes("init.dat") == StateFileBytes(expected, {copied, movedAsSaved}));
}

// A destination that does not fit the header's field is cut inside it, between characters.
TEST_F(StateFolderTest, LongDestinationStaysInsideItsField) {
    struct Case {
        std::string destination;
        std::string stored;
    };
    std::string dbcs;
    for (int i = 0; i < 600; ++i) {
        dbcs += "ソ";
    }
    const std::vector<Case> cases = {
        {std::string(1023, 'd'), std::string(1023, 'd')},
        {std::string(1500, 'd'), std::string(1023, 'd')},
        {"x" + dbcs, "x" + dbcs.substr(0, 1022)}, // 511 whole characters after the x
        {dbcs, dbcs.substr(0, 1022)},             // the 512th would need byte 1023
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.destination.size());
        StateHeader header = MakeHeader("", 0);
        TransferList items;
        items.Append(kPartial);
        UnloadedRecords none;
        SaveState(header, test.destination.c_str(), items, none);
        const StateRecords saved = ReadStateRecords("init.dat");
        ASSERT_EQ(saved.items.size(), 1u);
        EXPECT_EQ(saved.trailingBytes, 0u);
        EXPECT_EQ(std::string(saved.header.destination), test.stored);
        EXPECT_EQ(saved.header.count, 1);
    }
}

// First start: an empty "init.dat" is made, the list and the box stay empty, and the file is
// held without sharing until set-up ends.
TEST_F(StateFolderTest, FirstStartCreatesAnEmptyFileAndHoldsIt) {
    StateHeader header{};
    CString destination;
    QueueWindow queue;
    UnloadedRecords unloaded;
    {
        CFile file;
        LoadState(file, header, destination, queue.items, unloaded);
        EXPECT_TRUE(file.IsOpen());
        const HANDLE other = CreateFileA("init.dat", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(other, INVALID_HANDLE_VALUE) << "the file is shared while set-up runs";
        if (other != INVALID_HANDLE_VALUE) {
            CloseHandle(other);
        }
    }
    EXPECT_TRUE(FileExists("init.dat"));
    EXPECT_EQ(ReadFileBytes("init.dat"), "");
    EXPECT_EQ(queue.items.Count(), 0);
    EXPECT_EQ(queue.list.GetItemCount(), 0);
    EXPECT_TRUE(destination.IsEmpty());
    EXPECT_TRUE(BytesOf(header) == BytesOf(StateHeader{}));
}

// Held open by someone else: the length query reports the file, the list stays empty.
TEST_F(StateFolderTest, LoadOfAFileHeldElsewhereThrowsNamingIt) {
    WriteFileBytes("init.dat", StateFileBytes(MakeHeader("E:\\x", 1), {kPartial}));
    const HANDLE other =
        CreateFileA("init.dat", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    LoadedState state;
    state.ExpectLoadFails();
    CloseHandle(other);
    EXPECT_EQ(state.queue.items.Count(), 0);
    EXPECT_TRUE(state.destination.IsEmpty());
}

namespace {

std::string Repeated(const std::string& unit, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) {
        text += unit;
    }
    return text;
}

template <size_t N> void Fill(char (&field)[N], const std::string& bytes) {
    ASSERT_EQ(bytes.size(), N);
    memcpy(field, bytes.data(), N);
}

struct DamageCase {
    const char* label;
    std::string bytes;
    std::string destination;
    std::vector<Row> rows;
    std::vector<std::string> sources;
};

std::vector<DamageCase> DamageCases() {
    const std::string a = BytesOf(kPartial);
    const std::string b = BytesOf(kUntouched);
    const auto file = [](int32_t count, const std::string& records) {
        return BytesOf(MakeHeader("E:\\x", count)) + records;
    };

    // Every string of the record and the header's destination fill their fields.
    TransferItem unterminated = kPartial;
    Fill(unterminated.source, std::string(1024, 's'));
    Fill(unterminated.name, std::string(256, 'n'));
    Fill(unterminated.destination, std::string(1024, 'd'));
    StateHeader unterminatedHeader = MakeHeader("", 1);
    Fill(unterminatedHeader.destination, std::string(1024, 'h'));

    // Double-byte characters up to the field's end: the cut must not split one.
    TransferItem doubleByte = kPartial;
    Fill(doubleByte.name, Repeated("ソ", 128));
    Fill(doubleByte.destination, "x" + Repeated("ソ", 511) + "x");
    StateHeader doubleByteHeader = MakeHeader("", 1);
    Fill(doubleByteHeader.destination, Repeated("ソ", 512));

    TransferItem oddMode = kPartial;
    oddMode.mode = -1;

    const std::string partialSource = "C:\\src\\a.bin";
    const std::string untouchedSource = "D:\\photos\\y\\b.jpg";
    return {
        {"one byte", "x", "", {}, {}},
        {"a header one byte short", file(1, a).substr(0, 1295), "", {}, {}},
        {"a header and nothing else", file(0, ""), "E:\\x", {}, {}},
        {"count larger than the records: stops at the short one",
         file(3, a + b.substr(0, 1000)),
         "E:\\x",
         {kPartialRow},
         {partialSource}},
        {"count smaller than the records", file(1, a + b), "E:\\x", {kPartialRow}, {partialSource}},
        {"count -1", file(-1, a + b), "E:\\x", {}, {}},
        {"count INT_MIN", file(INT32_MIN, a), "E:\\x", {}, {}},
        {"count INT_MAX with two records",
         file(INT32_MAX, a + b),
         "E:\\x",
         {kPartialRow, kUntouchedRow},
         {partialSource, untouchedSource}},
        {"strings without terminators",
         BytesOf(unterminatedHeader) + BytesOf(unterminated),
         std::string(1023, 'h'),
         {{std::string(255, 'n'), "1000", "250", "25", std::string(1023, 'd'), "cp"}},
         {std::string(1023, 's')}},
        {"double-byte strings without terminators",
         BytesOf(doubleByteHeader) + BytesOf(doubleByte),
         Repeated("ソ", 511),
         {{Repeated("ソ", 127), "1000", "250", "25", "x" + Repeated("ソ", 511), "cp"}},
         {partialSource}},
        {"modes other than 0 and 1",
         file(2, BytesOf(oddMode) + BytesOf(kOddMode)),
         "E:\\x",
         {{"a.bin", "1000", "250", "25", "E:\\a", "??"}, kOddModeRow},
         {partialSource, "C:\\odd"}},
    };
}

} // namespace

// A damaged file gives what it really holds and nothing more, and is not changed by the load.
TEST_F(StateFolderTest, DamagedFileLoadsWhatItHolds) {
    for (const DamageCase& test : DamageCases()) {
        SCOPED_TRACE(test.label);
        WriteFileBytes("init.dat", test.bytes);
        LoadedState state;
        ASSERT_NO_THROW(state.Load());
        EXPECT_EQ(std::string(state.destination), test.destination);
        EXPECT_EQ(state.queue.Rows(), test.rows);
        const std::vector<TransferItem> records = state.queue.Records();
        ASSERT_EQ(records.size(), test.sources.size());
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_NE(memchr(records[i].source, 0, sizeof records[i].source), nullptr);
            EXPECT_NE(memchr(records[i].name, 0, sizeof records[i].name), nullptr);
            EXPECT_NE(memchr(records[i].destination, 0, sizeof records[i].destination), nullptr);
            EXPECT_EQ(std::string(records[i].source), test.sources[i]);
        }
        EXPECT_TRUE(ReadFileBytes("init.dat") == test.bytes) << "the load changed the file";
    }
}
