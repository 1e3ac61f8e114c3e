/*
 * Finds the language of a run and switches the resource strings to it. The choice comes from a
 * --lang option, which is removed from the argument list, or from the locale variables of the
 * environment. UseCliLanguage then retranslates the shared string table, so it has to run before
 * the texts it should affect are fetched.
 */
#include "CliLanguage.h"

#include "app/LanguageFile.h"
#include "app/ResourceStrings.h"

namespace {

constexpr int LocaleEnglish = 1033;
constexpr int LocaleChinese = 2052;

// The language part of a locale name: "zh" of "zh_CN.UTF-8@pinyin".
QString LanguagePart(const QByteArray& locale)
{
    QString name = QString::fromLatin1(locale);
    // Each separator shortens what the one before left, so a name may lack any of them: "C.UTF-8"
    // becomes "c".
    for (const QChar end : {QLatin1Char('_'), QLatin1Char('.'), QLatin1Char('@')}) {
        const qsizetype at = name.indexOf(end);
        if (at >= 0)
            name.truncate(at);
    }
    return name.toLower();
}

} // namespace

std::optional<TCliLanguage> ParseCliLanguage(const QString& text)
{
    const QString l = text.toLower();
    if (l == QLatin1String("en"))
        return TCliLanguage::English;
    if (l == QLatin1String("zh"))
        return TCliLanguage::Chinese;
    return std::nullopt;
}

TCliLanguage CliLanguageOfEnvironment(const std::function<QByteArray(const char*)>& variable)
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = variable(name);
        // The first non-empty variable decides alone: LC_ALL=C with LANG=zh_CN.UTF-8 gives
        // English.
        if (!value.isEmpty())
            return LanguagePart(value) == QLatin1String("zh") ? TCliLanguage::Chinese : TCliLanguage::English;
    }
    return TCliLanguage::English;
}

bool TakeCliLanguageOption(QStringList& arguments, std::optional<TCliLanguage>& language, QString& error)
{
    // Index 0 is the program; after "--" every argument is a positional one.
    qsizetype i = 1;
    // The index moves on only past arguments that stay; after a removal the next one has already
    // slid into its place.
    while (i < arguments.size() && arguments[i] != QLatin1String("--")) {
        const QString a = arguments[i];
        QString value;
        if (a == QLatin1String("--lang") || a == QLatin1String("-lang")) {
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("--lang needs en or zh");
                return false;
            }
            value = arguments[i + 1];
            arguments.remove(i, 2);
        } else if (a.startsWith(QLatin1String("--lang=")) || a.startsWith(QLatin1String("-lang="))) {
            value = a.mid(a.indexOf(QLatin1Char('=')) + 1);
            arguments.remove(i);
        } else {
            ++i;
            continue;
        }
        // By now the option is gone from `arguments`, and a bad value leaves `language` empty, so
        // after false neither is as it was passed in. Without any --lang, `language` keeps the
        // caller's value.
        language = ParseCliLanguage(value);
        if (!language) {
            error = QStringLiteral("--lang is en or zh, not \"%1\"").arg(value);
            return false;
        }
    }
    return true;
}

int CliLocaleId(TCliLanguage language)
{
    return language == TCliLanguage::Chinese ? LocaleChinese : LocaleEnglish;
}

void UseCliLanguage(TCliLanguage language)
{
    TResourceStrings& strings = ResourceStrings();
    strings.RegisterCustomStrings();
    if (language == TCliLanguage::English) {
        strings.Retranslate(nullptr);
        return;
    }
    // The Chinese of the catalogue, which the built-in Language.ini of the window is
    // made from; VekIO's own keys take their Chinese built-in texts.
    TrLanguage chinese;
    chinese.LocaleId = LocaleChinese;
    for (int i = 0; i < ResCount; ++i)
        chinese.Translations[ResKey(TRes(i))] = ResChinese(TRes(i));
    strings.Retranslate(&chinese);
}
