#pragma once
#include <QList>
#include <QString>

#include <functional>

#include "Localizer.h"

class TIniSys;
class TResourceStrings;

// One item of the language menu.
struct TrLanguageMenuItem {
    QString Caption;  // "English" or the language's display name
    int Tag = -1;     // the language index, -1 for English
    qint32 LocaleId;  // 1033 for English
    QString FlagName; // "_" and the locale id: the flag image to show
    bool HasFlag = false;
    bool Current = false; // drawn in the current-language style (bold)
};

// The language operations of the main window, headless: the language menu as a model,
// language switching with its re-reading of Language.ini, and the [System] "Locale"
// setting. The window draws the menu and re-captions itself when the registry tells it.
class TLanguageSwitcher {
public:
    TLanguageSwitcher(const QString& languageIniPath, TIniSys& sys, TResourceStrings& strings);

    // Where a warning goes (the log of the main window): a translation file too large to
    // use is reported once, not at every language switch.
    void SetWarningSink(std::function<void(const QString&)> sink) { FWarn = std::move(sink); }

    // Creates the translation file from the built-in default when it does not exist, reads
    // it, and fills the menu: English and one item per language, or nothing at all when
    // the file holds no language.
    void BuildLanguageMenu();
    // The language of the stored setting, or of the system when it is -1.
    void ApplyStartupLanguage(qint32 systemDefaultLocaleId);

    int FindLanguageIndex(qint32 locale) const;
    const TrLanguage* GetCurrentLanguage() const;
    void SelectLanguageByLocale(qint32 locale);
    // Marks the menu, re-reads the file, activates the language, fills the keys it lacks,
    // re-translates and stores the locale id in [System] "Locale" (0 for English).
    void SelectLanguage(int index);
    void LanguageMenuItemClick(int tag) { SelectLanguage(tag); }
    // Adds every registered key the active language lacks, with its English text; the
    // key "_Translator" gets the language's display name. VekIO's own keys are added
    // with the language's built-in text.
    void FillMissingTranslations();

    // Writes the translations when this is the only running instance; true when written.
    // A file that was too large to use is left as it is.
    bool SaveTranslations(qint32 instanceCount) const;

    const QList<TrLanguageMenuItem>& Menu() const { return FMenu; }
    // The hint of the language button.
    QString LanguageHint() const;
    TLocalizer& Localizer() { return FLocalizer; }
    const TLocalizer& Localizer() const { return FLocalizer; }

private:
    // Reads the translation file; the built-in default stands in when it cannot be read.
    void ReadFile();
    void Retranslate();

    QString FPath;
    TIniSys& FSys;
    TResourceStrings& FStrings;
    TLocalizer FLocalizer;
    QList<TrLanguageMenuItem> FMenu;
    std::function<void(const QString&)> FWarn;
    bool FWarnedTooLarge = false;
};
