// The named streams a copy carries. No volume under Wine keeps named streams: opening
// "a.txt:Zone.Identifier" makes a separate file of that name beside a.txt, the stream search
// finds nothing and no volume says FILE_NAMED_STREAMS. These tests stand in for the two things
// such a volume does that Wine does not: it says it keeps named streams, and its stream search
// lists them (here: the files named "a.txt:..." beside a.txt, which is where Wine keeps what is
// written to "a.txt:..."). A folder named "fat" stands for a volume that keeps no streams. The
// streams' data goes through the real file calls; only the faults below stand in for a volume
// that refuses a stream.
#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "framework/win32.h"
#include "tests/support/window_test.h"
#include "tests/transfer/engine_fixtures.h"
#include "transfer/copy/copy_file.h"
#include "transfer/copy/named_streams.h"
#include "transfer/copy/transfer_one.h"

using namespace testing_support;
using namespace engine_testing;

namespace {

constexpr char kMark[] = "[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=https://example.com/setup.exe\r\n";

enum class Fault {
    kNone,
    kTargetStreamRefused, // the target's volume refuses to create the stream
    kTargetStreamWrite,   // the stream opens, its write fails (a full or failing disk)
    kSourceStreamRefused, // the source's stream cannot be read (taken by another program)
};

// What the stand-in calls do; set by the test, read by the copy on the test's thread.
struct StandIn {
    Fault fault = Fault::kNone;
    const wchar_t* faultyStream = L":Zone.Identifier";
    int volumeAsked = 0;
    std::vector<std::wstring> opened; // every stream path opened, in order
};
StandIn g_standIn;

BOOL StandInVolumeFlags(HANDLE file, DWORD* flags) {
    ++g_standIn.volumeAsked;
    std::vector<BYTE> room(sizeof(FILE_NAME_INFO) + 32768 * sizeof(WCHAR));
    auto* info = reinterpret_cast<FILE_NAME_INFO*>(room.data());
    if (!GetFileInformationByHandleEx(file, FileNameInfo, info, static_cast<DWORD>(room.size()))) {
        return FALSE;
    }
    const std::wstring name(info->FileName, info->FileNameLength / sizeof(WCHAR));
    *flags = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
    if (name.find(L"\\fat\\") == std::wstring::npos) {
        *flags |= FILE_NAMED_STREAMS | FILE_PERSISTENT_ACLS;
    }
    return TRUE;
}

struct StreamSearch {
    std::vector<WIN32_FIND_STREAM_DATA> found;
    size_t next = 0;
};

bool TakeNext(StreamSearch& search, LPVOID data) {
    if (search.next == search.found.size()) {
        SetLastError(ERROR_HANDLE_EOF);
        return false;
    }
    *static_cast<WIN32_FIND_STREAM_DATA*>(data) = search.found[search.next++];
    return true;
}

void AddFound(StreamSearch& search, const std::wstring& name, LONGLONG size) {
    WIN32_FIND_STREAM_DATA entry{};
    entry.StreamSize.QuadPart = size;
    wcsncpy(entry.cStreamName, name.c_str(), sizeof entry.cStreamName / sizeof(WCHAR) - 1);
    search.found.push_back(entry);
}

// The main stream, then one ":name:$DATA" for every "file:name" beside the file.
HANDLE WINAPI StandInFindFirst(LPCWSTR path, STREAM_INFO_LEVELS, LPVOID data, DWORD) {
    WIN32_FILE_ATTRIBUTE_DATA main;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &main)) {
        return INVALID_HANDLE_VALUE;
    }
    auto* search = new StreamSearch;
    AddFound(*search, L"::$DATA", main.nFileSizeLow);
    const std::wstring whole(path);
    const size_t slash = whole.rfind(L'\\');
    const std::wstring folder = whole.substr(0, slash + 1);
    const std::wstring prefix = whole.substr(slash + 1) + L":";
    WIN32_FIND_DATAW entry;
    const HANDLE find = FindFirstFileW((folder + L"*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name(entry.cFileName);
            if (name.compare(0, prefix.size(), prefix) == 0) {
                AddFound(*search, L":" + name.substr(prefix.size()) + L":$DATA",
                         entry.nFileSizeLow);
            }
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    TakeNext(*search, data);
    return reinterpret_cast<HANDLE>(search);
}

BOOL WINAPI StandInFindNext(HANDLE search, LPVOID data) {
    return TakeNext(*reinterpret_cast<StreamSearch*>(search), data);
}

BOOL WINAPI StandInFindClose(HANDLE search) {
    delete reinterpret_cast<StreamSearch*>(search);
    return TRUE;
}

HANDLE StandInOpen(LPCWSTR path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    g_standIn.opened.emplace_back(path);
    const std::wstring name(path);
    const std::wstring faulty(g_standIn.faultyStream);
    const bool faultyOne = name.size() >= faulty.size() &&
                           name.compare(name.size() - faulty.size(), faulty.size(), faulty) == 0;
    const bool writing = (access & GENERIC_WRITE) != 0;
    if (faultyOne && ((g_standIn.fault == Fault::kTargetStreamRefused && writing) ||
                      (g_standIn.fault == Fault::kSourceStreamRefused && !writing))) {
        SetLastError(writing ? ERROR_ACCESS_DENIED : ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    if (faultyOne && g_standIn.fault == Fault::kTargetStreamWrite && writing) {
        access = GENERIC_READ; // created, but every write fails
    }
    return CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
}

// Installs the stand-in calls for the life of a test and puts the system's back.
class StandInStreams {
public:
    StandInStreams() : m_saved(NamedStreamCalls()) {
        g_standIn = StandIn{};
        StreamCalls& calls = NamedStreamCalls();
        calls.volumeFlags = StandInVolumeFlags;
        calls.findFirst = StandInFindFirst;
        calls.findNext = StandInFindNext;
        calls.findClose = StandInFindClose;
        calls.open = StandInOpen;
    }
    ~StandInStreams() { NamedStreamCalls() = m_saved; }
    StandInStreams(const StandInStreams&) = delete;
    StandInStreams& operator=(const StandInStreams&) = delete;

private:
    StreamCalls m_saved;
};

BOOL Copy(const std::string& from, const std::string& to, LPPROGRESS_ROUTINE progress = nullptr,
          LPVOID data = nullptr, BOOL* cancel = nullptr) {
    return CopyFileWithProgress(from.c_str(), to.c_str(), progress, data, cancel,
                                COPY_FILE_RESTARTABLE);
}

// A downloaded program: its data, its mark of the web and a stream of more than one chunk.
void WriteDownload(const std::string& path, std::string& thumb) {
    WriteFileBytes(path, "MZ program bytes");
    thumb.assign(150 * 1024, '\0');
    for (size_t i = 0; i < thumb.size(); ++i) {
        thumb[i] = static_cast<char>('a' + i % 23);
    }
    WriteFileBytes(path + ":thumb", thumb);
    WriteFileBytes(path + ":Zone.Identifier", kMark);
}

TEST(NamedStreams, TheMarkOfTheWebAndEveryOtherStreamCarriedFirstToLast) {
    const StandInStreams standIn;
    TempFolder temp;
    std::string thumb;
    WriteDownload(temp / "setup.exe", thumb);
    ASSERT_TRUE(Copy(temp / "setup.exe", temp / "copy.exe"));
    EXPECT_EQ(ReadFileBytes(temp / "copy.exe"), "MZ program bytes");
    EXPECT_EQ(ReadFileBytes(temp / "copy.exe:Zone.Identifier"), kMark);
    EXPECT_EQ(ReadFileBytes(temp / "copy.exe:thumb"), thumb);
    // The mark first, so a later stream's failure never leaves a copy without it.
    ASSERT_GE(g_standIn.opened.size(), 2u);
    EXPECT_NE(g_standIn.opened[0].find(L"setup.exe:Zone.Identifier"), std::wstring::npos);
    EXPECT_NE(g_standIn.opened[1].find(L"copy.exe:Zone.Identifier"), std::wstring::npos);
    // The source is only read.
    EXPECT_EQ(ReadFileBytes(temp / "setup.exe:Zone.Identifier"), kMark);
    EXPECT_EQ(ReadFileBytes(temp / "setup.exe:thumb"), thumb);
}

DWORD CALLBACK RecordDone(LARGE_INTEGER, LARGE_INTEGER done, LARGE_INTEGER, LARGE_INTEGER, DWORD,
                          DWORD, HANDLE, HANDLE, LPVOID reported) {
    static_cast<std::vector<LONGLONG>*>(reported)->push_back(done.QuadPart);
    return PROGRESS_CONTINUE;
}

// A stream not carried fails the copy with the system's error and leaves the target as a
// failed copy leaves it: every byte of its data, marked for the next attempt, which then
// carries the streams without writing the data again.
TEST(NamedStreams, AStreamNotCarriedFailsTheCopyAndTheNextAttemptCarriesIt) {
    struct Case {
        const char* what;
        Fault fault;
        DWORD error;
    };
    const Case cases[] = {
        {"target stream refused", Fault::kTargetStreamRefused, ERROR_ACCESS_DENIED},
        {"target stream write fails", Fault::kTargetStreamWrite, ERROR_ACCESS_DENIED},
        {"source stream unreadable", Fault::kSourceStreamRefused, ERROR_SHARING_VIOLATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StandInStreams standIn;
        TempFolder temp;
        std::string thumb;
        WriteDownload(temp / "setup.exe", thumb);
        g_standIn.fault = c.fault;
        EXPECT_FALSE(Copy(temp / "setup.exe", temp / "copy.exe"));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(ReadFileBytes(temp / "copy.exe"), "MZ program bytes");

        g_standIn.fault = Fault::kNone;
        std::vector<LONGLONG> reported;
        ASSERT_TRUE(Copy(temp / "setup.exe", temp / "copy.exe", RecordDone, &reported));
        EXPECT_EQ(reported, std::vector<LONGLONG>{16}); // taken up at its end
        EXPECT_EQ(ReadFileBytes(temp / "copy.exe:Zone.Identifier"), kMark);
        EXPECT_EQ(ReadFileBytes(temp / "copy.exe:thumb"), thumb);
    }
}

// Through the run's step: the copy error, the item unfinished and a moved source kept; the next
// run finishes it with its streams.
TEST(NamedStreams, AStreamNotCarriedIsTheCopyErrorAndTheNextRunFinishesTheItem) {
    for (const int32_t mode : {kModeCopy, kModeMove}) {
        SCOPED_TRACE(mode == kModeCopy ? "copy" : "move");
        const StandInStreams standIn;
        TempFolder temp;
        std::string thumb;
        WriteDownload(temp / "setup.exe", thumb);
        // In move mode an earlier target makes the rename fail, so the file is copied.
        WriteFileBytes(temp / "dest\\setup.exe", "earlier");
        TransferItem item = MakeFileItem(temp / "setup.exe", "setup.exe", temp / "dest", mode);
        BOOL cancel = 0;
        g_standIn.fault = Fault::kTargetStreamWrite;
        const TransferResult failed = TransferOnThread(item, cancel);
        EXPECT_FALSE(failed.result);
        ASSERT_EQ(failed.reports.size(), 1u);
        EXPECT_EQ(failed.reports[0].what, Report::kCopyFailed);
        EXPECT_NE(item.transferred, item.size) << "would pass for finished";
        EXPECT_EQ(ReadFileBytes(temp / "setup.exe"), "MZ program bytes");

        g_standIn.fault = Fault::kNone;
        const TransferResult again = TransferOnThread(item, cancel);
        EXPECT_TRUE(again.result);
        EXPECT_TRUE(again.reports.empty());
        EXPECT_EQ(item.transferred, item.size);
        EXPECT_EQ(ReadFileBytes(temp / "dest\\setup.exe:Zone.Identifier"), kMark);
        EXPECT_EQ(ReadFileBytes(temp / "dest\\setup.exe:thumb"), thumb);
        EXPECT_EQ(FileExists(temp / "setup.exe"), mode == kModeCopy);
    }
}

TEST(NamedStreams, ATargetVolumeWithoutStreamsGetsTheDataAloneAsTheSystemsCopyDoes) {
    const StandInStreams standIn;
    TempFolder temp;
    std::string thumb;
    WriteDownload(temp / "setup.exe", thumb);
    ASSERT_TRUE(CreateDirectoryA((temp / "fat").c_str(), nullptr));
    ASSERT_TRUE(Copy(temp / "setup.exe", temp / "fat\\copy.exe"));
    EXPECT_EQ(ReadFileBytes(temp / "fat\\copy.exe"), "MZ program bytes");
    EXPECT_FALSE(FileExists(temp / "fat\\copy.exe:Zone.Identifier"));
    EXPECT_FALSE(FileExists(temp / "fat\\copy.exe:thumb"));
}

DWORD CALLBACK StopOnFirstChunk(LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, DWORD,
                                DWORD reason, HANDLE, HANDLE, LPVOID cancel) {
    if (reason == CALLBACK_CHUNK_FINISHED) {
        *static_cast<BOOL*>(cancel) = 1;
    }
    return PROGRESS_CONTINUE;
}

// A copy stopped in its data and taken up later ends with the source's streams, and with none
// that the target held before.
TEST(NamedStreams, AResumedOrReplacingCopyEndsWithTheSourcesStreams) {
    const StandInStreams standIn;
    TempFolder temp;
    WriteFileOfSize(temp / "big.iso", 3 * (1 << 20) + 5);
    WriteFileBytes(temp / "big.iso:Zone.Identifier", kMark);
    WriteFileBytes(temp / "copy.iso", "an older copy");
    // An older, longer mark: the new one must not keep its tail.
    WriteFileBytes(temp / "copy.iso:Zone.Identifier",
                   std::string(kMark) + "ReferrerUrl=https://example.com/downloads/\r\n");
    WriteFileBytes(temp / "copy.iso:old", "a stream the source lacks");

    BOOL cancel = 0;
    EXPECT_FALSE(Copy(temp / "big.iso", temp / "copy.iso", StopOnFirstChunk, &cancel, &cancel));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_REQUEST_ABORTED));
    cancel = 0;
    ASSERT_TRUE(Copy(temp / "big.iso", temp / "copy.iso", nullptr, nullptr, &cancel));
    EXPECT_EQ(ReadFileBytes(temp / "copy.iso"), ReadFileBytes(temp / "big.iso"));
    EXPECT_EQ(ReadFileBytes(temp / "copy.iso:Zone.Identifier"), kMark);
    EXPECT_FALSE(FileExists(temp / "copy.iso:old"));
}

// The data alone, and nothing asked of the volume, where the system has no stream search
// (before Vista: stood in for by a table without it); and with the system's own calls as Wine
// answers them: no volume keeps streams, and the file Wine made of "setup.exe:Zone.Identifier"
// is no stream of setup.exe.
TEST(NamedStreams, WithoutAStreamSearchOrUnderWineTheCopyIsPlain) {
    for (const bool beforeVista : {true, false}) {
        SCOPED_TRACE(beforeVista ? "no stream search" : "Wine's own calls");
        std::unique_ptr<StandInStreams> standIn;
        if (beforeVista) {
            standIn = std::make_unique<StandInStreams>();
            NamedStreamCalls().findFirst = nullptr;
            NamedStreamCalls().findNext = nullptr;
        } else {
            EXPECT_NE(SystemStreamCalls().findFirst, nullptr); // Wine has Vista's calls
        }
        TempFolder temp;
        std::string thumb;
        WriteDownload(temp / "setup.exe", thumb);
        ASSERT_TRUE(Copy(temp / "setup.exe", temp / "copy.exe"));
        EXPECT_EQ(ReadFileBytes(temp / "copy.exe"), "MZ program bytes");
        EXPECT_FALSE(FileExists(temp / "copy.exe:Zone.Identifier"));
        EXPECT_EQ(g_standIn.volumeAsked, 0);
    }
}

} // namespace
