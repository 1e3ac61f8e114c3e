/*
 * Checks the reader and writer of translation files, which hold one section per numeric locale and
 * a section of custom default strings. Single values are tested first through EncodeValue and
 * DecodeValue, then whole files through Serialize and Parse. Writing gives UTF-16 with a
 * byte-order mark, while reading also takes other Unicode forms and files without a mark, whose
 * sections are decoded by the code page of their locale. Damaged or foreign content is skipped,
 * and Parse then returns what is left.
 */
#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QStringEncoder>

#include "app/LanguageFile.h"

namespace LF = LanguageFile;

// Runs each pair in both directions, so encoding and decoding must be exact inverses for these
// texts.
TEST(LanguageFile, ValueEscapingBothWays)
{
    struct TrCase {
        QString Text;   // as shown
        QString Stored; // as in the file
    };
    // A CR LF break is stored as a blank, a backslash and "n", and that blank belongs to the
    // escape: "two", break, "lines" becomes "two \nlines" and loses the blank again when read. A
    // backslash that already stands before an "n" or "N" is doubled, so that a path such as C:\new
    // does not turn into a line break. Inner quotes are stored unchanged, because only the
    // outermost pair is removed.
    const TrCase cases[] = {
        {QStringLiteral("plain"), QStringLiteral("\"plain\"")},
        {QStringLiteral("two\r\nlines"), QStringLiteral("\"two \\nlines\"")},
        {QStringLiteral("a \\n literal"), QStringLiteral("\"a \\\\n literal\"")},
        {QStringLiteral("C:\\new\\Net"), QStringLiteral("\"C:\\\\new\\\\Net\"")},
        {QStringLiteral("ends with a break\r\n"), QStringLiteral("\"ends with a break \\n\"")},
        {QStringLiteral(" \"inner\" quotes "), QStringLiteral("\" \"inner\" quotes \"")},
        {QString(), QStringLiteral("\"\"")},
        {QStringLiteral("中文 \\n"), QStringLiteral("\"中文 \\\\n\"")},
    };
    for (const TrCase& c : cases) {
        EXPECT_EQ(LF::EncodeValue(c.Text), c.Stored) << qPrintable(c.Stored);
        EXPECT_EQ(LF::DecodeValue(c.Stored), c.Text) << qPrintable(c.Stored);
    }
}

TEST(LanguageFile, ReadingFollowsTheFileRules)
{
    struct TrCase {
        QString Stored;
        QString Text;
    };
    // These pairs hold for reading only, since encoding the text would not give the same stored
    // form. In "x" the first and last character are the same one, so nothing is left.
    const TrCase cases[] = {
        // Without quotes the first and last characters are lost all the same.
        {QStringLiteral("unquoted"), QStringLiteral("nquote")},
        {QStringLiteral("x"), QString()},
        // The escapes ignore letter case.
        {QStringLiteral("\"A \\NB\""), QStringLiteral("A\r\nB")},
        {QStringLiteral("\"\\\\N\""), QStringLiteral("\\N")},
        // A bare line break is written as a break of its own.
        {LF::EncodeValue(QStringLiteral("a\nb\rc")), QStringLiteral("a\r\nb\r\nc")},
    };
    for (const TrCase& c : cases)
        EXPECT_EQ(LF::DecodeValue(c.Stored), c.Text) << qPrintable(c.Stored);
}

TEST(LanguageFile, WritesUtf16WithByteOrderMarkAndReadsItBack)
{
    TrLanguageFileData data;
    TrLanguage zh;
    zh.LocaleId = 2052;
    // Given as resSuccess before Alpha, but the file below has Alpha first: the translations are
    // kept sorted by key.
    zh.Translations = {{QStringLiteral("resSuccess"), QStringLiteral("升级成功，请重新上电")},
                       {QStringLiteral("Alpha"), QStringLiteral("两行\r\n文字")}};
    TrLanguage de;
    de.LocaleId = 1031;
    de.Translations = {{QStringLiteral("resOutTime"), QStringLiteral("Zeitüberschreitung")}};
    data.Languages = {zh, de};
    // The custom defaults are a list and keep the order given here, which is why resSuccess stays
    // ahead of Alpha in their section.
    data.CustomDefaults = {{QStringLiteral("resSuccess"), QStringLiteral("Update success and repower")},
                           {QStringLiteral("Alpha"), QStringLiteral("A")}};

    const QByteArray bytes = LF::Serialize(data);
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    QStringDecoder dec(QStringConverter::Utf16LE);
    // The two bytes of the mark are cut off first, so that only the content is decoded and
    // compared.
    const QString text = dec(QByteArrayView(bytes).sliced(2));
    EXPECT_FALSE(dec.hasError());
    // Languages follow in the order of the list, whatever their numbers, each section ends with an
    // empty line, and the custom strings come last.
    EXPECT_EQ(text, QStringLiteral("[2052]\r\n"
                                   "Alpha=\"两行 \\n文字\"\r\n"
                                   "resSuccess=\"升级成功，请重新上电\"\r\n"
                                   "\r\n"
                                   "[1031]\r\n"
                                   "resOutTime=\"Zeitüberschreitung\"\r\n"
                                   "\r\n"
                                   "[Custom Resource Strings]\r\n"
                                   "resSuccess=\"Update success and repower\"\r\n"
                                   "Alpha=\"A\"\r\n"));

    // Reading the bytes back must restore the line break in "Alpha" as CR LF as well as both
    // orders.
    const TrLanguageFileData back = LF::Parse(bytes);
    ASSERT_EQ(back.Languages.size(), 2);
    EXPECT_EQ(back.Languages[0].LocaleId, 2052);
    EXPECT_EQ(back.Languages[0].Translations, zh.Translations);
    EXPECT_EQ(back.Languages[1].LocaleId, 1031);
    EXPECT_EQ(back.Languages[1].Translations, de.Translations);
    EXPECT_EQ(back.CustomDefaults, data.CustomDefaults);
}

TEST(LanguageFile, ReadsAnOlderFileInTheCodePageOfEachSection)
{
    // Code page 936 for [2052] and 1251 for [1049], no byte-order mark, CR LF lines.
    const QByteArray bytes("[2052]\r\n"
                           "resOutTime=\"\xB3\xAC\xCA\xB1\"\r\n"
                           "resParamArea = \"\xB2\xCE\xCA\xFD\xC7\xF8\" \r\n"
                           "[1049]\r\n"
                           "resOutTime=\"\xD2\xE0\xE9\xEC-\xE0\xF3\xF2\"\r\n"
                           "[Custom Resource Strings]\r\n"
                           "resCptThreshold=\"Threshold(V/mA/\xA1\xE6)\"\r\n");
    // The bytes cannot be decoded as one text, because the two language sections use different
    // code pages. The blanks around the equals sign and after the closing quote of resParamArea
    // must not reach its key or value.
    const TrLanguageFileData data = LF::Parse(bytes);
    ASSERT_EQ(data.Languages.size(), 2);
    const TTranslations& zh = data.Languages[0].Translations;
    EXPECT_EQ(zh.at(QStringLiteral("resOutTime")), QStringLiteral("超时"));
    EXPECT_EQ(zh.at(QStringLiteral("resParamArea")), QStringLiteral("参数区"));
    EXPECT_EQ(data.Languages[1].Translations.at(QStringLiteral("resOutTime")), QStringLiteral("Тайм-аут"));
    // Sections without a locale take the code page of the first language.
    ASSERT_EQ(data.CustomDefaults.size(), 1);
    // The bytes A1 E6 are "℃" only in code page 936. Taking 1251 from the section just before
    // would give two other characters.
    EXPECT_EQ(data.CustomDefaults[0].second, QStringLiteral("Threshold(V/mA/℃)"));
}

TEST(LanguageFile, SkipsWhatIsNotALanguageAndKeepsTheFirstOfDuplicateKeys)
{
    const QByteArray bytes("stray=\"line\"\n"
                           "[Notes]\n"
                           "a=\"b\"\n"
                           "[2052]\n"
                           "; comment=\"no\"\n"
                           "no equals sign\n"
                           "resOutTime=\"first\"\n"
                           "RESOUTTIME=\"second\"\n"
                           "=\"no key\"\n");
    const TrLanguageFileData data = LF::Parse(bytes);
    // "[Notes]" is not a locale number, so it makes no language, and the line ahead of the first
    // header belongs to no section.
    ASSERT_EQ(data.Languages.size(), 1);
    const TTranslations& t = data.Languages[0].Translations;
    // Of the five lines under [2052] only one counts: the comment, the line without an equals
    // sign, the repeated key and the line with an empty key all drop out.
    ASSERT_EQ(t.size(), 1u);
    // The key is asked for in small letters, so the map itself ignores letter case. That is also
    // why RESOUTTIME counted as a repeat.
    EXPECT_EQ(t.at(QStringLiteral("resouttime")), QStringLiteral("first"));
    EXPECT_TRUE(data.CustomDefaults.isEmpty());
}

TEST(LanguageFile, EmptyAndBrokenInputGivesNothing)
{
    // No bytes at all, a mark with nothing after it, a mark followed by half a UTF-16 unit, a
    // header that is never closed, and bytes that form no header.
    const QByteArray inputs[] = {QByteArray(), QByteArray("\xFF\xFE"), QByteArray("\xFF\xFE[", 3), QByteArray("[2052"),
                                 QByteArray("\x81\x81\x81")};
    for (const QByteArray& in : inputs) {
        const TrLanguageFileData data = LF::Parse(in);
        EXPECT_TRUE(data.Languages.isEmpty());
        EXPECT_TRUE(data.CustomDefaults.isEmpty());
    }
}

TEST(LanguageFile, ReadsEveryUnicodeFormWithItsByteOrderMark)
{
    const QString text = QStringLiteral("[2052]\r\nresOutTime=\"超时\"\r\n[1049]\r\nresOutTime=\"Тайм-аут\"\r\n"
                                        "[Custom Resource Strings]\r\nresOutTime=\"Time out\"\r\n");
    struct TrCase {
        const char* Name;
        QByteArray Bytes;
    };
    // The encoder writes one mark itself, so the last two cases put two more in front of it to
    // reach three.
    const TrCase cases[] = {
        {"UTF-16LE", QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)(text)},
        {"UTF-16BE", QStringEncoder(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom)(text)},
        {"UTF-8", QStringEncoder(QStringConverter::Utf8, QStringConverter::Flag::WriteBom)(text)},
        // Saved with marks too many.
        {"UTF-16LE, three marks",
         QByteArray("\xFF\xFE\xFF\xFE", 4) +
             QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)(text)},
        {"UTF-8, three marks", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF") +
                                   QStringEncoder(QStringConverter::Utf8, QStringConverter::Flag::WriteBom)(text)},
    };
    for (const TrCase& c : cases) {
        // Adds the name of the form to failures inside the loop, which would otherwise all point
        // at the same lines.
        SCOPED_TRACE(c.Name);
        const TrLanguageFileData data = LF::Parse(c.Bytes);
        // Must stop the test on a wrong count, because the elements are indexed right below.
        ASSERT_EQ(data.Languages.size(), 2);
        EXPECT_EQ(data.Languages[0].LocaleId, 2052);
        EXPECT_EQ(data.Languages[0].Translations.at(QStringLiteral("resOutTime")), QStringLiteral("超时"));
        // With a mark the encoding holds for the whole file, so Chinese and Cyrillic text come out
        // right without regard to the code pages of their sections.
        EXPECT_EQ(data.Languages[1].Translations.at(QStringLiteral("resOutTime")), QStringLiteral("Тайм-аут"));
        ASSERT_EQ(data.CustomDefaults.size(), 1);
        EXPECT_EQ(data.CustomDefaults[0].second, QStringLiteral("Time out"));
    }
}

TEST(LanguageFile, CustomDefaultsKeepFileOrderAndTheFirstOfDuplicateKeys)
{
    // Two custom sections count as one; keys compare without letter case.
    const QByteArray bytes("[Custom Resource Strings]\r\n"
                           "resB=\"b1\"\r\n"
                           "resA=\"a1\"\r\n"
                           "[2052]\r\n"
                           "resA=\"zh\"\r\n"
                           "[custom resource strings]\r\n"
                           "RESB=\"b2\"\r\n"
                           "resC=\"c1\"\r\n"
                           "resa=\"a2\"\r\n");
    const TrLanguageFileData data = LF::Parse(bytes);
    // RESB and resa in the second section repeat keys of the first and are dropped, while resC is
    // new and joins at the end.
    const QList<QPair<QString, QString>> expected{
        {QStringLiteral("resB"), QStringLiteral("b1")},
        {QStringLiteral("resA"), QStringLiteral("a1")},
        {QStringLiteral("resC"), QStringLiteral("c1")},
    };
    EXPECT_EQ(data.CustomDefaults, expected);
    ASSERT_EQ(data.Languages.size(), 1);
    // The resA of the language section is kept apart from the custom string of the same name, so
    // neither counts as a duplicate of the other.
    EXPECT_EQ(data.Languages[0].Translations.size(), 1u);
}

TEST(LanguageFile, LinesEndingInSeveralCarriageReturnsKeepTheirMeaning)
{
    // A file converted to CR LF twice, with and without byte-order mark.
    const QString text = QStringLiteral("[2052]\r\r\nresOutTime=\"超时\"\r\r\n[Custom Resource Strings]\r\r\r\n"
                                        "resOutTime=\"Time out\"\r\r\n");
    // The same content in both ways of decoding: line ends must be handled alike whether the file
    // is read as UTF-16 or by code page.
    const QByteArray files[] = {
        QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)(text),
        // No mark: read in code page 936.
        QByteArray("[2052]\r\r\nresOutTime=\"\xB3\xAC\xCA\xB1\"\r\r\n[Custom Resource Strings]\r\r\r\n"
                   "resOutTime=\"Time out\"\r\r\n"),
    };
    for (const QByteArray& bytes : files) {
        const TrLanguageFileData data = LF::Parse(bytes);
        // A carriage return left on a header line would keep it from being recognised, and the
        // section would be lost.
        ASSERT_EQ(data.Languages.size(), 1);
        EXPECT_EQ(data.Languages[0].LocaleId, 2052);
        const TTranslations& zh = data.Languages[0].Translations;
        // Exactly one entry is required before begin() is dereferenced; it also shows that the
        // surplus carriage returns made no entries of their own.
        ASSERT_EQ(zh.size(), 1u);
        EXPECT_EQ(zh.begin()->second, QStringLiteral("超时"));
        ASSERT_EQ(data.CustomDefaults.size(), 1);
        // The closing quote has to be the last character that counts; a leftover carriage return
        // would be cut off in its place and the quote would stay in the text.
        EXPECT_EQ(data.CustomDefaults[0].second, QStringLiteral("Time out"));
    }
}
