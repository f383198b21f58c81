// KindAsker: asks what entries are (framework/path_kind.h) on a thread of its own, so that a
// folder scan goes on listing while the system answers. Under Wine the answer costs about as
// much as listing the entry, and every empty file must be asked, since only the answer tells
// it from a pipe or a socket. One asker serves one drop; the thread starts at the first
// question. The asker's side answers the questions not yet taken up whenever it waits, so a
// thread that is slow to wake, or none at all (a single processor), costs no more than
// answering each question in turn.
#pragma once

#include <atomic>
#include <string>

#include "framework/path_kind.h"
#include "framework/scoped_handles.h"
#include "framework/win32.h"

// One question, the asker's from Ask until its answer is marked.
struct KindQuestion {
    std::wstring path; // in the system's form (framework/system_path.h)
    PathKind answer = PathKind::kUnknown;
    std::atomic<bool> answered{false};
    KindQuestion* next = nullptr; // the asker's, while the question waits
};

class KindAsker {
public:
    KindAsker() = default;
    // Answers what is still asked, then stops the thread.
    ~KindAsker();
    KindAsker(const KindAsker&) = delete;
    KindAsker& operator=(const KindAsker&) = delete;

    // Queues `question`, which must stay where it is until Answer has returned for it. A
    // sleeping thread takes it up after the next Send.
    void Ask(KindQuestion& question);
    // Has the thread take up the questions asked. Waking a sleeping thread is dear (on a
    // virtual machine an idle processor must be woken first), so questions go in batches.
    void Send();
    // The answer to a question asked. Questions the thread has not yet taken up, the oldest
    // first, are answered on the calling thread until this one is.
    PathKind Answer(KindQuestion& question);

private:
    static DWORD WINAPI AnswerThread(LPVOID self);
    void AnswerLoop();
    // The oldest question not yet taken up, taken off the queue; null when there is none.
    KindQuestion* TakeOldest();
    static void AnswerOne(KindQuestion& question);

    // How long a side that finds nothing to do polls before it sleeps; 0: it never polls.
    LONGLONG m_answerPollTicks = 0;
    LONGLONG m_idlePollTicks = 0;
    bool m_startTried = false; // the asking thread's alone
    ThreadHandle m_thread;

    // Shared with the thread, guarded by m_lock.
    SRWLOCK m_lock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_asked = CONDITION_VARIABLE_INIT;
    CONDITION_VARIABLE m_answered = CONDITION_VARIABLE_INIT;
    KindQuestion* m_first = nullptr; // questions not yet taken up, oldest first
    KindQuestion* m_last = nullptr;
    bool m_idle = false;    // the thread sleeps until sent questions
    bool m_waiting = false; // the asking thread sleeps until answered
    bool m_stopping = false;
    // Questions asked so far: the thread polls it without the lock.
    std::atomic<unsigned> m_asks{0};
};
