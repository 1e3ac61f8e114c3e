#pragma once
#include "codec/LogicCodec.h"
#include "model/ModelCatalog.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// A module's settings as saved in a configuration file: every writable grid row by
// its name with the texts the grid shows, the report registers and the eight logic
// rows, with the model, channel flags and the source module's identity for
// reference.
struct TConfigRow {
    QString name; // the row's objectName
    QStringList values;
    // A text row whose register bytes are not a plain text (not UTF-8, or a zero byte
    // inside): the bytes exactly, trailing zero padding left out; `values` is empty.
    std::optional<QByteArray> bytes = std::nullopt;
    bool operator==(const TConfigRow&) const = default;
};

struct TConfigData {
    int model = 0;
    QString modelName;
    ModelCatalog::TChannelFlags flags;
    QString toolVersion;
    QDateTime savedAt;
    // The module the file was saved from (for reference; never applied as such).
    int sourceAddress = 0;
    QString sourceIp;
    QString sourceMac;
    QList<TConfigRow> rows;               // grid order
    QMap<quint16, QList<quint16>> report; // register words by first register
    QList<LogicCodec::TLogicCmd> logic;   // none, or one per logic row
    // The whole object last read: keys this version does not know are written back.
    QJsonObject original;

    const TConfigRow* Row(const QString& name) const;
};

// Reading and writing the file: JSON in UTF-8, indented, keys in a fixed (sorted)
// order. Reading checks the structure only (a key given twice in one object refuses
// the file); whether the values suit a module is the apply's business. A text row
// whose bytes are no plain text is written as {"hex": "D6D0…"}.
namespace ConfigFile {

constexpr int FormatVersion = 1;

struct TParsed {
    std::optional<TConfigData> data;
    QString error; // why the file was refused
};
TParsed Parse(const QByteArray& bytes);
QByteArray Serialize(const TConfigData& data);

// The register bytes of a text row as the file keeps them: nothing when they are a
// plain text (valid UTF-8 up to the zero padding), else the bytes without the
// trailing zero bytes.
std::optional<QByteArray> TextBytesOf(const QByteArray& registerBytes);
// The file's form of such bytes: upper-case hex digits, no separators.
QString HexForm(const QByteArray& bytes);

// Reads a file; a missing or unreadable file is refused like a malformed one.
TParsed Load(const QString& path);
// Writes the file atomically (a temporary file renamed over the old one), readable
// by its owner only (it may carry the module's passwords). Keys of an existing
// configuration file at `path` that this version does not know are kept.
bool Save(const QString& path, const TConfigData& data, QString& error);

} // namespace ConfigFile
