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
// order. Reading checks the structure only; whether the values suit a module is the
// apply's business.
namespace ConfigFile {

constexpr int FormatVersion = 1;

struct TParsed {
    std::optional<TConfigData> data;
    QString error; // why the file was refused
};
TParsed Parse(const QByteArray& bytes);
QByteArray Serialize(const TConfigData& data);

// Reads a file; a missing or unreadable file is refused like a malformed one.
TParsed Load(const QString& path);
// Writes the file atomically (a temporary file renamed over the old one), readable
// by its owner only (it may carry the module's passwords). Keys of an existing
// configuration file at `path` that this version does not know are kept.
bool Save(const QString& path, const TConfigData& data, QString& error);

} // namespace ConfigFile
