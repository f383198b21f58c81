// TargetLearner: where a drop's targets lie on the file system (TransferList::LearnTargets) is
// asked on a thread of its own, while the window's thread waits for the answer handling its
// messages, as a scan does between entries. A destination on a slow share then holds up the
// drop, never the window. One per drop; its thread is made at the first question.
#pragma once

#include <exception>
#include <functional>

#include "framework/owned_thread.h"
#include "framework/scoped_handles.h"
#include "transfer/queue/transfer_list.h"

class TargetLearner {
public:
    explicit TargetLearner(TransferList& list) : m_list(list) {}
    ~TargetLearner(); // the thread ends once its question is answered
    TargetLearner(const TargetLearner&) = delete;
    TargetLearner& operator=(const TargetLearner&) = delete;

    // Learns what an append of `record` rests on, calling `between` whenever a message waits
    // meanwhile once the answer is slow to come. Without a thread (none could be made) it is
    // learned here. Throws what the learning throws (std::bad_alloc).
    void Learn(const TransferItem& record, const std::function<void()>& between);

private:
    static void Body(void* self);
    bool Started();
    void Answered(); // rethrows what the learning threw

    TransferList& m_list;
    OwnedThread m_thread;
    Handshake m_handshake;
    EventHandle m_answered; // set when a question is answered
    bool m_startFailed = false;
    // Under the handshake's lock.
    bool m_asked = false;
    TransferItem m_question{};
    std::exception_ptr m_failure;
};
