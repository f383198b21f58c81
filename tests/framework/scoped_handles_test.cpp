#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>

#include "framework/scoped_handles.h"
#include "tests/support/window_test.h"

using namespace testing_support;

namespace {

HANDLE OpenExclusive(const std::string& path) {
    return ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

// An owner closes its file when it goes, and a moved-from owner closes nothing: the file is
// free for an exclusive open exactly when the last owner is gone.
TEST(ScopedHandlesTest, FileIsClosedOnceByItsLastOwner) {
    TempFolder folder;
    const std::string path = folder / "held.bin";
    FileHandle outer;
    {
        FileHandle first(OpenExclusive(path));
        ASSERT_TRUE(first.Valid());
        FileHandle second(std::move(first));
        EXPECT_FALSE(first.Valid());
        EXPECT_TRUE(second.Valid());
        outer = std::move(second);
    }
    EXPECT_TRUE(outer.Valid());
    EXPECT_EQ(OpenExclusive(path), INVALID_HANDLE_VALUE) << "the file must still be held";
    EXPECT_TRUE(outer.Close());
    EXPECT_FALSE(outer.Valid());
    FileHandle again(OpenExclusive(path));
    EXPECT_TRUE(again.Valid());
}

// Kernel objects use NULL as their invalid value, files INVALID_HANDLE_VALUE.
TEST(ScopedHandlesTest, EachKindKnowsItsInvalidValue) {
    EventHandle noEvent;
    EXPECT_FALSE(noEvent.Valid());
    EXPECT_EQ(noEvent.Get(), nullptr);
    EXPECT_TRUE(noEvent.Close());
    FileHandle noFile(INVALID_HANDLE_VALUE);
    EXPECT_FALSE(noFile.Valid());
    EventHandle event(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event.Valid());
    EXPECT_EQ(::WaitForSingleObject(event.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

// The owner makes its thread an apartment-threaded one for its life and leaves it as it found
// it: a thread that may then take the multithreaded model, or an owner inside another.
TEST(ScopedHandlesTest, ComApartmentHoldsTheThreadForItsLife) {
    std::thread([] {
        {
            const ComApartment outer;
            EXPECT_EQ(outer.Result(), S_OK);
            {
                const ComApartment inner;
                EXPECT_EQ(inner.Result(), S_FALSE); // already so
            }
            EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE)
                << "the inner owner ended the outer one's apartment";
        }
        const HRESULT after = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        EXPECT_EQ(after, S_OK) << "COM was left initialised";
        if (SUCCEEDED(after)) {
            CoUninitialize();
        }
    }).join();
}
