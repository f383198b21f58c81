/*
 * Checks that the process runs under code page 932, where ソ ends in 0x5C.
 */
#include <gtest/gtest.h>

#include "framework/cstring.h"
#include "framework/win32.h"

TEST(Smoke, CodePageIs932) {
    EXPECT_EQ(GetACP(), 932u);
    const CString katakana("ソ");
    ASSERT_EQ(katakana.GetLength(), 2);
    EXPECT_EQ(static_cast<unsigned char>(katakana.GetString()[1]), 0x5C);
}
