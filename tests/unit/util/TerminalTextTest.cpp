/*
 * Runs a table of strings through TerminalSafeText and compares each result with the exact escaped
 * text expected.
 */
#include "util/TerminalText.h"

#include <gtest/gtest.h>

TEST(TerminalText, ControlCharactersAreShownNotActedOn)
{
    struct Case {
        QString in;
        const char* out;
    };
    // U+009B lies in the C1 range, 80 to 9F, and is escaped; U+00A0 is the first character past
    // it.
    const Case cases[] = {
        {QStringLiteral("SIM-1"), "SIM-1"},
        {QString::fromUtf8("泵站 3"), "泵站 3"},
        {QStringLiteral("\x1b[2J\x1b]0;pwned\x07"), "\\e[2J\\e]0;pwned\\x07"},
        {QStringLiteral("a\nb\rc\td"), "a\\nb\\rc\\td"},
        {QStringLiteral("back\\slash"), "back\\\\slash"}, // an escape typed by someone stays readable as such
        {QString(QChar(0x7F)) + QChar(0x9B) + QChar(0x01), "\\x7F\\x9B\\x01"},
        {QString(QChar(0xA0)) + QStringLiteral("é"), "\xC2\xA0\xC3\xA9"}, // printable beyond C1 stays
    };
    // Expected texts are UTF-8 bytes, so C2 A0 decodes to the single character U+00A0.
    for (const Case& c : cases)
        EXPECT_EQ(TerminalSafeText(c.in), QString::fromUtf8(c.out)) << c.out;
}
