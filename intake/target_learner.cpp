#include "intake/target_learner.h"

namespace {

// The thread asks the file system only: a small stack does.
constexpr SIZE_T kLearnerStack = 256 * 1024;
// A local disk answers well within this, and the drop then goes on as if asked in place.
constexpr DWORD kQuickAnswerMs = 50;

} // namespace

TargetLearner::~TargetLearner() {
    if (m_thread.Started()) {
        m_handshake.Stop();
        m_thread.Join();
    }
}

bool TargetLearner::Started() {
    if (m_thread.Started() || m_startFailed) {
        return m_thread.Started();
    }
    m_answered.Reset(::CreateEventA(nullptr, FALSE, FALSE, nullptr));
    m_startFailed = !m_answered.Valid() || !m_thread.Start(Body, this, kLearnerStack);
    return !m_startFailed;
}

void TargetLearner::Learn(const TransferItem& record, const std::function<void()>& between) {
    if (!Started()) {
        m_list.LearnTargets(record);
        return;
    }
    {
        Handshake::Held held(m_handshake);
        m_question = record;
        m_asked = true;
        m_failure = nullptr;
    }
    m_handshake.Wake();
    if (::WaitForSingleObject(m_answered.Get(), kQuickAnswerMs) == WAIT_OBJECT_0) {
        return Answered();
    }
    for (;;) {
        const HANDLE answered = m_answered.Get();
        const DWORD woke =
            ::MsgWaitForMultipleObjectsEx(1, &answered, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        {
            Handshake::Held held(m_handshake);
            if (!m_asked) {
                break;
            }
        }
        if (woke == WAIT_OBJECT_0 + 1) {
            between();
        }
    }
    Answered();
}

void TargetLearner::Answered() {
    Handshake::Held held(m_handshake);
    if (m_failure) {
        std::rethrow_exception(m_failure);
    }
}

void TargetLearner::Body(void* self) {
    auto& learner = *static_cast<TargetLearner*>(self);
    for (;;) {
        TransferItem question;
        {
            Handshake::Held held(learner.m_handshake);
            while (!learner.m_asked && !learner.m_handshake.Stopping()) {
                held.Wait();
            }
            if (!learner.m_asked) {
                return;
            }
            question = learner.m_question;
        }
        std::exception_ptr failure;
        try {
            learner.m_list.LearnTargets(question);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            Handshake::Held held(learner.m_handshake);
            learner.m_failure = failure;
            learner.m_asked = false;
        }
        ::SetEvent(learner.m_answered.Get());
    }
}
