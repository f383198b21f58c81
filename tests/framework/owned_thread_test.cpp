#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/owned_thread.h"

namespace {

// A body that sleeps on the handshake until its owner stops it, counting its wakes.
struct Sleeper {
    Handshake handshake;
    bool asleep = false; // under the handshake's lock
    int wakes = 0;

    static void Body(void* self) {
        auto* sleeper = static_cast<Sleeper*>(self);
        Handshake::Held held(sleeper->handshake);
        sleeper->asleep = true;
        sleeper->handshake.WakeAll();
        while (!sleeper->handshake.Stopping()) {
            held.Wait();
            ++sleeper->wakes;
        }
    }
};

void Throws(void*) {
    throw std::runtime_error("out of the body");
}

} // namespace

// The owner waits for its thread to be asleep, stops it and joins it: the stop is never lost,
// however the two sides meet, and a joined owner may start it again.
TEST(OwnedThread, StopWakesTheSleeperAndJoinWaitsForIt) {
    Sleeper sleeper;
    OwnedThread thread;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        sleeper.handshake.Rearm();
        ASSERT_TRUE(thread.Start(Sleeper::Body, &sleeper, 64 << 10));
        EXPECT_FALSE(thread.Start(Sleeper::Body, &sleeper, 64 << 10)) << "two threads at once";
        {
            Handshake::Held held(sleeper.handshake);
            while (!sleeper.asleep) {
                held.Wait();
            }
            sleeper.asleep = false;
        }
        sleeper.handshake.Stop();
        thread.Join();
        EXPECT_FALSE(thread.Started());
        EXPECT_FALSE(thread.Escaped());
    }
}

// An exception from the body ends the thread at its edge and is kept for the owner.
TEST(OwnedThread, ExceptionStaysInsideTheThread) {
    OwnedThread thread;
    ASSERT_TRUE(thread.Start(Throws, nullptr, 64 << 10));
    thread.Join();
    EXPECT_TRUE(thread.Escaped());
}
