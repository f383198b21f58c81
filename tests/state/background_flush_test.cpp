#include <gtest/gtest.h>

#include <string>

#include "state/background_flush.h"
#include "tests/support/window_test.h"

using namespace testing_support;

namespace {

// Pieces of distinct bytes, so a piece lost, doubled or out of place shows in the file.
std::string Piece(int index, size_t size) {
    return std::string(size, static_cast<char>('a' + index % 26));
}

} // namespace

// Whether the thread flushes after every piece, after some, or never starts, and whether the
// writer finishes or abandons the file, the file holds exactly what was written.
TEST(BackgroundFlushTest, FileHoldsEveryPieceWhateverTheStep) {
    struct Case {
        const char* label;
        size_t step;
        bool finished;
    };
    const Case cases[] = {
        {"a flush after every piece", 1, true},
        {"a flush every few pieces", 10000, true},
        {"no thread: fewer bytes than a step", BackgroundFlush::kStep, true},
        {"abandoned while the thread may be flushing", 1, false},
    };
    TempFolder folder;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        const std::string path = folder / "flushed.bin";
        std::string expected;
        {
            CFile file;
            ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
            BackgroundFlush flush(file, test.step);
            for (int i = 0; i < 50; ++i) {
                const std::string piece = Piece(i, 3000 + static_cast<size_t>(i));
                file.Write(piece.data(), static_cast<UINT>(piece.size()));
                flush.Written(piece.size());
                expected += piece;
            }
            if (test.finished) {
                EXPECT_EQ(flush.Finish(), static_cast<DWORD>(ERROR_SUCCESS));
                EXPECT_EQ(flush.Finish(), static_cast<DWORD>(ERROR_SUCCESS)) << "a second Finish";
                file.Flush();
            }
            // The abandoned case: the destructor stops the thread before the file closes.
        }
        EXPECT_TRUE(ReadFileBytes(path) == expected);
    }
}

// A flush that fails on the thread is reported by Finish, though a flush after it may succeed.
// The failure is real but stands in for a failed write-back: a flush of a handle opened for
// reading only is refused; a disk that fails its write-back cannot be had here.
TEST(BackgroundFlushTest, FailedFlushOnTheThreadIsReported) {
    TempFolder folder;
    const std::string path = folder / "read_only.bin";
    WriteFileBytes(path, "bytes");
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    BackgroundFlush flush(file, 1);
    flush.Written(5); // starts the thread, whose flush is refused
    flush.Written(5); // before or after the failure, no hang
    EXPECT_EQ(flush.Finish(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(flush.Finish(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "kept for a second look";
}
