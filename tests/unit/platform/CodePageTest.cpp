/*
 * Compares DecodeCodePage and EncodeCodePage with fixed byte sequences, in both directions from
 * one table, so two functions that merely undo each other do not pass. The other tests fix what
 * failure looks like: damaged or unmappable text still gives a result with a substitute character
 * and ok false, while an unknown code page gives an empty string and ok false.
 */
#include <gtest/gtest.h>

#include "platform/CodePage.h"

namespace {

struct TrCase {
    int CodePage;
    const char* Utf8;
    QByteArray Bytes;
};

} // namespace

TEST(CodePage, ConvertsBothWays)
{
    const TrCase cases[] = {
        {936, "中文", QByteArray("\xD6\xD0\xCE\xC4")},
        {936, "温度(℃)", QByteArray("\xCE\xC2\xB6\xC8(\xA1\xE6)")},
        {936, "【升级步骤】", QByteArray("\xA1\xBE\xC9\xFD\xBC\xB6\xB2\xBD\xD6\xE8\xA1\xBF")},
        {950, "中文", QByteArray("\xA4\xA4\xA4\xE5")},
        {1251, "Привет", QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2")},
        {1252, "café", QByteArray("caf\xE9")},
        {936, "plain ASCII=\"1\"", QByteArray("plain ASCII=\"1\"")},
    };
    for (const TrCase& c : cases) {
        bool ok = false;
        EXPECT_EQ(DecodeCodePage(c.Bytes, c.CodePage, &ok), QString::fromUtf8(c.Utf8)) << c.Utf8;
        EXPECT_TRUE(ok) << c.Utf8;
        EXPECT_EQ(EncodeCodePage(QString::fromUtf8(c.Utf8), c.CodePage, &ok), c.Bytes) << c.Utf8;
        EXPECT_TRUE(ok) << c.Utf8;
    }
}

TEST(CodePage, DamagedInputKeepsItsReadableParts)
{
    // ok is true before each of the two calls, so a false can only come from the call just made.
    bool ok = true;
    // A lead byte cut off at the end of the line.
    EXPECT_EQ(DecodeCodePage(QByteArray("\xD6\xD0\xCE"), 936, &ok), QString::fromUtf8("中\uFFFD"));
    EXPECT_FALSE(ok);
    ok = true;
    // Thai has no place in code page 936.
    EXPECT_EQ(EncodeCodePage(QString::fromUtf8("a\u0E01b"), 936, &ok), QByteArray("a?b"));
    EXPECT_FALSE(ok);
}

TEST(CodePage, UnknownCodePagesAreRefused)
{
    bool ok = true;
    EXPECT_TRUE(DecodeCodePage("abc", 12345, &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(IsCodePageSupported(12345));
    EXPECT_TRUE(IsCodePageSupported(936));
}
