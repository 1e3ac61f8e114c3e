#include "ConfigFile.h"

#include "model/GridCatalog.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <cmath>

namespace {

const QString kFormatName = QStringLiteral("vekio-config");
// A file is not read whole beyond this: a configuration is a few kilobytes.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

// A JSON number that is a whole number within lo..hi.
std::optional<int> WholeIn(const QJsonValue& v, int lo, int hi)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // The range first: converting a number far outside it to an integer is undefined.
    if (!(d >= lo && d <= hi) || d != std::floor(d))
        return std::nullopt;
    return int(d);
}

QJsonArray FlagArray(const bool (&flags)[4])
{
    QJsonArray a;
    for (bool f : flags)
        a.append(f);
    return a;
}

bool ReadFlags(const QJsonValue& v, bool (&flags)[4])
{
    const QJsonArray a = v.toArray();
    if (!v.isArray() || a.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (!a[i].isBool())
            return false;
        flags[i] = a[i].toBool();
    }
    return true;
}

const char* const kLogicFields[] = {"input", "output", "action", "condition", "threshold", "reserved"};

QString ParseSettings(const QJsonValue& v, QList<TConfigRow>& rows)
{
    if (!v.isObject())
        return QStringLiteral("\"settings\" is not an object");
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        TConfigRow row{it.key(), {}};
        if (it->isString()) {
            row.values.append(it->toString());
        } else if (it->isArray() && !it->toArray().isEmpty()) {
            for (const QJsonValue& e : it->toArray()) {
                if (!e.isString())
                    return QStringLiteral("setting %1: every value is a text").arg(it.key());
                row.values.append(e.toString());
            }
        } else {
            return QStringLiteral("setting %1: a text or a list of texts expected").arg(it.key());
        }
        rows.append(row);
    }
    return {};
}

QString ParseReport(const QJsonValue& v, QMap<quint16, QList<quint16>>& report)
{
    if (!v.isObject())
        return QStringLiteral("\"report\" is not an object");
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool ok = false;
        const uint reg = it.key().toUInt(&ok);
        if (!ok || reg > 0xFFFF)
            return QStringLiteral("report: \"%1\" is no register number").arg(it.key());
        const QJsonArray words = it->toArray();
        if (!it->isArray() || words.isEmpty() || words.size() > 4)
            return QStringLiteral("report register %1: a list of one to four register values expected").arg(reg);
        QList<quint16> list;
        for (const QJsonValue& w : words) {
            const auto n = WholeIn(w, 0, 0xFFFF);
            if (!n)
                return QStringLiteral("report register %1: register values are whole numbers 0..65535").arg(reg);
            list.append(quint16(*n));
        }
        report.insert(quint16(reg), list);
    }
    return {};
}

QString ParseLogic(const QJsonValue& v, QList<LogicCodec::TLogicCmd>& logic)
{
    const QJsonArray rows = v.toArray();
    if (!v.isArray() || rows.size() != LogicCodec::RowCount)
        return QStringLiteral("\"logic\" is a list of %1 rows").arg(LogicCodec::RowCount);
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject r = rows[i].toObject();
        int f[6] = {};
        for (int k = 0; k < 6; ++k) {
            const int hi = k < 4 ? 0xFF : 0xFFFF;
            const auto n = WholeIn(r.value(QLatin1String(kLogicFields[k])), 0, hi);
            if (!n)
                return QStringLiteral("logic row %1: \"%2\" is a whole number 0..%3")
                    .arg(i + 1)
                    .arg(QLatin1String(kLogicFields[k]))
                    .arg(hi);
            f[k] = *n;
        }
        logic.append(LogicCodec::TLogicCmd{quint8(f[0]), quint8(f[1]), quint8(f[2]), quint8(f[3]), quint16(f[4]),
                                           quint16(f[5])});
    }
    return {};
}

ConfigFile::TParsed Refuse(const QString& why)
{
    return {std::nullopt, why};
}

} // namespace

const TConfigRow* TConfigData::Row(const QString& name) const
{
    for (const TConfigRow& r : rows)
        if (r.name == name)
            return &r;
    return nullptr;
}

namespace ConfigFile {

TParsed Parse(const QByteArray& bytes)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    if (pe.error != QJsonParseError::NoError)
        return Refuse(QStringLiteral("not a valid JSON file (%1 at byte %2)").arg(pe.errorString()).arg(pe.offset));
    if (!doc.isObject())
        return Refuse(QStringLiteral("not a configuration file (no JSON object)"));
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("format")).toString() != kFormatName)
        return Refuse(QStringLiteral("not a configuration file (\"format\" is not \"%1\")").arg(kFormatName));
    const auto version = WholeIn(o.value(QStringLiteral("formatVersion")), 1, 1000000);
    if (!version)
        return Refuse(QStringLiteral("\"formatVersion\" is missing or not a positive whole number"));
    if (*version > FormatVersion)
        return Refuse(QStringLiteral("the file has format version %1, written by a newer VekIO; this one reads "
                                     "version %2 and older: update VekIO to load it")
                          .arg(*version)
                          .arg(FormatVersion));

    TConfigData d;
    d.original = o;
    const auto model = WholeIn(o.value(QStringLiteral("model")), ModelCatalog::FirstModel, ModelCatalog::LastModel);
    if (!model)
        return Refuse(QStringLiteral("\"model\" is missing or not a model number %1..%2")
                          .arg(ModelCatalog::FirstModel)
                          .arg(ModelCatalog::LastModel));
    d.model = *model;
    d.modelName = o.value(QStringLiteral("modelName")).toString();
    if (o.contains(QStringLiteral("channelFlags"))) {
        const QJsonObject f = o.value(QStringLiteral("channelFlags")).toObject();
        if (!ReadFlags(f.value(QStringLiteral("current")), d.flags.eletric) ||
            !ReadFlags(f.value(QStringLiteral("voltage")), d.flags.voltage))
            return Refuse(QStringLiteral("\"channelFlags\" needs \"current\" and \"voltage\", four true/false each"));
    }
    d.toolVersion = o.value(QStringLiteral("tool")).toString();
    d.savedAt = QDateTime::fromString(o.value(QStringLiteral("savedAt")).toString(), Qt::ISODate);
    const QJsonObject source = o.value(QStringLiteral("source")).toObject();
    d.sourceAddress = WholeIn(source.value(QStringLiteral("address")), 0, 255).value_or(0);
    d.sourceIp = source.value(QStringLiteral("ip")).toString();
    d.sourceMac = source.value(QStringLiteral("mac")).toString();

    QString error = ParseSettings(o.value(QStringLiteral("settings")), d.rows);
    if (error.isEmpty() && o.contains(QStringLiteral("report")))
        error = ParseReport(o.value(QStringLiteral("report")), d.report);
    if (error.isEmpty() && o.contains(QStringLiteral("logic")))
        error = ParseLogic(o.value(QStringLiteral("logic")), d.logic);
    if (!error.isEmpty())
        return Refuse(error);
    return {d, QString()};
}

QByteArray Serialize(const TConfigData& d)
{
    QJsonObject o = d.original;
    o[QStringLiteral("format")] = kFormatName;
    o[QStringLiteral("formatVersion")] = FormatVersion;
    o[QStringLiteral("model")] = d.model;
    o[QStringLiteral("modelName")] = d.modelName;
    o[QStringLiteral("channelFlags")] = QJsonObject{{QStringLiteral("current"), FlagArray(d.flags.eletric)},
                                                    {QStringLiteral("voltage"), FlagArray(d.flags.voltage)}};
    o[QStringLiteral("tool")] = d.toolVersion;
    o[QStringLiteral("savedAt")] = d.savedAt.toUTC().toString(Qt::ISODate);

    QJsonObject source = d.original.value(QStringLiteral("source")).toObject();
    source[QStringLiteral("address")] = d.sourceAddress;
    for (const auto& [key, value] :
         {std::pair{QStringLiteral("ip"), d.sourceIp}, std::pair{QStringLiteral("mac"), d.sourceMac}}) {
        if (value.isEmpty())
            source.remove(key);
        else
            source[key] = value;
    }
    o[QStringLiteral("source")] = source;

    // Rows this version does not know stay; the known ones are written afresh.
    QJsonObject settings = d.original.value(QStringLiteral("settings")).toObject();
    for (const TGridRowDef& def : GridCatalog::Rows())
        settings.remove(QLatin1String(def.name));
    for (const TConfigRow& r : d.rows)
        settings[r.name] =
            r.values.size() == 1 ? QJsonValue(r.values[0]) : QJsonValue(QJsonArray::fromStringList(r.values));
    o[QStringLiteral("settings")] = settings;

    if (d.report.isEmpty()) {
        o.remove(QStringLiteral("report"));
    } else {
        QJsonObject report;
        for (auto it = d.report.begin(); it != d.report.end(); ++it) {
            QJsonArray words;
            for (quint16 w : *it)
                words.append(int(w));
            report[QString::number(it.key())] = words;
        }
        o[QStringLiteral("report")] = report;
    }
    if (d.logic.isEmpty()) {
        o.remove(QStringLiteral("logic"));
    } else {
        QJsonArray logic;
        for (int i = 0; i < d.logic.size(); ++i) {
            const LogicCodec::TLogicCmd& c = d.logic[i];
            const int f[6] = {c.input, c.output, c.action, c.condition, c.threshold, c.reserved};
            QJsonObject row{{QStringLiteral("row"), i + 1}};
            for (int k = 0; k < 6; ++k)
                row[QLatin1String(kLogicFields[k])] = f[k];
            logic.append(row);
        }
        o[QStringLiteral("logic")] = logic;
    }
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

TParsed Load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Refuse(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    if (f.size() > kMaxFileBytes)
        return Refuse(QStringLiteral("%1 is too large for a configuration file").arg(path));
    return Parse(f.read(kMaxFileBytes));
}

bool Save(const QString& path, const TConfigData& data, QString& error)
{
    TConfigData out = data;
    if (out.original.isEmpty() && QFile::exists(path)) {
        const TParsed old = Load(path);
        if (old.data)
            out.original = old.data->original;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    // The file may carry the module's passwords: for its owner's eyes only.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = Serialize(out);
    if (f.write(bytes) != bytes.size() || !f.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

} // namespace ConfigFile
