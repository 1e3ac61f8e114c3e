/*
 * Checks an INI store that reads typed values and writes changes back without disturbing the rest
 * of the text. Most tests parse a small text, read or write through section and key names, and
 * compare either the value or the whole of Text(). Where stability matters, the written text is
 * parsed by a second object, which shows that what was saved keeps its meaning. Further tests
 * cover files on disk, byte-order marks, UTF-16 input and unusual line ends.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "AppTestSupport.h"
#include "app/IniFile.h"

TEST(IniFile, ReadsIntegersInDecimalAndHex)
{
    struct TrCase {
        const char* Text;
        qint32 Expected;
    };
    // 77 is the default passed to the read, so it marks the texts that are refused. 0xFFFFFFFF
    // fills 32 bits and is read as the signed value -1, while 4294967296 and the nine-digit hex
    // number do not fit and give the default. Blanks around a number are ignored, but trailing
    // letters are not.
    const TrCase cases[] = {
        {"16", 16},         {"0x10", 16},
        {"0X1f", 31},       {"$10", 16},
        {"-5", -5},         {" 42 ", 42},
        {"0xFFFFFFFF", -1}, {"2147483647", 2147483647},
        {"abc", 77},        {"", 77},
        {"12abc", 77},      {"4294967296", 77},
        {"0x", 77},         {"0x123456789", 77},
        {"1.5", 77},        {"--1", 77},
    };
    for (const TrCase& c : cases) {
        TIniFile ini;
        ini.Parse(QStringLiteral("[S]\nk=") + QString::fromLatin1(c.Text) + u'\n');
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("k"), 77), c.Expected) << c.Text;
    }
}

TEST(IniFile, ReadsBooleansAsNonZeroIntegers)
{
    TIniFile ini;
    ini.Parse(QStringLiteral("[S]\na=2\nb=0\nc=yes\n"));
    // 2 counts as true, so the test is for non-zero and not for 1.
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("a"), false));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("b"), true));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("c"), true)); // unreadable: default
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("missing"), false));
}

TEST(IniFile, NamesIgnoreLetterCaseAndWritesReplaceInPlace)
{
    TIniFile ini;
    ini.Parse(QStringLiteral("[Device]\nDevId=3\nOther=x\n"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("device"), QStringLiteral("DEVID"), 0), 3);
    ini.WriteInteger(QStringLiteral("DEVICE"), QStringLiteral("devid"), 9);
    // The key keeps the spelling it had in the file; only its value changes.
    EXPECT_EQ(ini.Text(), QStringLiteral("[Device]\nDevId=9\nOther=x\n"));
}

TEST(IniFile, KeepsWhatItDoesNotKnowInOrder)
{
    const QString text = QStringLiteral("; written by hand\n"
                                        "[Zeta]\n"
                                        "b=2\n"
                                        "; note\n"
                                        "a=1\n"
                                        "\n"
                                        "[AT]\n"
                                        "Custom=keep me\n"
                                        "DelaySend=20\n");
    TIniFile ini;
    ini.Parse(text);
    // An existing key is changed where it stands, and the unknown key and the comments around it
    // stay.
    ini.WriteInteger(QStringLiteral("AT"), QStringLiteral("DelaySend"), 30);
    // A new key goes after the last key of its section and before the blank line that ends it, so
    // it does not drift towards the next header.
    ini.WriteInteger(QStringLiteral("Zeta"), QStringLiteral("c"), 3);
    // A new section is put at the end, with a blank line before it.
    ini.WriteString(QStringLiteral("New"), QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(ini.Text(), QStringLiteral("; written by hand\n"
                                         "[Zeta]\n"
                                         "b=2\n"
                                         "; note\n"
                                         "a=1\n"
                                         "c=3\n"
                                         "\n"
                                         "[AT]\n"
                                         "Custom=keep me\n"
                                         "DelaySend=30\n"
                                         "\n"
                                         "[New]\n"
                                         "k=v\n"));
}

TEST(IniFile, StringsReadBackAsWritten)
{
    // Each value has something a plain reader could spoil: blanks at the ends, quotes of its own,
    // the characters "=" and ";", no text at all, or letters outside ASCII.
    const QString values[] = {
        QStringLiteral("plain"),
        QStringLiteral("  padded  "),
        QStringLiteral("\"quoted\""),
        QStringLiteral("a=b;c"),
        QString(),
        QStringLiteral("/home/u/fw image.bin"),
        QStringLiteral("中文路径"),
    };
    for (const QString& v : values) {
        TIniFile ini;
        ini.WriteString(QStringLiteral("FwUp"), QStringLiteral("Path"), v);
        TIniFile back;
        back.Parse(ini.Text());
        // The default differs from all the values, so an empty string that came back as a missing
        // key would show up as "def".
        EXPECT_EQ(back.ReadString(QStringLiteral("FwUp"), QStringLiteral("Path"), QStringLiteral("def")), v)
            << qPrintable(v);
    }
}

TEST(IniFile, LineBreaksInValuesCannotAddKeys)
{
    TIniFile ini;
    // Written as it is, this value would end its line and start a section of its own with a key in
    // it.
    ini.WriteString(QStringLiteral("FwUp"), QStringLiteral("Path"), QStringLiteral("x\n[Select]\r\nSelectType=11"));
    TIniFile back;
    back.Parse(ini.Text());
    EXPECT_FALSE(back.SectionExists(QStringLiteral("Select")));
    EXPECT_EQ(back.Keys(QStringLiteral("FwUp")), QStringList{QStringLiteral("Path")});
}

TEST(IniFile, FilesRoundTripAsUtf8AndMissingFilesAreEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The directory "sub" does not exist yet, so the load below fails and the save has to create
    // it.
    const QString path = dir.filePath(QStringLiteral("sub/Cfg.ini"));
    TIniFile ini;
    EXPECT_FALSE(ini.Load(path));
    ini.WriteString(QStringLiteral("Cloud"), QStringLiteral("UserName"), QStringLiteral("张三"));
    ASSERT_TRUE(ini.Save(path)); // creates the directory
    // The file is written in UTF-8 without a byte-order mark and with plain line feeds; each of
    // the two characters takes three bytes.
    EXPECT_EQ(ReadAll(path), QByteArray("[Cloud]\nUserName=\xE5\xBC\xA0\xE4\xB8\x89\n"));
    TIniFile back;
    ASSERT_TRUE(back.Load(path));
    EXPECT_EQ(back.ReadString(QStringLiteral("Cloud"), QStringLiteral("UserName"), QString()), QStringLiteral("张三"));

    // An older ANSI file still reads.
    ASSERT_TRUE(WriteAll(path, QByteArray("[Cloud]\r\nUserName=Jos\xE9\r\n")));
    // The lone byte E9 is not valid UTF-8 here, so the reader has to fall back to a single-byte
    // code page, where it is "é". The same object is loaded again, and the new content replaces
    // the old.
    ASSERT_TRUE(back.Load(path));
    EXPECT_EQ(back.ReadString(QStringLiteral("Cloud"), QStringLiteral("UserName"), QString()), QStringLiteral("José"));
}

TEST(IniFile, LinesEndingInSeveralCarriageReturnsKeepTheirMeaning)
{
    // A file converted to CR LF twice: its headers stay headers, its values plain.
    TIniFile ini;
    ini.ParseBytes(QByteArray("[System]\r\r\nLocale=2052\r\r\n[FwUp]\r\r\r\nPath=a\r\r\n"));
    EXPECT_EQ(ini.Sections(), (QStringList{QStringLiteral("System"), QStringLiteral("FwUp")}));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("System"), QStringLiteral("Locale"), -1), 2052);
    EXPECT_EQ(ini.ReadString(QStringLiteral("FwUp"), QStringLiteral("Path"), QString()), QStringLiteral("a"));
    // What is written reads back with the same meaning.
    TIniFile again;
    again.ParseBytes(ini.Text().toUtf8());
    EXPECT_EQ(again.Text(), ini.Text());
    // The surplus carriage returns are gone and do not come back as empty lines; the text uses
    // line feeds only.
    EXPECT_EQ(again.Text(), QStringLiteral("[System]\nLocale=2052\n[FwUp]\nPath=a\n"));
}

TEST(IniFile, HalfASurrogatePairInUtf16IsReadAsTheReplacementCharacter)
{
    // "Path=a", a lone low surrogate, "b": no UTF-8 file can hold the half pair.
    QByteArray bytes("\xFF\xFE", 2);
    for (char16_t c : {u'[', u'F', u'w', u'U', u'p', u']', u'\n', u'P', u'a', u't', u'h', u'=', u'a', char16_t(0xDCDD),
                       u'b', u'\n'}) {
        // The low byte goes first, as the mark FF FE announces: "[" becomes 5B 00 and the half
        // pair DCDD becomes DD DC.
        bytes.append(char(c & 0xFF));
        bytes.append(char(c >> 8));
    }
    TIniFile ini;
    ini.ParseBytes(bytes);
    const QString expected = QStringLiteral("a") + QChar(QChar::ReplacementCharacter) + QStringLiteral("b");
    EXPECT_EQ(ini.ReadString(QStringLiteral("FwUp"), QStringLiteral("Path"), QString()), expected);
    TIniFile again;
    again.ParseBytes(ini.Text().toUtf8());
    // Replacing the half pair while reading keeps the text in memory equal to what a saved file
    // gives back.
    EXPECT_EQ(again.Text(), ini.Text());
}

TEST(IniFile, ExtraByteOrderMarksAtTheStartAreNoContent)
{
    // The second array needs its length, because the zero bytes would otherwise end it: three
    // marks of 2 bytes and 21 characters of 2 bytes make 48. Its digits are written as hex
    // escapes, since a digit right after \0 would be taken as part of an octal escape.
    const QByteArray files[] = {
        QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF[System]\nLocale=2052\n"),
        QByteArray(
            "\xFF\xFE\xFF\xFE\xFF\xFE[\0S\0y\0s\0t\0e\0m\0]\0\n\0L\0o\0c\0a\0l\0e\0=\0\x32\0\x30\0\x35\0\x32\0\n\0",
            48),
    };
    for (const QByteArray& bytes : files) {
        TIniFile ini;
        ini.ParseBytes(bytes);
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("System"), QStringLiteral("Locale"), -1), 2052);
        // A mark left in the text would stand before the "[" and keep the first line from being a
        // header.
        EXPECT_EQ(ini.Text(), QStringLiteral("[System]\nLocale=2052\n"));
    }
}
