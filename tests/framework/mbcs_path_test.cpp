#include <gtest/gtest.h>

#include <string>

#include "framework/mbcs_path.h"
#include "framework/win32.h"

namespace {

// ソ is 0x83 0x5C in code page 932: its trail byte has the value of a backslash.
const std::string kSo = "ソ";

TEST(MbcsPath, RunsUnderCodePage932) {
    ASSERT_EQ(GetACP(), 932u);
    ASSERT_EQ(kSo, "\x83\x5C");
}

TEST(MbcsPath, TrailByteIsNoSeparator) {
    struct Case {
        std::string text;
        size_t last;
        size_t nextFrom;
        size_t next;
        size_t trimmed;
    };
    const Case cases[] = {
        {"D:\\" + kSo, 2, 3, mbcs::npos, 5},
        {kSo, mbcs::npos, 0, mbcs::npos, 2},
        {kSo + "\\x", 2, 0, 2, 4},
        {"a\\" + kSo + "\\b" + kSo, 4, 2, 4, 8},
        {"a\\" + kSo + "\\\\\\", 6, 4, 4, 4},
        {"\\\\", 1, 0, 0, 0},
        {"", mbcs::npos, 0, mbcs::npos, 0},
        {"a\\b\x83", 1, 2, mbcs::npos, 4}, // a lead byte right before the terminator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mbcs::LastBackslash(c.text.c_str()), c.last);
        EXPECT_EQ(mbcs::NextBackslash(c.text.c_str(), c.nextFrom), c.next);
        EXPECT_EQ(mbcs::TrimmedLength(c.text.c_str()), c.trimmed);
    }
}

TEST(MbcsPath, LeadByteBeforeTerminatorNeverStepsPastIt) {
    // A backslash lies behind the terminator; no search may reach it.
    const char text[] = {'a', '\x83', '\0', '\\', '\0'};
    EXPECT_EQ(mbcs::CharLength(text + 1), 1u);
    EXPECT_EQ(mbcs::LastBackslash(text), mbcs::npos);
    EXPECT_EQ(mbcs::NextBackslash(text, 0), mbcs::npos);
    EXPECT_EQ(mbcs::NextBackslash(text, 1), mbcs::npos);
    EXPECT_EQ(mbcs::TrimmedLength(text), 2u);
}

} // namespace

namespace {

// Cuts never leave a lead byte without its trail byte, and a trail byte 0x5C is no character
// of its own.
TEST(MbcsPath, CutsFallBetweenCharacters) {
    struct Case {
        std::string text;
        size_t room;
        size_t whole;
    };
    const Case cases[] = {
        {"abc", 3, 3},     {"abc", 10, 3},          {"abc", 2, 2}, {kSo + kSo, 4, 4},
        {kSo + kSo, 3, 2}, // the second ソ would need byte 4
        {"a" + kSo, 2, 1}, {"a" + kSo + "b", 3, 3}, {kSo, 1, 0},   {kSo, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.room));
        EXPECT_EQ(mbcs::WholeCharacters(c.text.data(), c.text.size(), c.room), c.whole);
    }
}

TEST(MbcsPath, FieldTextEndsAtItsTerminatorOrWithinTheField) {
    const char terminated[6] = {'a', 'b', '\0', 'x', 'y', 'z'};
    EXPECT_EQ(mbcs::FieldTextLength(terminated, sizeof terminated), 2u);
    const char full[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(mbcs::FieldTextLength(full, sizeof full), 3u);
    const char lastLead[4] = {'a', 'b', '\x83', '\x5C'}; // ソ would end at the last byte
    EXPECT_EQ(mbcs::FieldTextLength(lastLead, sizeof lastLead), 2u);
    EXPECT_EQ(mbcs::FieldTextLength(full, 0), 0u);
}

} // namespace
