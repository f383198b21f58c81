#include "tests/transfer/engine_fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/win32.h"
#include "tests/support/window_test.h"
#include "transfer/transfer_one.h"

namespace engine_testing {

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

} // namespace engine_testing
