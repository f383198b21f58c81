#include "tests/transfer/engine_fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "framework/win32.h"
#include "tests/support/window_test.h"
#include "transfer/transfer_one.h"

namespace engine_testing {

TransferItem MakeItem(const std::string& source, const std::string& destination,
                      const std::string& name, int32_t mode) {
    TransferItem item{};
    EXPECT_LT(source.size(), sizeof item.source);
    EXPECT_LT(name.size(), sizeof item.name);
    EXPECT_LT(destination.size(), sizeof item.destination);
    strncpy(item.source, source.c_str(), sizeof item.source - 1);
    strncpy(item.name, name.c_str(), sizeof item.name - 1);
    strncpy(item.destination, destination.c_str(), sizeof item.destination - 1);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExA(source.c_str(), GetFileExInfoStandard, &data)) {
        item.size = static_cast<int32_t>(data.nFileSizeLow);
    }
    item.mode = mode;
    return item;
}

TransferResult TransferOnThread(TransferItem& item, BOOL& cancel) {
    TransferResult outcome;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        outcome.result = TransferOne(item, cancel);
        done = true;
    });
    const DWORD start = GetTickCount();
    while (!done) {
        for (HWND box : testing_support::MessageBoxes()) {
            outcome.boxes.push_back(
                {testing_support::WindowText(box), testing_support::MessageBoxText(box)});
            testing_support::PressOk(box);
        }
        if (GetTickCount() - start > 60000) {
            ADD_FAILURE() << "TransferOne did not return";
            break;
        }
        Sleep(5);
    }
    worker.join();
    return outcome;
}

bool RunUnixCommand(const std::string& command) {
    // Wine starts Linux programs given by their Unix path; their end cannot always be waited
    // for, so callers check the effect.
    std::string line = "/bin/sh -c \"" + command + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return false;
    }
    const bool ended = WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ended;
}

SmallVolume::SmallVolume(size_t bytes) {
    static std::atomic<int> serial{0};
    const std::string leaf =
        "aogame-small-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(serial++);
    m_unixPath = "/tmp/" + leaf;
    RunUnixCommand("mkdir -p " + m_unixPath +
                   " && mount -t tmpfs -o size=" + std::to_string(bytes) + " tmpfs " + m_unixPath);
    const std::string windowsPath = "Z:\\tmp\\" + leaf;
    // The wait above may end before the Linux program has; the mount is there when the
    // folder reports the small size asked for.
    const bool mounted = testing_support::WaitUntil(
        [&] {
            ULARGE_INTEGER available, total;
            return GetDiskFreeSpaceExA(windowsPath.c_str(), &available, &total, nullptr) &&
                   total.QuadPart <= bytes + 65536;
        },
        10000);
    if (mounted) {
        m_windowsPath = windowsPath;
    }
}

SmallVolume::~SmallVolume() {
    RunUnixCommand("umount -l " + m_unixPath + " 2>/dev/null; rmdir " + m_unixPath);
}

} // namespace engine_testing
