// Names outside code page 932: converted only when exact, never to a best fit or "?".
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "framework/ansi_name.h"
#include "framework/file_find.h"
#include "tests/support/window_test.h"

using namespace testing_support;

TEST(AnsiNameTest, OnlyExactConversionsAreTaken) {
    struct Case {
        const wchar_t* wide;
        AnsiName form;
        const char* ansi;
    };
    const Case cases[] = {
        {L"plain.txt", AnsiName::kExact, "plain.txt"},
        {L"\u30bd\u30fc\u30b9.txt", AnsiName::kExact, "ソース.txt"}, // trail byte 0x5C
        {L"\uff5e", AnsiName::kExact, "～"},
        {L"caf\u00e9.txt", AnsiName::kLossy, ""},          // best fit would give "cafe"
        {L"\ud55c\uad6d\uc5b4.txt", AnsiName::kLossy, ""}, // Hangul: "???"
        {L"\U0001F600.bin", AnsiName::kLossy, ""},         // outside the BMP: "??"
        {L"\u00a5", AnsiName::kLossy, ""},                 // best fit would give a backslash
        {L"\u301c", AnsiName::kLossy, ""},                 // the wave dash: best fit "～"
    };
    for (const Case& c : cases) {
        char out[16] = "stale";
        EXPECT_EQ(ToAnsiName(c.wide, out, sizeof out), c.form) << c.ansi;
        EXPECT_STREQ(out, c.ansi);
    }
}

TEST(AnsiNameTest, TooLongIsToldApartFromLossy) {
    char out[4] = "";
    EXPECT_EQ(ToAnsiName(L"abc", out, sizeof out), AnsiName::kExact);
    EXPECT_EQ(ToAnsiName(L"abcd", out, sizeof out), AnsiName::kTooLong);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(ToAnsiName(L"\u30bd\u30bd", out, sizeof out), AnsiName::kTooLong); // 4 bytes
    EXPECT_EQ(ToAnsiName(L"abcd\u00e9", out, sizeof out), AnsiName::kLossy);
}

TEST(AnsiNameTest, AnsiTextsWithUndefinedBytesAreNotExact) {
    struct Case {
        const char* text;
        bool exact;
    };
    const Case cases[] = {
        {"C:\\x\\ソース.txt", true},
        {"C:\\x\\a\x81\x45"
         "b.txt",
         true}, // "・" itself
        {"C:\\x\\a\x85\x40"
         "b.txt",
         false}, // an unassigned pair, read as "・"
        {"C:\\x\\a\x81\x20"
         "b.txt",
         false},                 // a lead byte without a trail byte
        {"C:\\x\\a\x81", false}, // a lead byte at the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsExactAnsiName(c.text), c.exact) << c.text;
    }
}

// The finder walks the wide names: such entries are seen, marked lossy, and never given a
// best-fit name that could be another entry's.
TEST(CFileFindTest, NamesOutsideTheCodePageAreMarkedNotRenamed) {
    TempFolder folder;
    const std::wstring base = Wide(folder.Path()) + L"\\";
    WriteWideFile(base + L"caf\u00e9.txt", "dropped");
    WriteWideFile(base + L"cafe.txt", "other");
    WriteWideFile(base + L"\ud55c\uad6d\uc5b4.txt", "k");
    WriteWideFile(base + L"\U0001F600.bin", "e");
    WriteWideFile(base + L"\u30bd.txt", "s");
    ASSERT_TRUE(CreateDirectoryW((base + L"d\u00e9j\u00e0").c_str(), nullptr));

    std::map<std::string, int> exact;
    int lossy = 0;
    int lossyFolders = 0;
    CFileFind finder;
    BOOL more = finder.FindFile((folder / "*.*").c_str());
    ASSERT_TRUE(more);
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots()) {
            continue;
        }
        if (finder.GetNameForm() == AnsiName::kLossy) {
            ++lossy;
            lossyFolders += finder.IsDirectory() ? 1 : 0;
            EXPECT_STREQ(finder.GetFileNamePtr(), "");
            continue;
        }
        EXPECT_EQ(finder.GetNameForm(), AnsiName::kExact);
        ++exact[finder.GetFileNamePtr()];
    }
    EXPECT_EQ(exact, (std::map<std::string, int>{{"cafe.txt", 1}, {"ソ.txt", 1}}));
    EXPECT_EQ(lossy, 4);
    EXPECT_EQ(lossyFolders, 1);
    // A pattern with bytes the code page does not define finds nothing, not "・".
    WriteFileBytes(folder / "a\x81\x45"
                            "b.txt",
                   "middle dot");
    EXPECT_TRUE(finder.FindFile((folder / "a\x81\x45"
                                          "b.txt")
                                    .c_str()));
    EXPECT_FALSE(finder.FindFile((folder / "a\x85\x40"
                                           "b.txt")
                                     .c_str()));
}

namespace {

// Stand-ins for the conversion calls that refuse, as Windows does, the flags and default-
// character arguments the UTF-8 code page does not take (ERROR_INVALID_FLAGS); Wine 8 takes
// them, so the fault a wrong flag causes on Windows is only seen through these.
int WINAPI StrictToBytes(UINT page, DWORD flags, LPCWCH wide, int chars, LPSTR out, int room,
                         LPCCH defaultChar, LPBOOL usedDefault) {
    if (page == CP_UTF8 && ((flags & ~WC_ERR_INVALID_CHARS) != 0 || defaultChar != nullptr ||
                            usedDefault != nullptr)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    return WideCharToMultiByte(page, flags, wide, chars, out, room, defaultChar, usedDefault);
}

int WINAPI StrictToWide(UINT page, DWORD flags, LPCCH text, int bytes, LPWSTR out, int room) {
    if (page == CP_UTF8 && (flags & ~MB_ERR_INVALID_CHARS) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    return MultiByteToWideChar(page, flags, text, bytes, out, room);
}

} // namespace

// The conversions on another code page with Windows' flag rules held: every name a code page
// can write is exact there (a best-fit flag would refuse them all under UTF-8), and the
// rules of 932 take its names as before.
TEST(AnsiNameTest, ConversionsPassOnlyTheFlagsTheirCodePageTakes) {
    struct Case {
        UINT page;
        const wchar_t* wide;
        AnsiName form;
        const char* ansi;
    };
    const Case cases[] = {
        {CP_UTF8, L"plain.txt", AnsiName::kExact, "plain.txt"},
        {CP_UTF8, L"\u30bd.txt", AnsiName::kExact, "\xE3\x82\xBD.txt"},
        {CP_UTF8, L"caf\u00e9", AnsiName::kExact, "caf\xC3\xA9"},
        {CP_UTF8, L"\U0001F600", AnsiName::kExact, "\xF0\x9F\x98\x80"},
        {CP_UTF8,
         L"a\xD800"
         L"b",
         AnsiName::kLossy, ""}, // a lone surrogate
        {932, L"\u30bd.txt", AnsiName::kExact, "\x83\x5C.txt"},
        {932, L"caf\u00e9", AnsiName::kLossy, ""},
        {932, L"a\u00a5b", AnsiName::kLossy, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " " + c.ansi);
        const ScopedNameConversion strict({c.page, StrictToBytes, StrictToWide});
        char out[32] = "stale";
        EXPECT_EQ(ToAnsiName(c.wide, out, sizeof out), c.form);
        EXPECT_STREQ(out, c.ansi);
        if (c.form == AnsiName::kExact) {
            std::wstring back;
            EXPECT_TRUE(ToExactWide(c.ansi, back));
            EXPECT_EQ(back, c.wide);
            std::string again;
            EXPECT_TRUE(ToExactAnsi(c.wide, again));
            EXPECT_EQ(again, c.ansi);
        }
    }
    const ScopedNameConversion strict({CP_UTF8, StrictToBytes, StrictToWide});
    EXPECT_FALSE(IsExactAnsiName("a\xFF"
                                 "b"))
        << "no UTF-8 byte";
}
