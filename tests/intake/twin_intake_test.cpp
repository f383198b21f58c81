// A dropped file whose target another queued file with another source writes (names that
// differ only in case, one name from two folders) is left out with its own line in the
// skipped-entries box; the same file twice is still taken, and a removed item no longer
// blocks its target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "intake/intake_messages.h"
#include "tests/intake/intake_test_support.h"
#include "tests/support/case_twins.h"

using namespace testing_support;
using namespace intake_test;

namespace {

struct Step {
    const char* destination;
    std::vector<std::string> paths; // dropped, below the test's folder
    int twins;                      // left out by this drop for their target
    bool deleteFirstRow = false;    // instead of a drop, as the Delete key on row 0
};

struct Case {
    const char* label;
    std::vector<Step> steps;
    // (name, source below the folder) in queue order; empty: one of each case-twin pair
    std::vector<std::vector<std::string>> queued;
};

std::string TwinBoxText(int count) {
    char line[128];
    snprintf(line, sizeof line, kTwinLine, count);
    return std::string(kLeftOutFace) + line;
}

// The queue as (name, source) pairs, sources below `folder`.
std::vector<std::vector<std::string>> Queued(IntakeWindowThread& window,
                                             const std::string& folder) {
    std::vector<std::vector<std::string>> queued;
    for (const ItemSnapshot& item : window.Items()) {
        queued.push_back({item.name, item.source.substr(folder.size() + 1)});
    }
    return queued;
}

} // namespace

TEST(TwinIntakeTest, TwinsAreLeftOutWithTheirOwnLine) {
    const std::vector<Case> cases = {
        {"case twins in one drop", {{"D:\\out", {"src"}, 2}}, {}},
        {"case twins in two drops",
         {{"D:\\out", {"src\\Read.me", "src\\Doc"}, 0},
          {"D:\\out", {"src\\read.me", "src\\doc"}, 2}},
         {{"Read.me", "src\\Read.me"}, {"Doc\\x.txt", "src\\Doc\\x.txt"}}},
        {"one name from two folders",
         {{"D:\\out", {"a\\n.txt", "b\\n.txt"}, 1}},
         {{"n.txt", "a\\n.txt"}}},
        {"the destination spelled otherwise",
         {{"D:\\Out", {"a\\n.txt"}, 0}, {"d:/out\\", {"b\\N.TXT"}, 1}},
         {{"n.txt", "a\\n.txt"}}},
        {"the same file twice, and into another destination",
         {{"D:\\out", {"a\\n.txt", "a\\n.txt"}, 0}, {"D:\\other", {"b\\n.txt"}, 0}},
         {{"n.txt", "a\\n.txt"}, {"n.txt", "a\\n.txt"}, {"n.txt", "b\\n.txt"}}},
        {"a removed item blocks no more",
         {{"D:\\out", {"a\\n.txt"}, 0}, {nullptr, {}, 0, true}, {"D:\\out", {"b\\n.txt"}, 0}},
         {{"n.txt", "b\\n.txt"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder temp;
        MakeFolders(temp / "src");
        ASSERT_TRUE(MakeCaseTwins(temp / "src")) << "the host made no case twins";
        WriteOwnBytes(temp.Path(), "a\\n.txt");
        WriteOwnBytes(temp.Path(), "b\\n.txt");
        IntakeWindowThread window;
        int drops = 0;
        for (const Step& step : c.steps) {
            if (step.deleteFirstRow) {
                window.Thread().RunOnThread([&] {
                    QueueView queue = window.Dialog().Queue();
                    RemoveQueueRow(queue, 0);
                });
                continue;
            }
            window.SetFields(step.destination, true);
            std::vector<std::string> paths;
            for (const std::string& path : step.paths) {
                paths.push_back(temp / path);
            }
            window.PostDropOnly(paths);
            ++drops;
            if (step.twins > 0) {
                const HWND box = FindOwnBox(window, kTwinCaption);
                ASSERT_NE(box, nullptr) << "no box for the twins";
                EXPECT_EQ(MessageBoxText(box), TwinBoxText(step.twins));
                EXPECT_TRUE(PressOk(box));
            }
            ASSERT_TRUE(window.WaitForDrops(drops));
            EXPECT_TRUE(NoOwnBox(window, kTwinCaption));
        }
        std::vector<std::vector<std::string>> queued = Queued(window, temp.Path());
        if (!c.queued.empty()) {
            EXPECT_EQ(queued, c.queued);
            continue;
        }
        // One of each pair, whichever the search gave first, from its own source.
        ASSERT_EQ(queued.size(), 2u);
        std::sort(queued.begin(), queued.end(), [](const auto& left, const auto& right) {
            return _stricmp(left[0].c_str(), right[0].c_str()) < 0;
        });
        EXPECT_EQ(_stricmp(queued[0][0].c_str(), "src\\Doc\\x.txt"), 0) << queued[0][0];
        EXPECT_EQ(_stricmp(queued[1][0].c_str(), "src\\Read.me"), 0) << queued[1][0];
        for (const std::vector<std::string>& item : queued) {
            EXPECT_EQ(item[1], item[0]);
        }
    }
}
