/*
 * Checks that BaseNameOf picks out of a path what follows its last separator or drive colon, up to
 * the last dot after that, as a start and a length in bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "intake/base_name.h"

namespace {

// The span points into the path itself; an empty one, as for E:\, gives an empty string.
std::string BaseName(const char* path) {
    const NameSpan span = BaseNameOf(path);
    return std::string(path + span.start, span.length);
}

} // namespace

TEST(BaseNameTest, Table) {
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"D:\\work\\photos.old", "photos"},
        {"D:\\work\\a.b.c", "a.b"},
        {"D:\\work\\photos", "photos"},
        {"D:\\work\\.cfg", ""},
        {"E:\\", ""},
        {"D:/work/x.y", "x"},
        {"D:\\work/mixed\\z.txt", "z"},
        {"photos.old", "photos"},
        {"C:photos.a", "photos"},
        {"D:\\dot.in\\folder", "folder"}, // a dot before the last separator is no extension
        // ソ ends in the byte 0x5C, which must not be taken for a separator.
        {"D:\\work\\ソ", "ソ"},
        {"D:\\work\\ソ.old", "ソ"},
        {"D:\\ソ\\表示.txt", "表示"},
        {"D:\\work\\ソ\\", ""},
        {"\\\\server\\share\\x.y", "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BaseName(c.path), c.expected) << c.path;
    }
}

TEST(BaseNameTest, LeadByteBeforeTheEndStaysInside) {
    // 0x83 opens a two-byte character that the terminator cuts off. The name is bytes 5 and 6, the
    // b and the lone lead byte, and stops before the terminator.
    const char path[] = {'D', ':', '\\', 'a', '\\', 'b', static_cast<char>(0x83), '\0'};
    const NameSpan span = BaseNameOf(path);
    EXPECT_EQ(span.start, 5u);
    EXPECT_EQ(span.length, 2u);
}
