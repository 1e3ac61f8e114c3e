#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <map>

// Keys compare without letter case, and translations stay sorted that way.
struct TCaseLess {
    bool operator()(const QString& a, const QString& b) const { return a.compare(b, Qt::CaseInsensitive) < 0; }
};
using TTranslations = std::map<QString, QString, TCaseLess>;

// One language of the translation file.
struct TrLanguage {
    qint32 LocaleId = 0;
    QString DisplayName;
    TTranslations Translations;
};

// The contents of Language.ini: the languages in file order, and the section
// [Custom Resource Strings] (key and English text, in file order).
struct TrLanguageFileData {
    QList<TrLanguage> Languages;
    QList<QPair<QString, QString>> CustomDefaults;
};

// Language.ini reading and writing. Values are stored in double quotes with line breaks
// and backslash-n escaped; the file is UTF-16LE with a byte-order mark when written, and
// read either that way or, without the mark, section by section in the ANSI code page of
// the section's locale (936 for 2052).
namespace LanguageFile {

inline constexpr const char* CustomSection = "Custom Resource Strings";

// A stored value as text: first and last character dropped (the quotes), " \n" becomes
// a line break, "\\n" becomes "\n".
QString DecodeValue(const QString& stored);
// The reverse: "\n" becomes "\\n", a line break " \n", then the value is quoted.
QString EncodeValue(const QString& text);

TrLanguageFileData Parse(const QByteArray& bytes);
// UTF-16LE with byte-order mark: the languages in list order, then the custom defaults.
QByteArray Serialize(const TrLanguageFileData& data);
// Plain text in a code page without byte-order mark (936 for the built-in default);
// false in ok when a character has no place in it.
QByteArray SerializeCodePage(const TrLanguageFileData& data, int codePage, bool* ok = nullptr);

} // namespace LanguageFile
