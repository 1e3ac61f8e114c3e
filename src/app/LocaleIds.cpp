/*
 * Maps Windows locale ids to QLocale values and back through one fixed table, which also gives the
 * ANSI code page of each id. Lookups by id take the row with that id. Lookups by QLocale scan the
 * table up to three times, from the closest match to the loosest, so the order of the rows decides
 * the result. An id outside the table gives a fallback value: false, 0 or a placeholder name.
 */
#include "LocaleIds.h"

#include <array>

namespace {

struct TrLocaleId {
    qint32 Id;
    QLocale::Language Language;
    QLocale::Script Script;
    QLocale::Territory Territory;
    int CodePage;
};

// The first entry of a language is the one its bare language maps to.
constexpr std::array<TrLocaleId, 33> Locales{{
    {1033, QLocale::English, QLocale::LatinScript, QLocale::UnitedStates, 1252},
    {2057, QLocale::English, QLocale::LatinScript, QLocale::UnitedKingdom, 1252},
    {2052, QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China, 936},
    {4100, QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::Singapore, 936},
    {1028, QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan, 950},
    {3076, QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::HongKong, 950},
    {1031, QLocale::German, QLocale::LatinScript, QLocale::Germany, 1252},
    {3079, QLocale::German, QLocale::LatinScript, QLocale::Austria, 1252},
    {2055, QLocale::German, QLocale::LatinScript, QLocale::Switzerland, 1252},
    {1036, QLocale::French, QLocale::LatinScript, QLocale::France, 1252},
    {3084, QLocale::French, QLocale::LatinScript, QLocale::Canada, 1252},
    {1049, QLocale::Russian, QLocale::CyrillicScript, QLocale::Russia, 1251},
    {2070, QLocale::Portuguese, QLocale::LatinScript, QLocale::Portugal, 1252},
    {1046, QLocale::Portuguese, QLocale::LatinScript, QLocale::Brazil, 1252},
    {3082, QLocale::Spanish, QLocale::LatinScript, QLocale::Spain, 1252},
    {2058, QLocale::Spanish, QLocale::LatinScript, QLocale::Mexico, 1252},
    {1040, QLocale::Italian, QLocale::LatinScript, QLocale::Italy, 1252},
    {1041, QLocale::Japanese, QLocale::JapaneseScript, QLocale::Japan, 932},
    {1042, QLocale::Korean, QLocale::KoreanScript, QLocale::SouthKorea, 949},
    {1043, QLocale::Dutch, QLocale::LatinScript, QLocale::Netherlands, 1252},
    {1045, QLocale::Polish, QLocale::LatinScript, QLocale::Poland, 1250},
    {1029, QLocale::Czech, QLocale::LatinScript, QLocale::CzechRepublic, 1250},
    {1038, QLocale::Hungarian, QLocale::LatinScript, QLocale::Hungary, 1250},
    {1048, QLocale::Romanian, QLocale::LatinScript, QLocale::Romania, 1250},
    {1055, QLocale::Turkish, QLocale::LatinScript, QLocale::Turkey, 1254},
    {1032, QLocale::Greek, QLocale::GreekScript, QLocale::Greece, 1253},
    {1058, QLocale::Ukrainian, QLocale::CyrillicScript, QLocale::Ukraine, 1251},
    {1053, QLocale::Swedish, QLocale::LatinScript, QLocale::Sweden, 1252},
    {1030, QLocale::Danish, QLocale::LatinScript, QLocale::Denmark, 1252},
    {1035, QLocale::Finnish, QLocale::LatinScript, QLocale::Finland, 1252},
    {1044, QLocale::NorwegianBokmal, QLocale::LatinScript, QLocale::Norway, 1252},
    {1066, QLocale::Vietnamese, QLocale::LatinScript, QLocale::Vietnam, 1258},
    {1054, QLocale::Thai, QLocale::ThaiScript, QLocale::Thailand, 874},
}};

// Returns a pointer into the static table, valid for the whole run, or nullptr for an unknown id,
// so callers must test it.
const TrLocaleId* FindId(qint32 id)
{
    for (const TrLocaleId& l : Locales)
        if (l.Id == id)
            return &l;
    return nullptr;
}

// A separate list, shorter than the table: 3084 has a row there but no flag, so HasFlagImage is
// false for it although LocaleFromId succeeds.
constexpr std::array<qint32, 8> FlagLocales{1028, 1031, 1033, 1036, 1049, 2052, 2070, 3082};

} // namespace

bool LocaleFromId(qint32 localeId, QLocale* locale)
{
    const TrLocaleId* l = FindId(localeId);
    if (!l)
        return false;
    // Written only on success; a caller that just tests the id may pass nullptr.
    if (locale)
        *locale = QLocale(l->Language, l->Script, l->Territory);
    return true;
}

qint32 LocaleIdFromQLocale(const QLocale& locale)
{
    const QLocale::Language lang = locale.language();
    // The C locale has no row in the table; without this test it would end at 0.
    if (lang == QLocale::C)
        return 1033;
    // The territory is tried first and the script is not looked at: Chinese in Hong Kong gives
    // 3076 even when the locale asks for the simplified script.
    for (const TrLocaleId& l : Locales)
        if (l.Language == lang && l.Territory == locale.territory())
            return l.Id;
    // With no row for the territory, the script picks the variant: traditional Chinese in Macao
    // passes over 2052 and 4100 and gives 1028, where the language alone would give 2052.
    for (const TrLocaleId& l : Locales)
        if (l.Language == lang && l.Script == locale.script())
            return l.Id;
    for (const TrLocaleId& l : Locales)
        if (l.Language == lang)
            return l.Id;
    return 0;
}

qint32 SystemDefaultLocaleId()
{
    return LocaleIdFromQLocale(QLocale::system());
}

QString LanguageDisplayName(qint32 localeId)
{
    QLocale locale;
    if (!LocaleFromId(localeId, &locale))
        return QStringLiteral("<unknown>");
    QString name = locale.nativeLanguageName();
    if (name.isEmpty())
        name = QLocale::languageToString(locale.language());
    // Some languages write their own name in lower case, so "français" becomes "Français". The
    // test is needed because an empty string has no first character to index.
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

int AnsiCodePage(qint32 localeId)
{
    const TrLocaleId* l = FindId(localeId);
    return l ? l->CodePage : 0;
}

bool HasFlagImage(qint32 localeId)
{
    for (qint32 id : FlagLocales)
        if (id == localeId)
            return true;
    return false;
}
