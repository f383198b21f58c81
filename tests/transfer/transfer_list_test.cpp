#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/item_builder.h"
#include "tests/support/record_count.h"
#include "transfer/queue/transfer_list.h"

using namespace testing_support;

namespace {

bool SameBytes(const TransferItem& left, const TransferItem& right) {
    return memcmp(&left, &right, sizeof left) == 0;
}

// The record a queued item gives back: its texts, then zeros to the end of each field.
TEST(TransferList, RecordsComeBackWithZerosAfterEachString) {
    const std::string so = "ソ";
    TransferItem plain = MakeItem("C:\\a.txt", "a.txt", "E:\\d", 10, 4, kModeCopy);
    TransferItem withTails = plain;
    memcpy(withTails.source + 9, "old", 3); // bytes after a terminator carry no meaning
    TransferItem unterminated = plain;
    memset(unterminated.source, 's', sizeof unterminated.source);
    std::string names;
    while (names.size() < sizeof unterminated.name) {
        names += so;
    }
    memcpy(unterminated.name, names.data(), sizeof unterminated.name);
    memset(unterminated.destination, 'd', sizeof unterminated.destination);
    TransferItem oddMode = plain;
    oddMode.mode = 7;

    struct Case {
        const char* label;
        TransferItem record;
        TransferItem expected;
    };
    const std::vector<Case> cases = {
        {"plain", plain, plain},
        {"tails after terminators", withTails, plain},
        {"strings that fill their fields, cut between characters", unterminated,
         MakeItem(std::string(1023, 's'), names.substr(0, 254), std::string(1023, 'd'), 10, 4,
                  kModeCopy)},
        {"a mode of a damaged file", oddMode, oddMode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TransferList list;
        list.Append(c.record);
        EXPECT_TRUE(SameBytes(list.At(0)->Record(), c.expected));
    }
}

// A drop gives all its items one destination: they share one text, and other destinations
// taken in meanwhile keep their own.
TEST(TransferList, ItemsShareTheirDestination) {
    TransferList list;
    const char* const destinations[] = {"E:\\a", "E:\\a", "F:\\b", "E:\\a", "G:\\1", "G:\\2",
                                        "G:\\3", "G:\\4", "G:\\5", "E:\\a", "F:\\b"};
    for (const char* destination : destinations) {
        list.Append(MakeItem("C:\\x", "x", destination, 1, 0, kModeCopy));
    }
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_STREQ(list.At(i)->Destination(), destinations[i]) << i;
    }
    EXPECT_EQ(list.At(0)->Destination(), list.At(1)->Destination());
    EXPECT_EQ(list.At(0)->Destination(), list.At(3)->Destination());
    EXPECT_NE(list.At(0)->Destination(), list.At(2)->Destination());
}

// The worker's hold on an item keeps it whole after its removal, and after the list itself is
// gone; the other items of its block go meanwhile.
TEST(TransferList, HeldItemOutlivesItsRemovalAndItsList) {
    const std::vector<TransferItem> records = MakeLongItems(200, "E:\\d"); // several blocks
    TransferList::Entry held;
    TransferList::Entry last;
    {
        TransferList list;
        for (const TransferItem& record : records) {
            list.Append(record);
        }
        held = list.At(100);
        last = list.At(199);
        for (int i = 0; i < 150; ++i) {
            list.Remove(0);
        }
        EXPECT_EQ(list.Count(), 50);
        EXPECT_STREQ(list.At(0)->Name(), records[150].name);
        held->StoreTransferred(500); // the copy's progress goes on
    }
    ASSERT_TRUE(held);
    last->StoreTransferred(700); // its list and the list's sums are gone
    EXPECT_EQ(last->Transferred(), 700);
    last->StoreTransferred(records[199].transferred);
    EXPECT_TRUE(SameBytes(held->Record(), MakeItem(records[100].source, records[100].name, "E:\\d",
                                                   records[100].size, 500, kModeCopy)));
    EXPECT_TRUE(SameBytes(last->Record(), records[199]));
}

// The list keeps its progress sums as items come, move on and go: always what adding up
// every item's thousands gives, with 32-bit wrapping and truncation toward zero.
TEST(TransferList, SumsFollowAppendsStoresAndRemovals) {
    TransferList list;
    const auto expectAddedUp = [&](const char* step) {
        SCOPED_TRACE(step);
        uint32_t total = 0;
        uint32_t done = 0;
        list.ForEach(0, list.Count() - 1, [&](int, const QueuedItem& item) {
            total += static_cast<uint32_t>(item.Size() / 1000);
            done += static_cast<uint32_t>(item.Transferred() / 1000);
        });
        EXPECT_EQ(list.Sums().total, total);
        EXPECT_EQ(list.Sums().done, done);
    };
    expectAddedUp("empty");
    const int32_t kThreeGiB = static_cast<int32_t>(3u << 30); // negative as a 32-bit size
    for (const auto& [size, transferred] : std::vector<std::pair<int32_t, int32_t>>{
             {1500, 999}, {kThreeGiB, -1999}, {INT32_MAX, INT32_MAX}, {4000, 0}, {2500, 2500}}) {
        list.Append(MakeItem("C:\\s", "s", "E:\\d", size, transferred, kModeCopy));
    }
    expectAddedUp("appended");
    list.At(3)->StoreTransferred(3999);
    list.At(1)->StoreTransferred(kThreeGiB);
    expectAddedUp("stored");
    const TransferList::Entry removed = list.At(2);
    list.Remove(2);
    expectAddedUp("removed");
    removed->StoreTransferred(0); // a removed item's copy goes on: the list's sums stay
    expectAddedUp("stored after its removal");
    const std::vector<TransferItem> more = MakeLongItems(3, "E:\\d");
    size_t appended = 0;
    list.AppendAll(more.data(), more.size(), appended);
    while (list.Count() > 1) {
        list.Remove(0);
    }
    expectAddedUp("appended together, then all but one removed");
}

} // namespace
