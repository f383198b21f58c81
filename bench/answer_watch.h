// How long a window keeps another thread waiting for an answer: a second thread sends it
// WM_NULL every 10 ms, as the system does to tell a window that does not answer, and keeps
// the longest wait. Started and stopped on the window's thread.
#pragma once

#include <algorithm>
#include <atomic>

#include "bench/bench_support.h"

namespace bench {

class AnswerWatch {
public:
    explicit AnswerWatch(HWND window) : m_window(window) {
        m_thread = CreateThread(nullptr, 0, Ask, this, 0, nullptr);
    }
    ~AnswerWatch() { Stop(); }
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;

    // Ends the questions; the one under way is answered here, so the wait cannot deadlock.
    void Stop() {
        if (m_thread == nullptr) {
            return;
        }
        m_stop.store(true);
        while (WaitForSingleObject(m_thread, 0) == WAIT_TIMEOUT) {
            MsgWaitForMultipleObjects(1, &m_thread, FALSE, INFINITE, QS_SENDMESSAGE);
            MSG message;
            PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        CloseHandle(m_thread);
        m_thread = nullptr;
    }

    double LongestSeconds() const { return m_longestUs.load() / 1e6; }
    int Questions() const { return m_questions.load(); }

private:
    static DWORD WINAPI Ask(void* self) {
        auto* watch = static_cast<AnswerWatch*>(self);
        while (!watch->m_stop.load()) {
            const double asked = Seconds();
            DWORD_PTR ignored = 0;
            SendMessageTimeoutA(watch->m_window, WM_NULL, 0, 0, SMTO_NORMAL, 600000, &ignored);
            const auto waitedUs = static_cast<long long>((Seconds() - asked) * 1e6);
            watch->m_longestUs.store(std::max(watch->m_longestUs.load(), waitedUs));
            ++watch->m_questions;
            Sleep(10);
        }
        return 0;
    }

    HWND m_window;
    HANDLE m_thread = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_longestUs{0};
    std::atomic<int> m_questions{0};
};

} // namespace bench
