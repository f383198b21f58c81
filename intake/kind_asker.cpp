#include "intake/kind_asker.h"

#include "framework/brief_poll.h"
#include "framework/held_lock.h"

namespace {

// The thread only asks the system; a 32-bit process keeps its address space.
constexpr SIZE_T kAskerStack = 64u << 10;
// A waiting asker polls for about the time of a few answers.
constexpr LONGLONG kAnswerPollMicroseconds = 200;
// The thread polls for about the time a scan takes to go from one folder's questions to the
// next one's, so that it is seldom asleep when they come.
constexpr LONGLONG kIdlePollMicroseconds = 1000;

} // namespace

KindAsker::~KindAsker() {
    while (KindQuestion* const open = TakeOldest()) {
        AnswerOne(*open);
    }
    if (!m_thread.Valid()) {
        return;
    }
    {
        HeldLock lock(m_lock);
        m_stopping = true;
    }
    ::WakeConditionVariable(&m_asked);
    ::WaitForSingleObject(m_thread.Get(), INFINITE);
}

void KindAsker::Ask(KindQuestion& question) {
    question.answered.store(false, std::memory_order_relaxed);
    question.next = nullptr;
    if (!m_startTried) {
        m_startTried = true;
        // On a single processor the thread could only take turns with the scan.
        if (HasOtherProcessors()) {
            m_answerPollTicks = BriefPollTicks(kAnswerPollMicroseconds);
            m_idlePollTicks = BriefPollTicks(kIdlePollMicroseconds);
            m_thread.Reset(::CreateThread(nullptr, kAskerStack, AnswerThread, this,
                                          STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
        }
    }
    HeldLock lock(m_lock);
    if (m_last != nullptr) {
        m_last->next = &question;
    } else {
        m_first = &question;
    }
    m_last = &question;
    m_asks.fetch_add(1, std::memory_order_relaxed);
}

void KindAsker::Send() {
    if (!m_thread.Valid()) {
        return; // Answer takes them all
    }
    bool wake = false;
    {
        HeldLock lock(m_lock);
        wake = m_idle && m_first != nullptr;
        if (wake) {
            m_idle = false;
        }
    }
    if (wake) {
        ::WakeConditionVariable(&m_asked);
    }
}

PathKind KindAsker::Answer(KindQuestion& question) {
    while (!question.answered.load(std::memory_order_acquire)) {
        // The thread may still be waking, which can take longer than a few answers: the
        // oldest questions not yet taken up, this one among them, are answered here meanwhile.
        if (KindQuestion* const oldest = TakeOldest()) {
            AnswerOne(*oldest);
            continue;
        }
        // The thread is answering it now.
        BriefPoll(m_answerPollTicks,
                  [&] { return question.answered.load(std::memory_order_acquire); });
        HeldLock lock(m_lock);
        while (!question.answered.load(std::memory_order_relaxed)) {
            m_waiting = true;
            ::SleepConditionVariableSRW(&m_answered, &m_lock, INFINITE, 0);
        }
    }
    return question.answer;
}

KindQuestion* KindAsker::TakeOldest() {
    HeldLock lock(m_lock);
    KindQuestion* const oldest = m_first;
    if (oldest != nullptr) {
        m_first = oldest->next;
        if (m_first == nullptr) {
            m_last = nullptr;
        }
    }
    return oldest;
}

void KindAsker::AnswerOne(KindQuestion& question) {
    // Whoever took it off the queue is alone with it until the answer is marked.
    question.answer = KindOfSystemPath(question.path.c_str());
    question.answered.store(true, std::memory_order_release);
}

DWORD WINAPI KindAsker::AnswerThread(LPVOID self) {
    static_cast<KindAsker*>(self)->AnswerLoop();
    return 0;
}

void KindAsker::AnswerLoop() {
    for (;;) {
        KindQuestion* question = TakeOldest();
        if (question == nullptr) {
            const unsigned seen = m_asks.load(std::memory_order_relaxed);
            BriefPoll(m_idlePollTicks,
                      [&] { return m_asks.load(std::memory_order_relaxed) != seen; });
            HeldLock lock(m_lock);
            // Every question asked is answered before the thread stops: its asker may wait.
            while (m_first == nullptr && !m_stopping) {
                m_idle = true;
                ::SleepConditionVariableSRW(&m_asked, &m_lock, INFINITE, 0);
            }
            m_idle = false;
            if (m_first == nullptr) {
                return;
            }
            continue;
        }
        AnswerOne(*question);
        bool wake = false;
        {
            HeldLock lock(m_lock);
            wake = m_waiting;
            m_waiting = false;
        }
        if (wake) {
            ::WakeAllConditionVariable(&m_answered);
        }
    }
}
