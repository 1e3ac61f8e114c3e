/*
 * Checks the fixed table of resource strings and the built-in translation file that has to agree
 * with it. The table gives a key, an English and a Chinese text for each id, and FindRes leads
 * from a key back to its id. The built-in file is parsed with the same LanguageFile code that
 * reads other language files and is compared with the table entry by entry. A last test runs the
 * generator script in its checking mode where the tools for it are present.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "TestPaths.h"
#include "app/LanguageFile.h"
#include "app/Localizer.h"
#include "app/ResCatalogue.h"
#include "platform/CodePage.h"

TEST(Catalogue, HoldsTheRegisteredKeysInCaseInsensitiveOrder)
{
    // Adding or removing a string changes this number, the group counts below and the generated
    // language file together.
    ASSERT_EQ(ResCount, 282);
    // Comparing each key with its neighbour by strict "less than" also proves that no two keys are
    // equal when letter case is ignored.
    for (int i = 1; i < ResCount; ++i)
        EXPECT_LT(ResKey(TRes(i - 1)).compare(ResKey(TRes(i)), Qt::CaseInsensitive), 0)
            << qPrintable(ResKey(TRes(i - 1))) << " / " << qPrintable(ResKey(TRes(i)));
    EXPECT_EQ(ResKey(TRes::Translator), QStringLiteral("_Translator"));
    EXPECT_EQ(ResKey(TRes(0)), QStringLiteral("_Translator"));
    EXPECT_EQ(ResKey(TRes::resSuccess), QStringLiteral("resSuccess"));

    // Counts the keys by prefix. The branch order matters: "resFrame", "resrb" and "resCpt" also
    // begin with "res", so the general prefix has to be tested last.
    int translator = 0, frame = 0, rb = 0, cpt = 0, report = 0, messages = 0;
    for (int i = 0; i < ResCount; ++i) {
        const QString k = ResKey(TRes(i));
        if (k == QStringLiteral("_Translator"))
            ++translator;
        else if (k.startsWith(QStringLiteral("resFrame")))
            ++frame;
        else if (k.startsWith(QStringLiteral("resrb")))
            ++rb;
        else if (k.startsWith(QStringLiteral("resCpt")))
            ++cpt;
        else if (k.startsWith(QStringLiteral("rescxLbl"), Qt::CaseInsensitive))
            ++report;
        else if (k.startsWith(QStringLiteral("res")))
            ++messages;
    }
    // The six groups add up to the whole table: 1 + 27 + 25 + 6 + 165 + 58 = 282. A key with a
    // foreign prefix would be counted nowhere and leave the sum short.
    EXPECT_EQ(translator, 1);
    EXPECT_EQ(messages, 27);
    EXPECT_EQ(frame, 25);
    EXPECT_EQ(rb, 6);
    EXPECT_EQ(cpt, 165);
    EXPECT_EQ(report, 58);
}

TEST(Catalogue, KeepsTheEstablishedTextsAsTheyStand)
{
    struct TrCase {
        TRes Id;
        const char* English;
        const char* Chinese;
    };
    // Misspellings, the trailing blank and uneven spacing are part of the expected texts. A null
    // Chinese text means that only the English one is compared.
    const TrCase cases[] = {
        {TRes::resCptcxLabelDevType, "Decvice Type:", nullptr},
        {TRes::resCptcxCheckBoxNoChkMac, "Do not veify MAC", nullptr},
        {TRes::resCptAb120MeterE2, "electrcity2(mA)", nullptr},
        {TRes::resMacNotMatch, "MAC does not match", "MAC不匹配 "},
        {TRes::resPortIsOccupied, "Port Is Occupied", "端口被占用"},
        {TRes::resFrameConditionItems0, "Forward direction output follow", "DO正向跟随DI的状态"},
        {TRes::resrbRangeReport, "range reporting", "根据范围上报"},
        {TRes::resCptcxMultiSocketARegisterChoice, "Identity packet(0.close 1.MAC 2.self-defining  3.VEK Cloud )",
         "注册包选择(0关闭1.MAC 2.自定义 3.中继云)"},
        {TRes::resCptMultiRegistersend2,
         "Send mode of identity packet(1.Connected for the first time 2.Send data every time)",
         "注册包发送方式(1.建立连接时 2.每次发送数据时)"},
        {TRes::resCptcxlabelPage, "", nullptr},
    };
    for (const TrCase& c : cases) {
        EXPECT_EQ(ResEnglish(c.Id), QString::fromUtf8(c.English)) << qPrintable(ResKey(c.Id));
        if (c.Chinese) {
            EXPECT_EQ(ResChinese(c.Id), QString::fromUtf8(c.Chinese)) << qPrintable(ResKey(c.Id));
        }
    }
    // Starts from a value other than the expected one, so the check below proves that FindRes has
    // written its result.
    TRes found = TRes::Count;
    // The key is given in capitals to show that the lookup ignores letter case.
    EXPECT_TRUE(FindRes(QStringLiteral("RESSUCCESS"), &found));
    EXPECT_EQ(found, TRes::resSuccess);
    EXPECT_FALSE(FindRes(QStringLiteral("resCptcxCateWAN"), &found)); // in the file, never registered
}

TEST(Catalogue, DefaultTranslationAgreesWithTheTable)
{
    const QByteArray bytes = DefaultLanguageFile();
    ASSERT_TRUE(bytes.startsWith("[2052]\r\n")); // code page 936, no byte-order mark
    bool ok = false;
    // The decoded text is not needed; the call only reports through ok whether all bytes are valid
    // in the code page.
    DecodeCodePage(bytes, 936, &ok);
    EXPECT_TRUE(ok);

    const TrLanguageFileData data = LanguageFile::Parse(bytes);
    ASSERT_EQ(data.Languages.size(), 1);
    EXPECT_EQ(data.Languages[0].LocaleId, 2052);
    const TTranslations& zh = data.Languages[0].Translations;
    // The file must hold the table's 282 keys and the 6 extra ones, 288 in all. As each of them is
    // looked up below, an equal size means that there is nothing else in it.
    EXPECT_EQ(zh.size(), std::size_t(ResCount) + ExtraTranslations().size());
    for (int i = 0; i < ResCount; ++i) {
        const TRes id = TRes(i);
        const auto it = zh.find(ResKey(id));
        ASSERT_NE(it, zh.end()) << qPrintable(ResKey(id));
        EXPECT_EQ(it->second, ResChinese(id)) << qPrintable(ResKey(id));
        // Every key has a Chinese text; only the one with an empty English default is empty.
        EXPECT_EQ(it->second.isEmpty(), ResEnglish(id).isEmpty()) << qPrintable(ResKey(id));
    }
    for (const TrExtraTranslation& e : ExtraTranslations()) {
        // Extra translations are those whose key is not in the table. The null pointer asks only
        // whether the key exists.
        EXPECT_FALSE(FindRes(QString::fromLatin1(e.Key), nullptr)) << e.Key;
        const auto it = zh.find(QString::fromLatin1(e.Key));
        ASSERT_NE(it, zh.end()) << e.Key;
        EXPECT_EQ(it->second, QString::fromUtf8(e.Chinese));
    }
    EXPECT_EQ(ExtraTranslations().size(), 6);

    // The custom defaults are compared by position, so they must stand in the file in table order
    // and not merely be complete.
    ASSERT_EQ(data.CustomDefaults.size(), ResCount);
    for (int i = 0; i < ResCount; ++i) {
        EXPECT_EQ(data.CustomDefaults[i].first, ResKey(TRes(i)));
        EXPECT_EQ(data.CustomDefaults[i].second, ResEnglish(TRes(i))) << qPrintable(ResKey(TRes(i)));
    }
}

TEST(Catalogue, GeneratedFilesAreUpToDate)
{
    // The generator compares the built-in file and the review list with the table.
    const QString script = SourceDir() + QStringLiteral("/scripts/gen-default-language");
    // A machine without Python or the source tree skips the test instead of failing it.
    if (!QFile::exists(script) || QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "needs python3 and the source tree";
    QProcess p;
    p.start(QStringLiteral("python3"), {script, QStringLiteral("--check")});
    // Waits up to 60 seconds; a script that hangs or never started fails here, before its exit
    // code is read.
    ASSERT_TRUE(p.waitForFinished(60000));
    // The script's error output becomes the failure message, so the test log shows which part is
    // out of date.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}
