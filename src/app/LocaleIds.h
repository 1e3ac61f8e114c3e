#pragma once
#include <QLocale>
#include <QString>

// Windows language identifiers (the locale ids that name the sections of Language.ini
// and the [System] "Locale" setting) and their QLocale counterparts.

// The QLocale of a locale id; false when the id is not known here.
bool LocaleFromId(qint32 localeId, QLocale* locale);
// The locale id of a QLocale, matching language and territory, else language and
// script, else the language alone; 0 when there is none (English is then shown).
qint32 LocaleIdFromQLocale(const QLocale& locale);
// The system's default language identifier.
qint32 SystemDefaultLocaleId();
// The name a language menu shows: the language's own name ("简体中文", "Deutsch");
// "<unknown>" when the id is not known here.
QString LanguageDisplayName(qint32 localeId);
// The ANSI code page of a locale id (936 for 2052); 0 when not known.
int AnsiCodePage(qint32 localeId);
// Whether a flag image exists for the locale id.
bool HasFlagImage(qint32 localeId);
