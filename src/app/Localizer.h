#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include "LanguageFile.h"

class TResourceStrings;

// The localizer: the languages of the translation file, the active one, and the custom
// defaults, with loading from and saving to the file.
class TLocalizer {
public:
    QString FileName() const { return FFileName; }
    void SetFileName(const QString& fileName) { FFileName = fileName; }

    // Far above any real translation file (the built-in one is 30 KB); reading a file
    // this big would only cost time and memory.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;
    // Far above the languages there are; every one becomes an item of the language menu,
    // and a menu of many thousands takes minutes to build.
    static constexpr qsizetype MaxLanguages = 1000;

    // Reads FileName into the language list and the custom defaults; the active index
    // is kept when still in range. False (and nothing changed) when the file cannot be
    // read, or is larger than MaxFileSize or holds more than MaxLanguages languages (then
    // Refused() holds).
    bool Activate();
    // The last Activate found the file too large and left it unused.
    bool Refused() const { return FRefused; }
    // Takes the contents of a translation file held in memory.
    void LoadFromBytes(const QByteArray& bytes);
    void LoadFromData(const TrLanguageFileData& data);
    // Writes every language and the custom defaults (UTF-16LE with byte-order mark).
    bool SaveToFile(const QString& fileName) const;

    const QList<TrLanguage>& Languages() const { return FData.Languages; }
    QList<TrLanguage>& Languages() { return FData.Languages; }
    const QList<QPair<QString, QString>>& CustomDefaults() const { return FData.CustomDefaults; }
    const TrLanguageFileData& Data() const { return FData; }

    int ActiveIndex() const { return FActiveIndex; }
    // Clamped to -1 .. count-1; true when the active index changed.
    bool SetActiveIndex(int index);
    // The active language, nullptr when none.
    const TrLanguage* ActiveLanguage() const;
    TrLanguage* ActiveLanguage();

    // Applies the active language to the registry and tells its listeners.
    void Translate(TResourceStrings& strings) const;

private:
    void ClampActive();

    QString FFileName;
    TrLanguageFileData FData;
    int FActiveIndex = -1;
    bool FRefused = false;
};

// The built-in default translation file (code page 936, no byte-order mark).
QByteArray DefaultLanguageFile();
