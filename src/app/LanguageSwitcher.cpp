/*
 * Keeps the language menu, the translated strings and the stored locale in step with Language.ini.
 * BuildLanguageMenu comes first, since it loads the languages and creates the entries that later
 * calls search and mark. ApplyStartupLanguage and SelectLanguageByLocale turn a locale id into an
 * index and end in SelectLanguage, which reads the file again, completes the translations and
 * applies them. Index -1 stands for the English that lies outside the list.
 */
#include "LanguageSwitcher.h"

#include <QFileInfo>

#include "IniSys.h"
#include "LocaleIds.h"
#include "ResourceStrings.h"

namespace {
constexpr qint32 EnglishLocale = 1033;
}

TLanguageSwitcher::TLanguageSwitcher(const QString& languageIniPath, TIniSys& sys, TResourceStrings& strings)
    : FPath(languageIniPath), FSys(sys), FStrings(strings)
{
}

void TLanguageSwitcher::ReadFile()
{
    FLocalizer.SetFileName(FPath);
    if (FLocalizer.Activate()) {
        FWarnedTooLarge = false;
        return;
    }
    // The built-in languages stand in when the file can't be used. The warning comes once per row
    // of refusals, as a successful read clears the flag.
    FLocalizer.LoadFromBytes(DefaultLanguageFile());
    if (FLocalizer.Refused() && !FWarnedTooLarge) {
        FWarnedTooLarge = true;
        if (FWarn)
            FWarn(QStringLiteral("Language.ini 超过 %1 MiB 或 %2 种语言，未使用，改用内置的默认翻译")
                      .arg(TLocalizer::MaxFileSize / (1024 * 1024))
                      .arg(TLocalizer::MaxLanguages));
    }
}

void TLanguageSwitcher::BuildLanguageMenu()
{
    if (!QFileInfo::exists(FPath)) {
        FLocalizer.LoadFromBytes(DefaultLanguageFile());
        FLocalizer.SaveToFile(FPath); // a failure leaves the default in use below
    }
    ReadFile();
    FMenu.clear();
    const QList<TrLanguage>& languages = FLocalizer.Languages();
    if (languages.isEmpty())
        return;
    // Starts at -1 to put English first: two languages give the tags -1, 0 and 1, which are the
    // indexes SelectLanguage takes.
    for (int i = -1; i < languages.size(); ++i) {
        TrLanguageMenuItem item;
        item.Tag = i;
        item.LocaleId = i < 0 ? EnglishLocale : languages[i].LocaleId;
        item.Caption = i < 0 ? QStringLiteral("English") : languages[i].DisplayName;
        item.FlagName = u'_' + QString::number(item.LocaleId);
        item.HasFlag = HasFlagImage(item.LocaleId);
        FMenu.append(item);
    }
}

void TLanguageSwitcher::ApplyStartupLanguage(qint32 systemDefaultLocaleId)
{
    qint32 locale = FSys.SystemLocale();
    // Only -1 is replaced; a stored 0 is a choice of English and must not fall back to the
    // system's language.
    if (locale == -1)
        locale = systemDefaultLocaleId;
    SelectLanguageByLocale(locale);
}

int TLanguageSwitcher::FindLanguageIndex(qint32 locale) const
{
    if (locale < 0)
        return -1;
    const QList<TrLanguage>& languages = FLocalizer.Languages();
    for (int i = 0; i < languages.size(); ++i)
        if (languages[i].LocaleId == locale)
            return i;
    return -1;
}

const TrLanguage* TLanguageSwitcher::GetCurrentLanguage() const
{
    return FLocalizer.ActiveLanguage();
}

void TLanguageSwitcher::SelectLanguageByLocale(qint32 locale)
{
    SelectLanguage(FindLanguageIndex(locale));
}

void TLanguageSwitcher::SelectLanguage(int index)
{
    for (TrLanguageMenuItem& item : FMenu)
        item.Current = item.Tag == index;
    // Every switch re-reads the file, so edits made meanwhile take effect; what was only
    // added in memory is dropped.
    ReadFile();
    if (FLocalizer.SetActiveIndex(index))
        Retranslate();
    // Has to come before the last Retranslate, or the texts added here would not be applied by
    // this switch.
    FillMissingTranslations();
    Retranslate();
    const TrLanguage* active = FLocalizer.ActiveLanguage();
    // English is stored as 0, not as -1 or the menu's 1033, so that the next start can tell it
    // from no choice made.
    FSys.SetSystemLocale(active ? active->LocaleId : 0);
}

void TLanguageSwitcher::FillMissingTranslations()
{
    TrLanguage* active = FLocalizer.ActiveLanguage();
    if (!active)
        return;
    for (TRes id : FStrings.Registered()) {
        const QString key = ResKey(id);
        // The lookup ignores letter case, and a key with an empty value counts as present, so it
        // stays as it is.
        if (active->Translations.count(key))
            continue;
        active->Translations.emplace(key, id == TRes::Translator ? active->DisplayName : ResEnglish(id));
    }
    // VekIO's own keys join them with the language's built-in text, so that the file
    // written at close lists them for translators.
    if (!FStrings.IsRegistered())
        return;
    for (int i = 0; i < OwnResCount; ++i) {
        const TOwnRes id = TOwnRes(i);
        if (!active->Translations.count(OwnKey(id)))
            active->Translations.emplace(OwnKey(id), OwnBuiltIn(id, active->LocaleId));
    }
}

void TLanguageSwitcher::Retranslate()
{
    FLocalizer.Translate(FStrings);
}

// Needs a count of exactly 1: with 0 or 2 nothing is written and the result is false.
bool TLanguageSwitcher::SaveTranslations(qint32 instanceCount) const
{
    // A file too large to read is not ours to replace with the built-in default.
    if (instanceCount != 1 || FLocalizer.Refused())
        return false;
    return FLocalizer.SaveToFile(FPath);
}

QString TLanguageSwitcher::LanguageHint() const
{
    const TrLanguage* active = FLocalizer.ActiveLanguage();
    return active ? active->DisplayName : QStringLiteral("English (Original translation)");
}
