// The asker's answers are the status query's, however its thread and the asking side meet:
// questions answered in any order (the asking side then answers those not yet taken up), more
// asked while earlier ones are in flight, and questions still open when the asker ends.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/system_path.h"
#include "intake/kind_asker.h"
#include "tests/support/host_shell.h"
#include "tests/support/linux_folder.h"
#include "tests/support/window_test.h"

using namespace testing_support;

namespace {

struct KindCase {
    const char* name;
    PathKind kind;
};

// A file, an empty file, a folder, a path that is not there, and a pipe, again and again.
class KindAskerTest : public ::testing::Test {
protected:
    static constexpr KindCase kCases[] = {
        {"file.txt", PathKind::kFile},     {"empty.txt", PathKind::kFile},
        {"folder", PathKind::kFolder},     {"missing.txt", PathKind::kUnknown},
        {"fifo", PathKind::kSpecial},
    };
    static constexpr size_t kRounds = 40;

    void SetUp() override {
        WriteFileBytes(m_folder / "file.txt", "bytes");
        WriteFileBytes(m_folder / "empty.txt", "");
        MakeFolders(m_folder / "folder");
        if (RunShell("mkfifo " + m_folder.Unix("fifo")) != 0) {
            GTEST_SKIP() << "cannot make a named pipe here";
        }
        for (size_t i = 0; i < kRounds * std::size(kCases); ++i) {
            auto question = std::make_unique<KindQuestion>();
            question->path = SystemPath((m_folder / kCases[i % std::size(kCases)].name).c_str()).Get();
            m_questions.push_back(std::move(question));
        }
    }

    PathKind Expected(size_t i) const { return kCases[i % std::size(kCases)].kind; }

    LinuxFolder m_folder;
    std::vector<std::unique_ptr<KindQuestion>> m_questions;
};

TEST_F(KindAskerTest, EveryAnswerIsTheStatusQueryEvenWhenTheLastIsAskedForFirst) {
    KindAsker asker;
    for (const auto& question : m_questions) {
        asker.Ask(*question);
    }
    asker.Send();
    for (size_t i = m_questions.size(); i-- > 0;) {
        EXPECT_EQ(asker.Answer(*m_questions[i]), Expected(i)) << i;
    }
}

TEST_F(KindAskerTest, QuestionsAskedWhileEarlierOnesAreInFlightAreAnsweredInTurn) {
    KindAsker asker;
    // As a scan asks: a batch ahead, then one more for each answer taken.
    constexpr size_t kAhead = 8;
    size_t asked = 0;
    for (size_t taken = 0; taken < m_questions.size(); ++taken) {
        while (asked < m_questions.size() && asked < taken + kAhead) {
            asker.Ask(*m_questions[asked++]);
        }
        asker.Send();
        EXPECT_EQ(asker.Answer(*m_questions[taken]), Expected(taken)) << taken;
    }
}

TEST_F(KindAskerTest, QuestionsStillOpenAtTheEndAreAnsweredBeforeTheAskerGoes) {
    {
        KindAsker asker;
        for (const auto& question : m_questions) {
            asker.Ask(*question);
        }
        asker.Send();
    }
    for (size_t i = 0; i < m_questions.size(); ++i) {
        ASSERT_TRUE(m_questions[i]->answered.load()) << i;
        EXPECT_EQ(m_questions[i]->answer, Expected(i)) << i;
    }
}

} // namespace
