#include "framework/message_pump.h"

bool PumpMessagesUntil(const std::function<bool()>& finished) {
    while (!finished()) {
        // Sent messages are handled inside the wait itself; posted ones below.
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(message.wParam));
                return false;
            }
            ::TranslateMessage(&message);
            ::DispatchMessageA(&message);
        }
    }
    return true;
}
