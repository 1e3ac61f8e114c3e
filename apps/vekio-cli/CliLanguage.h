#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The language vekio-cli prints in: row captions, labels, warnings, failure reasons and
// progress all come from the resource strings and the caption map of the window, in
// the one language of the run.
enum class TCliLanguage { English, Chinese };

// "en" or "zh" (any letter case); nothing for any other text.
std::optional<TCliLanguage> ParseCliLanguage(const QString& text);

// The language of the environment, as a program that follows the locale finds it: the
// first of LC_ALL, LC_MESSAGES and LANG that is set and not empty names the locale; a
// Chinese one (zh, zh_CN.UTF-8, zh_TW …) gives Chinese, any other (C, POSIX, en_US …)
// or none at all English. `variable` reads one environment variable.
TCliLanguage CliLanguageOfEnvironment(const std::function<QByteArray(const char*)>& variable = qgetenv);

// Takes every --lang LANG (also --lang=LANG and the single-dash forms) out of
// `arguments`, so that each command's own parser sees the rest; the last one counts.
// False, with a one-line reason in `error`, for a value other than en or zh.
bool TakeCliLanguageOption(QStringList& arguments, std::optional<TCliLanguage>& language, QString& error);

// The Windows locale id of the language (1033, 2052), as the device core takes it.
int CliLocaleId(TCliLanguage language);

// Makes the program's resource strings show `language` from now on: the English
// defaults, or the Chinese of the built-in translation the window ships. The device
// core's own texts follow them.
void UseCliLanguage(TCliLanguage language);
