// IntakeSession: one drop being taken in. It builds each item from the window's fields as
// they stand at that moment, counts the entries left out (by cause), and paces the message
// looks and list repaints of a long walk. A drop that runs inside another drop's scan has a
// session of its own.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "framework/test_hooks.h"
#include "intake/drop_intake.h"
#include "intake/intake_messages.h"
#include "intake/quiet_list.h"
#include "intake/target_learner.h"
#include "transfer/queue/transfer_item.h"

class IntakeSession {
public:
    using Parts = std::initializer_list<std::string_view>;

    explicit IntakeSession(IntakeWindow& window);
    ~IntakeSession();
    IntakeSession(const IntakeSession&) = delete;
    IntakeSession& operator=(const IntakeSession&) = delete;

    // Adds an item (source and name joined from their parts) with its row, taking the
    // destination and copy flag from the window now. An entry whose source, name or
    // destination does not fit its field, or whose target another queued file with another
    // source writes, is left out and counted instead. Throws std::bad_alloc when memory runs
    // out: the drop stops at that entry. `length` is the file's whole length; the record
    // keeps its low 32 bits, the queue all of it.
    void AddItem(Parts source, Parts name, uint64_t length);
    void LeaveOut() { ++m_leftOut.tooLong; }
    // An entry whose name has no exact ANSI form, and a folder that leads back into one the
    // walk is inside: skipped and counted.
    void LeaveOutNotAnsi() { ++m_leftOut.notAnsi; }
    void LeaveOutLoop() { ++m_leftOut.loops; }
    // An entry that is neither a file nor a folder, and a folder that cannot be opened.
    void LeaveOutSpecial() { ++m_leftOut.special; }
    void LeaveOutUnopened() { ++m_leftOut.unopened; }
    const LeftOutCounts& LeftOut() const { return m_leftOut; }
    // Entries taken into the queue by this drop.
    int TakenIn() const { return m_takenIn; }
    // Between two folder entries, or two paths of the drop: when a few milliseconds have
    // passed since the last look, one pending message of this thread is removed, translated
    // and dispatched (the dialog's own keyboard handling is bypassed). Rows inserted
    // meanwhile are shown at intervals, and the list view has them all before a message is
    // dispatched.
    void BetweenEntries() { Between(test_hooks::Place::kScanStep); }
    void BetweenPaths() { Between(test_hooks::Place::kDropStep); }

    // The walk is over: the list has every row and paints normally again before anything
    // else is shown.
    void Finish();

    // Looking at the queue costs about as much as taking in dozens of entries under Wine.
    static constexpr DWORD kLookEveryMs = 5;

private:
    // Shows the rows taken in so far when they are due.
    void Pace(DWORD now);
    // `place`: where a test may ask for a look whatever the pacing.
    void Between(test_hooks::Place place);

    IntakeWindow& m_window;
    QuietList m_quiet;
    TransferItem m_item; // built in place for each entry
    TargetLearner m_learner;
    LeftOutCounts m_leftOut;
    int m_takenIn = 0;
    bool m_looked = false;
    bool m_quitSeen = false;
    DWORD m_lastLook = 0;
};
