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
        if (GetTickCount() - start > testing_support::kPatientMs) {
            ADD_FAILURE() << "TransferOne did not return";
            break;
        }
        Sleep(5);
    }
    worker.join();
    return outcome;
}

} // namespace engine_testing
