/*
 * Alternates between a wait of at most 100 ms and emptying the message queue, testing finished()
 * before each wait.
 */
#include "framework/message_pump.h"

bool PumpMessagesUntil(const std::function<bool()>& finished, HANDLE wake) {
    bool quit = false;
    WPARAM quitCode = 0;
    while (!finished()) {
        // Sent messages are handled inside the wait itself; posted ones below.
        ::MsgWaitForMultipleObjects(wake != nullptr ? 1 : 0, &wake, FALSE, 100, QS_ALLINPUT);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quit = true;
                quitCode = message.wParam;
                // Goes on emptying the queue; the exit code is only remembered, and a second
                // WM_QUIT would overwrite it.
                continue;
            }
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    if (quit) {
        ::PostQuitMessage(static_cast<int>(quitCode));
    }
    return !quit;
}
