/*
 * Runs TLanguageSwitcher against a real Language.ini in a temporary directory and checks what the
 * program would see: the text looked up, the stored locale, the menu, the listener calls and the
 * bytes on disk. A test that needs special content writes the file first, then makes a switcher,
 * calls BuildLanguageMenu, which reads or creates the file, and selects a language before it looks
 * at the results. The string table and the settings are process-wide, so the fixture resets the
 * state around each of its tests. The mapping between locale ids and QLocale is checked without
 * the fixture.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "AppTestSupport.h"
#include "app/LanguageSwitcher.h"
#include "app/LocaleIds.h"

namespace {

// Looks the text up inside the callback, so Seen shows whether the table already held the new
// language when listeners were told. A notification sent before the switch would leave the old
// text here.
class RecordingListener : public ITranslationListener {
public:
    void TranslationChanged() override
    {
        ++Calls;
        Seen = ResStr(TRes::resSuccess);
    }
    int Calls = 0;
    QString Seen;
};

class LanguageSwitcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings() and ResourceStrings() outlive a single test, so a language or locale chosen
        // earlier could otherwise decide the outcome of this one.
        ResetProcessState();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("Language.ini"));
        ResourceStrings().RegisterCustomStrings();
        // The table gets the address of a fixture member. TearDown still runs while that member is
        // alive, because members are destroyed after it.
        ResourceStrings().AddListener(&listener);
    }
    void TearDown() override { ResetProcessState(); }

    // Each call gives a new switcher over the same file, settings and string table, so a loop can
    // imitate several program starts without carrying over a menu.
    TLanguageSwitcher Switcher() { return TLanguageSwitcher(path, Settings().Sys, ResourceStrings()); }
    // Parses what is on disk, not what the switcher holds in memory, which lets a test tell saved
    // translations from those merely filled in.
    TrLanguageFileData FileData() const { return LanguageFile::Parse(ReadAll(path)); }

    QTemporaryDir dir;
    QString path;
    RecordingListener listener;
};

// resSuccess is the probe for the active language: this is its original wording, and the next
// constant is its Chinese wording in the default file.
const QString English = QStringLiteral("Update success and repower");
const QString Chinese = QStringLiteral("升级成功，请重新上电");

} // namespace

TEST_F(LanguageSwitcherTest, FirstRunCreatesTheFileFromTheDefaultAsUtf16)
{
    TLanguageSwitcher s = Switcher();
    s.BuildLanguageMenu();
    const QByteArray bytes = ReadAll(path);
    // FF FE is the byte order mark of little-endian UTF-16. The temporary directory starts empty,
    // so BuildLanguageMenu must have written the file.
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const TrLanguageFileData data = FileData();
    ASSERT_EQ(data.Languages.size(), 1);
    EXPECT_EQ(data.Languages[0].LocaleId, 2052);
    EXPECT_EQ(data.Languages[0].Translations.size(), std::size_t(ResCount + 6));
    EXPECT_EQ(data.CustomDefaults.size(), ResCount);

    ASSERT_EQ(s.Menu().size(), 2);
    const TrLanguageMenuItem& en = s.Menu()[0];
    const TrLanguageMenuItem& zh = s.Menu()[1];
    EXPECT_EQ(en.Caption, QStringLiteral("English"));
    // A tag is the index into the file's languages, and -1 stands for the original English, which
    // has no section there. The menu position is therefore the tag plus one.
    EXPECT_EQ(en.Tag, -1);
    EXPECT_EQ(en.FlagName, QStringLiteral("_1033"));
    EXPECT_TRUE(en.HasFlag);
    EXPECT_EQ(zh.Caption, LanguageDisplayName(2052));
    EXPECT_EQ(zh.Caption, QStringLiteral("简体中文"));
    EXPECT_EQ(zh.Tag, 0);
    EXPECT_EQ(zh.LocaleId, 2052);
    EXPECT_EQ(zh.FlagName, QStringLiteral("_2052"));
    EXPECT_TRUE(zh.HasFlag);
}

TEST_F(LanguageSwitcherTest, SwitchingChangesTheLookupTheSettingAndTellsListeners)
{
    TLanguageSwitcher s = Switcher();
    s.BuildLanguageMenu();
    const QString before = ResStr(TRes::resSuccess);
    EXPECT_EQ(before, English);

    s.SelectLanguageByLocale(2052);
    EXPECT_EQ(ResStr(TRes::resSuccess), Chinese);
    EXPECT_EQ(ResStr(TRes::resCptMultiRegistersend),
              QStringLiteral("注册包发送方式(1.建立连接时 2.每次发送数据时 3.都发送)\r\n"));
    EXPECT_EQ(before, English); // a text taken earlier does not change by itself
    EXPECT_EQ(listener.Seen, Chinese);
    // At least one call, not exactly one: how many notifications a switch sends is left open, and
    // Seen tells what the last of them found.
    EXPECT_GE(listener.Calls, 1);
    EXPECT_EQ(Settings().Sys.SystemLocale(), 2052);
    EXPECT_EQ(CurrentLocaleId(), 2052);
    EXPECT_EQ(s.LanguageHint(), QStringLiteral("简体中文"));
    EXPECT_FALSE(s.Menu()[0].Current);
    EXPECT_TRUE(s.Menu()[1].Current);

    s.LanguageMenuItemClick(-1);
    EXPECT_EQ(ResStr(TRes::resSuccess), English);
    EXPECT_EQ(listener.Seen, English);
    // English is stored as 0, although the active locale id is -1. A stored -1 means that no
    // choice was made and lets the system language decide at the next start, so it would not
    // preserve a choice of English.
    EXPECT_EQ(Settings().Sys.SystemLocale(), 0);
    EXPECT_EQ(CurrentLocaleId(), -1);
    EXPECT_EQ(s.LanguageHint(), QStringLiteral("English (Original translation)"));
    EXPECT_TRUE(s.Menu()[0].Current);
    EXPECT_FALSE(s.Menu()[1].Current);
}

TEST_F(LanguageSwitcherTest, StoredLocaleOrTheSystemLanguageAtStartUp)
{
    struct TrCase {
        qint32 Stored;
        qint32 System;
        QString Expected;
        qint32 StoredAfter;
    };
    // With -1 stored the system language decides, and the result is stored: 2052 stays 2052, while
    // 1033 becomes 0. With anything else stored the system language is ignored, so {0, 2052} stays
    // English. 1033 and 1049 have no section in the default file, so both end in English with 0
    // stored.
    const TrCase cases[] = {
        {-1, 2052, Chinese, 2052}, {-1, 1033, English, 0}, {2052, 1033, Chinese, 2052},
        {1033, 2052, English, 0},  {0, 2052, English, 0},  {1049, 2052, English, 0},
    };
    for (const TrCase& c : cases) {
        Settings().Sys.SetSystemLocale(c.Stored);
        // The string table keeps the language of the previous case, so the second case also proves
        // that start-up can go from Chinese back to English.
        TLanguageSwitcher s = Switcher();
        s.BuildLanguageMenu();
        s.ApplyStartupLanguage(c.System);
        EXPECT_EQ(ResStr(TRes::resSuccess), c.Expected) << c.Stored << " " << c.System;
        EXPECT_EQ(Settings().Sys.SystemLocale(), c.StoredAfter) << c.Stored << " " << c.System;
    }
}

TEST_F(LanguageSwitcherTest, AFileWithoutLanguagesGivesNoMenuAndEnglish)
{
    // The file exists, so the built-in default does not replace it even though it names no
    // language. The menu then lacks even the English item.
    ASSERT_TRUE(WriteAll(path, "[Custom Resource Strings]\r\nresSuccess=\"Update success and repower\"\r\n"));
    TLanguageSwitcher s = Switcher();
    s.BuildLanguageMenu();
    EXPECT_TRUE(s.Menu().isEmpty());
    s.SelectLanguageByLocale(2052);
    EXPECT_EQ(ResStr(TRes::resSuccess), English);
    EXPECT_EQ(Settings().Sys.SystemLocale(), 0);
}

TEST_F(LanguageSwitcherTest, SelectingTheActiveLanguageAgainReReadsTheFile)
{
    TLanguageSwitcher s = Switcher();
    s.BuildLanguageMenu();
    s.SelectLanguage(0);
    // The first selection has already notified the listener, so only a rise above this count
    // proves a second notification.
    const int calls = listener.Calls;

    // Someone edits the file while the program runs.
    TrLanguageFileData data = FileData();
    data.Languages[0].Translations[QStringLiteral("resSuccess")] = QStringLiteral("改过的文字");
    ASSERT_TRUE(WriteAll(path, LanguageFile::Serialize(data)));

    // The index is the active one already. Returning early because nothing seems to change would
    // keep the old text and tell no listener.
    s.SelectLanguage(0);
    EXPECT_EQ(ResStr(TRes::resSuccess), QStringLiteral("改过的文字"));
    EXPECT_GT(listener.Calls, calls);
    EXPECT_EQ(listener.Seen, QStringLiteral("改过的文字"));
}

TEST_F(LanguageSwitcherTest, MissingKeysAreFilledAndReachTheFileOnlyThroughTheSave)
{
    // There is no byte order mark here, so the bytes must be read in the code page of the
    // section's locale. For 2052 that is 936, where these eight bytes are the four characters
    // expected below.
    ASSERT_TRUE(WriteAll(path, "[2052]\r\nresSuccess=\"\xC9\xFD\xBC\xB6\xB3\xC9\xB9\xA6\"\r\n"
                               "[Custom Resource Strings]\r\n"));
    TLanguageSwitcher s = Switcher();
    s.BuildLanguageMenu();
    s.SelectLanguageByLocale(2052);
    EXPECT_EQ(ResStr(TRes::resSuccess), QStringLiteral("升级成功"));
    const TrLanguage* zh = s.GetCurrentLanguage();
    ASSERT_NE(zh, nullptr);
    // Registered keys with their English text, VekIO's own with the built-in Chinese.
    EXPECT_EQ(zh->Translations.size(), std::size_t(ResCount + OwnResCount));
    EXPECT_EQ(zh->Translations.at(QStringLiteral("resOutTime")), QStringLiteral("Timeout"));
    EXPECT_EQ(zh->Translations.at(QStringLiteral("resWarnPortNotOpen")), QStringLiteral("串口未打开"));
    // The file has no _Translator entry, so the language's display name fills it.
    EXPECT_EQ(zh->Translations.at(QStringLiteral("_Translator")), LanguageDisplayName(2052));
    EXPECT_EQ(ResStr(TRes::Translator), LanguageDisplayName(2052));
    EXPECT_EQ(FileData().Languages[0].Translations.size(), 1u); // nothing written yet

    // The argument decides whether the save goes ahead: 2 returns false and leaves the single
    // entry on disk, 1 writes the filled set.
    EXPECT_FALSE(s.SaveTranslations(2));
    EXPECT_EQ(FileData().Languages[0].Translations.size(), 1u);
    ASSERT_TRUE(s.SaveTranslations(1));
    const TrLanguageFileData saved = FileData();
    ASSERT_EQ(saved.Languages.size(), 1);
    EXPECT_EQ(saved.Languages[0].Translations.size(), std::size_t(ResCount + OwnResCount));
    // Filling adds only what is missing. The file's shorter text is kept and not replaced by the
    // longer built-in Chinese one.
    EXPECT_EQ(saved.Languages[0].Translations.at(QStringLiteral("resSuccess")), QStringLiteral("升级成功"));
}

TEST_F(LanguageSwitcherTest, FindLanguageIndexAndUnknownLocales)
{
    ASSERT_TRUE(
        WriteAll(path, LanguageFile::Serialize([] {
                     TrLanguageFileData d;
                     // Locale 1031 occurs twice. A search by locale gives the first, index 0, yet
                     // both get a menu item, so three languages and English make four items.
                     d.Languages = {TrLanguage{1031, {}, {}}, TrLanguage{9999, {}, {}}, TrLanguage{1031, {}, {}}};
                     return d;
                 }())));
    TLanguageSwitcher s = Switcher();
    s.BuildLanguageMenu();
    EXPECT_EQ(s.FindLanguageIndex(1031), 0);
    EXPECT_EQ(s.FindLanguageIndex(9999), 1);
    EXPECT_EQ(s.FindLanguageIndex(2052), -1);
    EXPECT_EQ(s.FindLanguageIndex(-1), -1);
    ASSERT_EQ(s.Menu().size(), 4);
    EXPECT_EQ(s.Menu()[1].Caption, QStringLiteral("Deutsch"));
    // An id without a known locale keeps its place in the menu, with a substitute caption and no
    // flag, so the tags after it still match the file's indexes.
    EXPECT_EQ(s.Menu()[2].Caption, QStringLiteral("<unknown>"));
    EXPECT_FALSE(s.Menu()[2].HasFlag);
    // An index past the end picks the last language.
    s.SelectLanguage(7);
    ASSERT_NE(s.GetCurrentLanguage(), nullptr);
    // Three languages have the indexes 0 to 2, so 7 ends at 2. This is the second 1031 entry,
    // which FindLanguageIndex(1031) does not return.
    EXPECT_EQ(s.Localizer().ActiveIndex(), 2);
}

TEST(LocaleIds, MapToAndFromQLocale)
{
    struct TrCase {
        qint32 Id;
        const char* Name;
        int CodePage;
    };
    // Each row is checked in both directions, from id to locale name and back, so an id that maps
    // to a neighbouring territory fails even if the language is right.
    const TrCase cases[] = {
        {1028, "zh_TW", 950},  {1031, "de_DE", 1252}, {1033, "en_US", 1252}, {1036, "fr_FR", 1252},
        {1049, "ru_RU", 1251}, {2052, "zh_CN", 936},  {2070, "pt_PT", 1252}, {3082, "es_ES", 1252},
    };
    for (const TrCase& c : cases) {
        QLocale locale;
        ASSERT_TRUE(LocaleFromId(c.Id, &locale)) << c.Id;
        EXPECT_EQ(locale.name(), QString::fromLatin1(c.Name)) << c.Id;
        EXPECT_EQ(LocaleIdFromQLocale(QLocale(QString::fromLatin1(c.Name))), c.Id) << c.Name;
        EXPECT_EQ(AnsiCodePage(c.Id), c.CodePage) << c.Id;
        EXPECT_TRUE(HasFlagImage(c.Id)) << c.Id;
        EXPECT_NE(LanguageDisplayName(c.Id), QStringLiteral("<unknown>")) << c.Id;
    }
    // Without an exact territory the script, then the language decides.
    EXPECT_EQ(LocaleIdFromQLocale(QLocale(QStringLiteral("zh_Hant_MO"))), 1028);
    EXPECT_EQ(LocaleIdFromQLocale(QLocale(QStringLiteral("de_LU"))), 1031);
    // The C locale counts as US English, whereas a language without a mapping, such as Zulu below,
    // gives 0.
    EXPECT_EQ(LocaleIdFromQLocale(QLocale::c()), 1033);
    EXPECT_EQ(LocaleIdFromQLocale(QLocale(QLocale::Zulu)), 0);
    EXPECT_FALSE(LocaleFromId(9999, nullptr));
    EXPECT_FALSE(HasFlagImage(1041));
    EXPECT_EQ(LanguageDisplayName(9999), QStringLiteral("<unknown>"));
}

TEST_F(LanguageSwitcherTest, ABigEndianFileKeepsItsLanguageAndTheStoredLocale)
{
    // The default translations as an editor saves them in big-endian "Unicode".
    const TrLanguageFileData data = LanguageFile::Parse(DefaultLanguageFile());
    const QByteArray le = LanguageFile::Serialize(data);
    QStringDecoder decode(QStringConverter::Utf16LE);
    // Serialize puts a two-byte mark in front. It is cut off here because the encoder below writes
    // a big-endian mark of its own.
    const QString text = decode(QByteArrayView(le).sliced(2));
    ASSERT_TRUE(WriteAll(path, QStringEncoder(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom)(text)));

    Settings().Sys.SetSystemLocale(2052);
    TLanguageSwitcher s = Switcher();
    s.BuildLanguageMenu();
    ASSERT_EQ(s.Menu().size(), 2);
    // The system language differs from the stored one on purpose of the check: if the file were
    // misread, 2052 would not be found, the text would be English and the stored locale would be
    // overwritten with 0.
    s.ApplyStartupLanguage(1033);
    EXPECT_EQ(ResStr(TRes::resSuccess), Chinese);
    EXPECT_EQ(Settings().Sys.SystemLocale(), 2052);
}

TEST_F(LanguageSwitcherTest, AFileOverTheBoundIsLeftUnreadAndUntouchedWithOneWarning)
{
    // A file of its own translation padded with comment lines to the given size.
    const auto makeFile = [](qint64 size) {
        QString text = QStringLiteral("[2052]\r\nresSuccess=\"BIG\"\r\n");
        // 2048 bytes a line in UTF-16.
        const QString pad = QStringLiteral(";") + QString(1021, u'x') + QStringLiteral("\r\n");
        QByteArray bytes("\xFF\xFE", 2);
        // This encoder adds no byte order mark, since the two bytes are already in place.
        QStringEncoder encode(QStringConverter::Utf16LE);
        bytes += encode(text);
        while (bytes.size() + pad.size() * 2 <= size)
            bytes += encode(pad);
        // Fewer than 2048 bytes remain here. They are filled with single bytes because one of the
        // two tested sizes is odd and cannot be reached in whole UTF-16 units.
        bytes += QByteArray(size - bytes.size(), ' ');
        return bytes;
    };
    struct TrCase {
        qint64 Size;
        QString Expected; // what resSuccess shows in Chinese
        int Warnings;
    };
    // The bound is inclusive: a file of exactly MaxFileSize is read, and with one byte more the
    // built-in default supplies the Chinese text.
    const TrCase cases[] = {
        {TLocalizer::MaxFileSize, QStringLiteral("BIG"), 0},
        {TLocalizer::MaxFileSize + 1, Chinese, 1},
    };
    for (const TrCase& c : cases) {
        SCOPED_TRACE(c.Size);
        const QByteArray bytes = makeFile(c.Size);
        ASSERT_EQ(bytes.size(), c.Size);
        ASSERT_TRUE(WriteAll(path, bytes));
        // Declared before the switcher, so the list the sink refers to outlives it.
        QStringList warnings;
        TLanguageSwitcher s = Switcher();
        s.SetWarningSink([&warnings](const QString& text) { warnings << text; });
        s.BuildLanguageMenu();
        ASSERT_EQ(s.Menu().size(), 2); // English and the one language of either file
        s.SelectLanguageByLocale(2052);
        EXPECT_EQ(ResStr(TRes::resSuccess), c.Expected);
        // Going to English and back selects Chinese a second time. As a selection reads the file
        // again, this shows that the warning is not repeated.
        s.SelectLanguage(-1);
        s.SelectLanguageByLocale(2052);
        EXPECT_EQ(warnings.size(), c.Warnings) << qPrintable(warnings.join(u'|'));
        if (c.Warnings == 0)
            continue;
        EXPECT_TRUE(warnings[0].contains(QStringLiteral("Language.ini"))) << qPrintable(warnings[0]);
        // The user's file is not replaced by the built-in default at close.
        EXPECT_FALSE(s.SaveTranslations(1));
        EXPECT_EQ(QFileInfo(path).size(), c.Size);
    }
}

TEST_F(LanguageSwitcherTest, AFileWithMoreLanguagesThanTheBoundIsLeftUnusedWithOneWarning)
{
    // Its own Chinese first, then numbered languages up to the count.
    const auto makeFile = [](qsizetype languages) -> QByteArray {
        QString text = QStringLiteral("[2052]\r\nresSuccess=\"MANY\"\r\n");
        // Starts at 1 because [2052] is already the first language. The ids run from 100001 and so
        // cannot collide with it.
        for (qsizetype i = 1; i < languages; ++i)
            text += QStringLiteral("[%1]\r\nresSuccess=\"x\"\r\n").arg(100000 + i);
        return QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)(text);
    };
    struct TrCase {
        qsizetype Languages;
        QString Expected;
        qsizetype MenuItems;
        int Warnings;
    };
    const TrCase cases[] = {
        {TLocalizer::MaxLanguages, QStringLiteral("MANY"), TLocalizer::MaxLanguages + 1, 0},
        {TLocalizer::MaxLanguages + 1, Chinese, 2, 1}, // the built-in default: English and Chinese
    };
    for (const TrCase& c : cases) {
        SCOPED_TRACE(c.Languages);
        const QByteArray bytes = makeFile(c.Languages);
        ASSERT_TRUE(WriteAll(path, bytes));
        QStringList warnings;
        TLanguageSwitcher s = Switcher();
        s.SetWarningSink([&warnings](const QString& text) { warnings << text; });
        s.BuildLanguageMenu();
        EXPECT_EQ(s.Menu().size(), c.MenuItems);
        s.SelectLanguageByLocale(2052);
        // The repeated selection reads the file again and must not add a second warning.
        s.SelectLanguageByLocale(2052);
        EXPECT_EQ(ResStr(TRes::resSuccess), c.Expected);
        EXPECT_EQ(warnings.size(), c.Warnings);
        // A refused file must not be saved over, since memory then holds the built-in default and
        // not the user's languages.
        EXPECT_EQ(s.SaveTranslations(1), c.Warnings == 0);
        if (c.Warnings) {
            EXPECT_EQ(ReadAll(path), bytes);
        }
    }
}
