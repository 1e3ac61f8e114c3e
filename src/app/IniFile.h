#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A small INI file: "[Section]" headers, then "key=value" lines. Sections, keys, comments
// and blank lines are kept in file order, and whatever this program does not know
// survives a save. Names compare without letter case, like the profile functions that
// older versions of the settings file were written with.
//
// Files are read as UTF-8 (UTF-16 when they start with its byte-order mark, Windows-1252
// when they are not valid UTF-8) and written as UTF-8 without byte-order mark.
class TIniFile {
public:
    TIniFile() = default;

    // Replaces the contents with the file's; false (and empty contents) when the file
    // does not exist or cannot be read.
    bool Load(const QString& path);
    // Writes the contents, creating the directory when needed; false on any failure.
    bool Save(const QString& path) const;
    void Parse(const QString& text);
    // Parses a file's bytes, decoded as Load decodes them.
    void ParseBytes(const QByteArray& bytes);
    QString Text() const;

    // Missing key or section: the default. Integers are decimal or "0x"/"$" hexadecimal
    // and must fit 32 bits; anything else gives the default. Booleans are integers,
    // true when not 0.
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    qint32 ReadInteger(const QString& section, const QString& key, qint32 def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    // Replaces the value in place, or appends the key to its section (the section to the file).
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, qint32 value);
    void WriteBool(const QString& section, const QString& key, bool value);

    bool ValueExists(const QString& section, const QString& key) const;
    bool SectionExists(const QString& section) const;
    QStringList Sections() const;
    QStringList Keys(const QString& section) const;
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

    // Parses an integer the way ReadInteger does; false when it is not one.
    static bool ParseInteger(const QString& text, qint32* value);

private:
    struct TrLine {
        bool IsKey = false;
        QString Key;  // when IsKey
        QString Text; // the value when IsKey, else the raw line
    };
    struct TrSection {
        QString Name; // empty for the lines before the first header
        bool HasHeader = false;
        QList<TrLine> Lines;
    };

    const TrSection* FindSection(const QString& name) const;
    TrSection* FindSection(const QString& name);
    static const TrLine* FindKey(const TrSection& s, const QString& key);

    QList<TrSection> FSections;
};
