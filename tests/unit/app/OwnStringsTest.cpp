/*
 * Checks the strings addressed by TOwnRes and the core texts that follow the active language
 * through them. Both tests switch language by passing the process-wide string table a TrLanguage
 * built in memory, or nullptr for English, so no language file is involved. A text comes from the
 * given translation if its key is there, otherwise from the built-in Chinese for 2052 or the
 * English for other locales. Outside registration, CoreText gives its default wording.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <optional>

#include "AppTestSupport.h"
#include "app/LanguageFile.h"
#include "app/ResCatalogue.h"
#include "app/ResOwnCatalogue.h"
#include "util/CoreTexts.h"

namespace {

class OwnStringsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProcessState(); }
    void TearDown() override { ResetProcessState(); }

    static TrLanguage Language(qint32 locale, std::initializer_list<std::pair<const char*, const char*>> texts)
    {
        TrLanguage l;
        l.LocaleId = locale;
        for (const auto& [key, text] : texts)
            l.Translations.emplace(QString::fromLatin1(key), QString::fromUtf8(text));
        return l;
    }
};

TEST_F(OwnStringsTest, KeysStandApartFromTheCatalogueAndCarryTheCoreWording)
{
    QSet<QString> keys;
    for (int i = 0; i < OwnResCount; ++i) {
        const TOwnRes id = TOwnRes(i);
        const QString key = OwnKey(id);
        EXPECT_TRUE(key.startsWith(QStringLiteral("res"))) << qPrintable(key);
        // Both sets of keys share one Translations map per language, so a name used in both would
        // give two different texts a single entry.
        EXPECT_FALSE(FindRes(key, nullptr)) << qPrintable(key) << " is a catalogue key";
        // Keys are compared in lower case, so two that differ only in case count as duplicates.
        EXPECT_FALSE(keys.contains(key.toLower())) << qPrintable(key);
        keys.insert(key.toLower());
        EXPECT_FALSE(OwnEnglish(id).isEmpty()) << qPrintable(key);
        EXPECT_FALSE(OwnChinese(id).isEmpty()) << qPrintable(key);
    }
    EXPECT_EQ(ResCount, 282);

    // Under Chinese every core text reads as the core's own wording; the texts of the
    // configuration files are VekIO's own, English by default, and read as their
    // English resource string under English.
    ResourceStrings().RegisterCustomStrings();
    // The checks rely on the order of the enum: texts before this value have a Chinese default,
    // those from it onwards an English one. A new core text has to go on the matching side.
    const int firstConfigText = int(TCoreText::CfgNotJson);
    // Without entries of its own, this language makes the built-in Chinese answer for each key.
    const TrLanguage zh = Language(2052, {});
    ResourceStrings().Retranslate(&zh);
    for (int i = 0; i < firstConfigText; ++i)
        EXPECT_EQ(CoreText(TCoreText(i)), CoreTextDefault(TCoreText(i))) << i;
    for (int i = firstConfigText; i < CoreTextCount; ++i)
        EXPECT_NE(CoreText(TCoreText(i)), CoreTextDefault(TCoreText(i))) << i << " has no Chinese of its own";
    ResourceStrings().Retranslate(nullptr);
    for (int i = firstConfigText; i < CoreTextCount; ++i)
        EXPECT_EQ(CoreText(TCoreText(i)), CoreTextDefault(TCoreText(i))) << i;
}

TEST_F(OwnStringsTest, CoreTextsFollowTheActiveLanguageAndTheTranslationFile)
{
    // Nothing registered (the CLI): the system's wording.
    EXPECT_EQ(CoreText(TCoreText::PortNotOpen), QStringLiteral("串口未打开"));

    TResourceStrings& strings = ResourceStrings();
    strings.RegisterCustomStrings();
    struct TrCase {
        const char* name;
        std::optional<TrLanguage> language;
        const char* portNotOpen;
        // The trailing space is part of the text and is compared too.
        const char* timeout;
        const char* stop;
    };
    // The fallback works key by key: with two keys given, the third text still comes from the
    // built-in Chinese. German has no built-in wording, so its gaps read as English.
    const TrCase cases[] = {
        {"English", std::nullopt, "Serial port is not open", "Data timeout ", "Stop"},
        {"Chinese without the keys", Language(2052, {}), "串口未打开", "数据超时 ", "停止"},
        {"Chinese from the file", Language(2052, {{"resWarnDataTimeout", "超时了 "}, {"resCptActionUartStop", "停"}}),
         "串口未打开", "超时了 ", "停"},
        {"German without the keys", Language(1031, {}), "Serial port is not open", "Data timeout ", "Stop"},
        {"German from the file", Language(1031, {{"resWarnPortNotOpen", "Port nicht offen"}}), "Port nicht offen",
         "Data timeout ", "Stop"},
    };
    for (const TrCase& c : cases) {
        strings.Retranslate(c.language ? &*c.language : nullptr);
        EXPECT_EQ(CoreText(TCoreText::PortNotOpen), QString::fromUtf8(c.portNotOpen)) << c.name;
        EXPECT_EQ(CoreText(TCoreText::DataTimeout), QString::fromUtf8(c.timeout)) << c.name;
        EXPECT_EQ(OwnResStr(TOwnRes::resCptActionUartStop), QString::fromUtf8(c.stop)) << c.name;
    }

    // German was active last, yet after this call the core text is back at its Chinese default.
    strings.UnregisterCustomStrings();
    EXPECT_EQ(CoreText(TCoreText::DataTimeout), QStringLiteral("数据超时 "));
}

} // namespace
