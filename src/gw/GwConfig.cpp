/*
 * Turns the JSON configuration into a checked TGwConfig, or into a list of errors with their
 * places. Load reads the file and hands its text and directory to Parse, which takes the root
 * object section by section through one TReader. The reading functions put valid values over the
 * defaults, report the others and go on, so one run can show several errors. Order counts: the
 * gateway name comes before the topic prefix and client id built from it, and "defaults" before
 * the modules that start as copies of it. A config is handed out only while the error list is
 * empty; warnings do not hold it back.
 */
#include "GwConfig.h"

#include "GwJsonPlaces.h"
#include "GwTopics.h"
#include "model/GridCatalog.h"
#include "util/Ipv4Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>

// A module on serial port COM3 with id 5 reads "COM3 #5"; without a serial line, the TCP host and
// port stand before the id.
QString TGwModuleConfig::Where() const
{
    const QString at = serial ? serial->port : QStringLiteral("%1:%2").arg(tcpHost).arg(tcpPort);
    return QStringLiteral("%1 #%2").arg(at).arg(id);
}

// The result points into this config's own list, so it holds only until that list is changed or
// the config goes away; an unknown name gives null.
const TGwModuleConfig* TGwConfig::Module(const QString& name) const
{
    for (const TGwModuleConfig& m : modules)
        if (m.name == name)
            return &m;
    return nullptr;
}

QString TGwConfigError::Text(const QString& fileName) const
{
    QString out = fileName;
    if (line > 0)
        out += QStringLiteral(":%1:%2").arg(line).arg(column);
    out += QStringLiteral(": ");
    if (!path.isEmpty())
        out += path + QStringLiteral(": ");
    return out + message;
}

namespace {

using TPlaces = TGwJsonPlaces;

// Walks the document, collecting every error with its place; a value is returned
// only when it is present and valid.
class TReader {
public:
    TReader(const TPlaces& places, QList<TGwConfigError>& errors) : FPlaces(places), FErrors(errors) {}

    void Error(const QString& path, const QString& message, bool atKey = false)
    {
        TPlaces::TPlace p = FPlaces.Of(path, atKey);
        // Cuts the last part off the path: "mqtt.tls.caFile" falls back to "mqtt.tls". A root
        // member such as "gateway" has no dot, so lastIndexOf gives -1, which qMax turns into the
        // empty path of the root.
        if (p.line == 0) // a missing member: the place of the object that lacks it
            p = FPlaces.Of(path.left(qMax(0, int(path.lastIndexOf(QLatin1Char('.'))))));
        FErrors.append({p.line, p.column, path, message});
    }

    // Keys outside `known` are refused: a misspelt key would otherwise be a setting
    // silently not made. Keys starting with "_" are comments.
    void Known(const QJsonObject& o, const QString& path, const QStringList& known)
    {
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!it.key().startsWith(QLatin1Char('_')) && !known.contains(it.key()))
                Error(TPlaces::Member(path, it.key()),
                      QStringLiteral("unknown key (known here: %1)").arg(known.join(QStringLiteral(", "))), true);
    }

    // An empty result means either absent or refused; a refused value has already been reported.
    // Callers therefore just keep their default and need no error of their own.
    std::optional<QString> Str(const QJsonObject& o, const QString& path, const QString& key, bool required,
                               int maxLength = 256)
    {
        const QString at = TPlaces::Member(path, key);
        if (!o.contains(key)) {
            if (required)
                Error(at, QStringLiteral("missing"));
            return std::nullopt;
        }
        const QJsonValue v = o.value(key);
        if (!v.isString()) {
            Error(at, QStringLiteral("should be a text"));
            return std::nullopt;
        }
        const QString s = v.toString();
        if (s.isEmpty()) {
            Error(at, QStringLiteral("is empty"));
            return std::nullopt;
        }
        // QString counts UTF-16 units, so a character outside the basic plane counts as two
        // towards the limit.
        if (s.size() > maxLength) {
            Error(at, QStringLiteral("is longer than %1 characters").arg(maxLength));
            return std::nullopt;
        }
        for (const QChar c : s)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
                Error(at, QStringLiteral("holds a control character"));
                return std::nullopt;
            }
        return s;
    }

    // Both bounds are allowed values. As in Str, an empty result covers an absent key and a
    // refused value alike.
    std::optional<qint64> Int(const QJsonObject& o, const QString& path, const QString& key, qint64 lo, qint64 hi,
                              bool required = false)
    {
        const QString at = TPlaces::Member(path, key);
        if (!o.contains(key)) {
            if (required)
                Error(at, QStringLiteral("missing"));
            return std::nullopt;
        }
        const QJsonValue v = o.value(key);
        const double d = v.toDouble();
        if (!v.isDouble() || !std::isfinite(d) || std::floor(d) != d) {
            Error(at, QStringLiteral("should be a whole number %1..%2").arg(lo).arg(hi));
            return std::nullopt;
        }
        if (d < double(lo) || d > double(hi)) {
            Error(at, QStringLiteral("%1 is outside %2..%3").arg(qint64(d)).arg(lo).arg(hi));
            return std::nullopt;
        }
        return qint64(d);
    }

    // Like Int but with fractions, and without a "missing" error: an absent key is simply no
    // value.
    std::optional<double> Num(const QJsonObject& o, const QString& path, const QString& key, double lo, double hi)
    {
        const QString at = TPlaces::Member(path, key);
        if (!o.contains(key))
            return std::nullopt;
        const QJsonValue v = o.value(key);
        if (!v.isDouble() || !std::isfinite(v.toDouble()) || v.toDouble() < lo || v.toDouble() > hi) {
            Error(at, QStringLiteral("should be a number %1..%2").arg(lo).arg(hi));
            return std::nullopt;
        }
        return v.toDouble();
    }

    std::optional<bool> Bool(const QJsonObject& o, const QString& path, const QString& key)
    {
        if (!o.contains(key))
            return std::nullopt;
        // Nothing is converted: 1, 0 and "true" are errors, not truth values.
        if (!o.value(key).isBool()) {
            Error(TPlaces::Member(path, key), QStringLiteral("should be true or false"));
            return std::nullopt;
        }
        return o.value(key).toBool();
    }

    // An object member; absent is an empty object, another type an error.
    QJsonObject Object(const QJsonObject& o, const QString& path, const QString& key)
    {
        // contains has to be asked as well, because the value of an absent key is no object
        // either; without it each optional section left out would be reported. An explicit null is
        // present and so is refused.
        if (o.contains(key) && !o.value(key).isObject()) {
            Error(TPlaces::Member(path, key), QStringLiteral("should be an object"));
            return {};
        }
        return o.value(key).toObject();
    }

private:
    // Both are references into Parse's locals, so a reader must not outlive the places or the
    // result it was made with.
    const TPlaces& FPlaces;
    QList<TGwConfigError>& FErrors;
};

// Relative names count from the directory of the configuration, not from the working directory of
// the process: with baseDir "/etc/gw", "ca.pem" becomes "/etc/gw/ca.pem", and an absolute name
// stays as it is.
QString Resolve(const QString& baseDir, const QString& file)
{
    return QDir::isAbsolutePath(file) ? file : QDir(baseDir).filePath(file);
}

// The group counts as others too: mode 640 gives true, mode 600 false.
bool OthersMayRead(const QString& file)
{
    return QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

// A file the gateway must be able to read when it starts.
void CheckReadable(TReader& r, const QString& path, const QString& file)
{
    QFile f(file);
    // isFile comes first, so a directory or device is refused without being opened. Opening is the
    // whole test; the contents are not looked at here.
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly))
        r.Error(path, QStringLiteral("cannot read \"%1\"").arg(file));
}

// The password file: one line, its end of line not part of it. Its text never goes
// into a message.
std::optional<QString> ReadPassword(TReader& r, const QString& path, const QString& file, QStringList& warnings)
{
    QFile f(file);
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly)) {
        r.Error(path, QStringLiteral("cannot read \"%1\"").arg(file));
        return std::nullopt;
    }
    // The size is checked before reading, so a wrongly named large file is not pulled into memory.
    if (f.size() > GwConfig::MaxPasswordBytes) {
        r.Error(path, QStringLiteral("\"%1\" is larger than %2 bytes").arg(file).arg(GwConfig::MaxPasswordBytes));
        return std::nullopt;
    }
    QByteArray bytes = f.read(GwConfig::MaxPasswordBytes + 1);
    // Takes off one line end at most, "\n" before "\r" so that "\r\n" goes as a whole. "abc\r\n"
    // leaves "abc"; "abc\n\n" keeps one "\n" and is refused below. Spaces stay, as they may belong
    // to the password.
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    if (bytes.isEmpty() || bytes.contains('\0') || bytes.contains('\n')) {
        r.Error(path, QStringLiteral("\"%1\" should hold the password alone on one line").arg(file));
        return std::nullopt;
    }
    // Only a warning: the password is still returned and the configuration stays usable.
    if (OthersMayRead(file))
        warnings << QStringLiteral("%1: \"%2\" is readable by others (chmod 600 it)").arg(path, file);
    return QString::fromUtf8(bytes);
}

// A dotted IPv4 address fits the same pattern. A colon does not, so "broker:1883" is refused and
// the port has to come through its own key. The "$" would also match before a final newline, but
// the caller passes only text from Str, which has refused control characters.
bool IsHostText(const QString& s)
{
    static const QRegularExpression host(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    return host.match(s).hasMatch();
}

// Needs c.gateway to be set already, since the default client id is built from it. Values that are
// absent or refused leave the defaults of TGwMqttConfig in place.
void ReadMqtt(TReader& r, const QJsonObject& root, TGwConfig& c, const QString& baseDir, QStringList& warnings)
{
    const QString p = QStringLiteral("mqtt");
    if (!root.contains(p))
        r.Error(p, QStringLiteral("missing: the broker to publish to"));
    // With the section missing this is an empty object, so the code below sees each key as absent
    // and the defaults stay.
    const QJsonObject o = r.Object(root, QString(), p);
    r.Known(o, p,
            {"host", "port", "clientId", "protocol", "username", "password", "passwordFile", "keepAliveS",
             "cleanSession", "qos", "tls", "reconnectMinMs", "reconnectMaxMs", "maxPayload"});
    TGwMqttConfig& m = c.mqtt;
    if (auto v = r.Str(o, p, "host", false, 253)) {
        if (IsHostText(*v))
            m.host = *v;
        else
            r.Error(p + ".host", QStringLiteral("\"%1\" is no host name or IPv4 address").arg(*v));
    }
    // The presence of the key turns TLS on, and caFile is then required: an empty "tls" object is
    // an error, not a TLS connection with default settings.
    if (o.contains("tls")) {
        const QJsonObject t = r.Object(o, p, "tls");
        const QString tp = p + ".tls";
        r.Known(t, tp, {"caFile", "certFile", "keyFile", "verifyHostname"});
        TGwTls tls;
        if (auto v = r.Str(t, tp, "caFile", true, 4096)) {
            tls.caFile = Resolve(baseDir, *v);
            CheckReadable(r, tp + ".caFile", tls.caFile);
        }
        const auto cert = r.Str(t, tp, "certFile", false, 4096);
        const auto key = r.Str(t, tp, "keyFile", false, 4096);
        // The error names the one that is lacking: certFile alone is reported at
        // "mqtt.tls.keyFile". A value that Str refused has no value here either, so its partner
        // then gets this error in addition.
        if (cert.has_value() != key.has_value())
            r.Error(tp + (cert ? ".keyFile" : ".certFile"),
                    QStringLiteral("missing: certFile and keyFile go together"));
        if (cert && key) {
            tls.certFile = Resolve(baseDir, *cert);
            tls.keyFile = Resolve(baseDir, *key);
            CheckReadable(r, tp + ".certFile", tls.certFile);
            CheckReadable(r, tp + ".keyFile", tls.keyFile);
        }
        if (auto v = r.Bool(t, tp, "verifyHostname"))
            tls.verifyHostname = *v;
        m.tls = tls;
        // Port 8883 is the registered one for MQTT over TLS. It has to be set before "port" is
        // read below, or it would overwrite a port the user gave.
        m.port = 8883;
    }
    if (auto v = r.Int(o, p, "port", 1, 65535))
        m.port = int(*v);
    // The default goes in first and a given clientId replaces it. Brokers drop an older connection
    // when a second one comes with the same client id, so gateways sharing a broker need different
    // names.
    m.clientId = QStringLiteral("vekio-gw-") + c.gateway;
    if (auto v = r.Str(o, p, "clientId", false, 128))
        m.clientId = *v;
    if (o.contains("protocol")) {
        // The version may be the number 5 or a text; "3.1.1" can only be a text in JSON. Other
        // types end up as an empty text and are refused below.
        const QString v = o.value("protocol").isDouble() ? QString::number(o.value("protocol").toDouble())
                                                         : o.value("protocol").toString();
        // The stored value is the protocol level that MQTT sends on connecting, which is 4 for
        // version 3.1.1.
        if (v == QLatin1String("5"))
            m.protocol = 5;
        else if (v == QLatin1String("3.1.1"))
            m.protocol = 4;
        else
            r.Error(p + ".protocol", QStringLiteral("should be \"5\" or \"3.1.1\""));
    }
    if (auto v = r.Str(o, p, "username", false, 256))
        m.username = *v;
    // With both given neither is taken: the file is not even opened, and the error is placed at
    // passwordFile.
    if (o.contains("password") && o.contains("passwordFile"))
        r.Error(p + ".passwordFile", QStringLiteral("give password or passwordFile, not both"), true);
    else if (o.contains("password")) {
        // Checked here instead of through Str, so neither its length limit nor its ban on control
        // characters applies to a password.
        if (!o.value("password").isString() || o.value("password").toString().isEmpty())
            r.Error(p + ".password", QStringLiteral("should be a text that is not empty"));
        else
            m.password = o.value("password").toString();
    } else if (auto v = r.Str(o, p, "passwordFile", false, 4096)) {
        if (auto pw = ReadPassword(r, p + ".passwordFile", Resolve(baseDir, *v), warnings))
            m.password = *pw;
    }
    // MQTT 3.1.1 forbids a password without a username. MQTT 5 would allow it, but the rule here
    // is the same for both. A username alone is accepted.
    if (m.HasPassword() && m.username.isEmpty())
        r.Error(p + ".username", QStringLiteral("missing: a password goes with a username"));
    if (auto v = r.Int(o, p, "keepAliveS", 5, 3600))
        m.keepAliveS = int(*v);
    if (auto v = r.Bool(o, p, "cleanSession"))
        m.cleanSession = *v;
    if (auto v = r.Int(o, p, "qos", 0, 2))
        m.qos = int(*v);
    if (auto v = r.Int(o, p, "reconnectMinMs", 100, 600000))
        m.reconnectMinMs = int(*v);
    if (auto v = r.Int(o, p, "reconnectMaxMs", 100, 3600000))
        m.reconnectMaxMs = int(*v);
    // Compared after both are read, so it also catches a reconnectMinMs set above a maximum that
    // was left at its default. Equal values are allowed and give a wait that does not grow.
    if (m.reconnectMaxMs < m.reconnectMinMs)
        r.Error(p + ".reconnectMaxMs", QStringLiteral("is below reconnectMinMs (%1)").arg(m.reconnectMinMs));
    if (auto v = r.Int(o, p, "maxPayload", 64, 262144))
        m.maxPayload = int(*v);
}

// The poll and command keys a module takes, and "defaults" gives them all.
const QStringList kPollKeys{"intervalMs", "offlineAfter",     "offlineIntervalMs",
                            "commands",   "commandTimeoutMs", "deadband"};

// Runs once on "defaults" and once on each module, there over a copy of the defaults, so a key in
// the module wins over the same key in "defaults".
void ReadPollKeys(TReader& r, const QJsonObject& o, const QString& p, TGwModuleConfig& m, bool& offlineGiven)
{
    if (auto v = r.Int(o, p, "intervalMs", 100, 3600000))
        m.intervalMs = int(*v);
    if (auto v = r.Int(o, p, "offlineAfter", 1, 1000))
        m.offlineAfter = int(*v);
    if (auto v = r.Int(o, p, "offlineIntervalMs", 100, 3600000)) {
        m.offlineIntervalMs = int(*v);
        // Only ever set, not cleared, so a value from "defaults" still counts as given for a
        // module that leaves the key out. A refused value does not count.
        offlineGiven = true;
    }
    if (auto v = r.Bool(o, p, "commands"))
        m.commands = *v;
    if (auto v = r.Int(o, p, "commandTimeoutMs", 1000, 600000))
        m.commandTimeoutMs = int(*v);
    if (auto v = r.Num(o, p, "deadband", 0, 1e6))
        m.deadband = *v;
}

// m.model must be one the catalog knows, because info is used without a null check; ReadModule
// calls this only after Find has succeeded. On an error the sensors and flags of m stay untouched.
void ReadSensors(TReader& r, const QJsonObject& o, const QString& p, TGwModuleConfig& m)
{
    const TModelInfo* info = ModelCatalog::Find(m.model);
    QStringList words;
    const QJsonValue v = o.value("sensors");
    // "current,voltage" and ["current", "voltage"] come to the same words. Empty parts of a text
    // are dropped, so a trailing comma does no harm. A list entry that is not a text becomes "?",
    // which the loop below refuses.
    if (v.isString())
        words = v.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    else if (v.isArray())
        for (const QJsonValue& w : v.toArray())
            words << (w.isString() ? w.toString() : QStringLiteral("?"));
    else if (o.contains("sensors")) {
        r.Error(p + ".sensors", QStringLiteral("should be a text (\"voltage\", \"current,voltage,…\") or a list"));
        return;
    }
    QList<ModelCatalog::TSensor> choices;
    for (const QString& w : words) {
        const QString k = w.trimmed().toLower();
        if (k == QLatin1String("current"))
            choices.append(ModelCatalog::TSensor::Current);
        else if (k == QLatin1String("voltage"))
            choices.append(ModelCatalog::TSensor::Voltage);
        else {
            r.Error(p + ".sensors", QStringLiteral("takes current or voltage, not \"%1\"").arg(w.trimmed()));
            return;
        }
    }
    // The count has to match the model exactly. A missing key gives no words, which is right for a
    // model with 0 choices and an error for others; that error is placed at the module, as there
    // is no "sensors" to point to.
    if (choices.size() != info->sensorChoices) {
        r.Error(p + (o.contains("sensors") ? ".sensors" : QString()),
                info->sensorChoices == 0
                    ? QStringLiteral("%1 has no analog sensors: no \"sensors\"").arg(QLatin1String(info->name))
                    : QStringLiteral("%1 needs \"sensors\" with %2 choice(s) of current|voltage")
                          .arg(QLatin1String(info->name))
                          .arg(info->sensorChoices));
        return;
    }
    // Joins the words as written, with their own case and spaces; the normalised form is only in
    // choices.
    m.sensors = words.join(QLatin1Char(','));
    ModelCatalog::SensorFlags(m.model, choices, m.flags);
}

// Sets m.serial even when a key was refused. Its presence is what marks the module as serial for
// Where and CrossCheck, and the recorded error keeps the config from being handed out.
void ReadSerial(TReader& r, const QJsonObject& o, const QString& p, TGwModuleConfig& m)
{
    TGwSerialLine line;
    if (auto v = r.Str(o, p, "serial", true, 4096))
        line.port = *v;
    if (auto v = r.Int(o, p, "baud", 50, 4000000))
        line.baud = int(*v);
    if (auto v = r.Str(o, p, "parity", false, 16)) {
        // Kept in lower case, so "Even" and "even" are stored as the same setting.
        const QString k = v->toLower();
        if (QStringList{"none", "odd", "even", "mark", "space"}.contains(k))
            line.parity = k;
        else
            r.Error(p + ".parity", QStringLiteral("should be none, odd, even, mark or space"));
    }
    if (auto v = r.Int(o, p, "data", 5, 8))
        line.dataBits = int(*v);
    if (o.contains("stop")) {
        const QJsonValue s = o.value("stop");
        // Stop bits are kept as text because of 1.5. The number 2 and the text "2" both become
        // "2"; other types give an empty text and are refused.
        const QString k = s.isDouble() ? QString::number(s.toDouble()) : s.toString();
        if (QStringList{"1", "1.5", "2"}.contains(k))
            line.stopBits = k;
        else
            r.Error(p + ".stop", QStringLiteral("should be 1, 1.5 or 2"));
    }
    m.serial = line;
}

void ReadTcp(TReader& r, const QJsonObject& o, const QString& p, TGwModuleConfig& m)
{
    // ReadModule checks the keys of both kinds of module against one list, so Known lets these
    // through; here they are refused for a TCP module.
    for (const char* k : {"baud", "parity", "data", "stop"})
        if (o.contains(k))
            r.Error(p + QLatin1Char('.') + QLatin1String(k), QStringLiteral("only for a module on a serial line"),
                    true);
    const auto v = r.Str(o, p, "tcp", true, 64);
    if (!v)
        return;
    // Without a colon the whole text is the address and tcpPort keeps its default. With one, the
    // part after the first colon is the port, so "ADDRESS:1502" gives 1502.
    const int colon = int(v->indexOf(QLatin1Char(':')));
    // The normalised text is what is stored, since CrossCheck compares hosts as plain text.
    const QString host = NormalIpv4Text(colon < 0 ? *v : v->left(colon));
    if (host.isEmpty()) {
        r.Error(p + ".tcp", QStringLiteral("should be IPv4[:PORT], not \"%1\"").arg(*v));
        return;
    }
    m.tcpHost = host;
    if (colon >= 0) {
        bool ok = false;
        const int port = v->mid(colon + 1).toInt(&ok);
        // A colon with nothing behind it, or a second colon, makes toInt fail and is refused here
        // too instead of falling back to the default port.
        if (!ok || port < 1 || port > 65535) {
            r.Error(p + ".tcp", QStringLiteral("the port of \"%1\" should be 1..65535").arg(*v));
            return;
        }
        m.tcpPort = port;
    }
}

// An empty list is valid and leaves no writable rows. Each unknown entry gets an error at its own
// index, and the loop goes on to show the others.
void ReadRows(TReader& r, const QJsonObject& o, const QString& p, TGwModuleConfig& m)
{
    if (!o.contains("writableRows"))
        return;
    const QString at = p + ".writableRows";
    if (!o.value("writableRows").isArray()) {
        r.Error(at, QStringLiteral("should be a list of row names"));
        return;
    }
    QStringList rows;
    const QJsonArray a = o.value("writableRows").toArray();
    for (int i = 0; i < a.size(); ++i) {
        const TGridRowDef* def = a.at(i).isString() ? GridCatalog::FindRow(a.at(i).toString()) : nullptr;
        if (!def)
            r.Error(TPlaces::Element(at, i), QStringLiteral("no such row"));
        else
            rows << QLatin1String(def->name);
    }
    m.writableRows = rows;
}

// Returns nothing when the name or model is missing or refused, or when not exactly one of "tcp"
// and "serial" is there. Other errors are recorded but the module is still returned, so that
// CrossCheck can compare it with the rest.
std::optional<TGwModuleConfig> ReadModule(TReader& r, const QJsonObject& o, const QString& p,
                                          const TGwModuleConfig& defaults, bool defaultsOffline)
{
    static const QStringList keys = QStringList{"name", "model",  "sensors", "tcp",  "serial",      "id",
                                                "baud", "parity", "data",    "stop", "writableRows"} +
                                    kPollKeys;
    r.Known(o, p, keys);
    TGwModuleConfig m = defaults;
    bool ok = true;
    if (auto v = r.Str(o, p, "name", true, 64)) {
        if (GwConfig::IsPlainName(*v))
            m.name = *v;
        else {
            r.Error(p + ".name", QStringLiteral("should be 1..64 of A-Z a-z 0-9 _ - (it is a topic level)"));
            ok = false;
        }
    } else {
        ok = false;
    }
    const QJsonValue model = o.value("model");
    // Lets a model be written with or without quotes: the number 1234 becomes the text "1234".
    const QString modelText = model.isDouble() ? QString::number(model.toDouble()) : model.toString();
    if (!o.contains("model")) {
        r.Error(p + ".model", QStringLiteral("missing"));
        ok = false;
    } else if (const auto n = ModelCatalog::Parse(modelText); !n || !ModelCatalog::Find(*n)) {
        r.Error(p + ".model", QStringLiteral("unknown model \"%1\"").arg(modelText));
        ok = false;
    } else {
        m.model = *n;
        ReadSensors(r, o, p, m);
    }
    // The two are equal when both keys are there or neither is. With both, the error points at
    // "serial"; with neither, at the module itself.
    if (o.contains("tcp") == o.contains("serial")) {
        r.Error(p + (o.contains("tcp") ? ".serial" : QString()),
                QStringLiteral("give one of \"tcp\" (IPv4[:PORT]) and \"serial\" (a port)"));
        ok = false;
    } else if (o.contains("tcp")) {
        ReadTcp(r, o, p, m);
    } else {
        ReadSerial(r, o, p, m);
    }
    if (auto v = r.Int(o, p, "id", 1, 253))
        m.id = int(*v);
    bool offlineGiven = defaultsOffline;
    ReadPollKeys(r, o, p, m, offlineGiven);
    // Without a value from the module or "defaults" the slower rate follows the module's own
    // interval: 1000 ms gives 10000, 30000 ms gives 30000. It must run after ReadPollKeys, which
    // sets intervalMs.
    if (!offlineGiven)
        m.offlineIntervalMs = qMax(10000, m.intervalMs);
    // Can fail only for a given value, for example 20000 in "defaults" and an intervalMs of 60000
    // in one module.
    if (m.offlineIntervalMs < m.intervalMs)
        r.Error(p + ".offlineIntervalMs",
                QStringLiteral("is below intervalMs (%1): offline modules are polled slower").arg(m.intervalMs));
    ReadRows(r, o, p, m);
    return ok ? std::optional(m) : std::nullopt;
}

// Modules on one port share its line; one address answers once per line or socket.
void CrossCheck(TReader& r, const QList<std::pair<int, TGwModuleConfig>>& modules)
{
    // Looks at each pair once, with b before a, so the error stands at the later module and names
    // the earlier one. The int kept with each module is its index in the JSON list; positions in
    // this list differ from it once an invalid module was left out.
    for (int a = 0; a < modules.size(); ++a) {
        const auto& [ia, ma] = modules[a];
        const QString pa = TPlaces::Element(QStringLiteral("modules"), ia);
        for (int b = 0; b < a; ++b) {
            const auto& [ib, mb] = modules[b];
            const QString pb = TPlaces::Element(QStringLiteral("modules"), ib);
            const bool sameLine = ma.serial && mb.serial && ma.serial->port == mb.serial->port;
            const bool sameSocket = !ma.serial && !mb.serial && ma.tcpHost == mb.tcpHost && ma.tcpPort == mb.tcpPort;
            if (sameLine && !(*ma.serial == *mb.serial))
                r.Error(pa + ".serial",
                        QStringLiteral("%1 is used by %2 with other line settings (baud, parity, data, stop): "
                                       "modules on one line share them")
                            .arg(ma.serial->port, pb));
            // The same id is fine on different lines or sockets, and different ids may share one.
            if ((sameLine || sameSocket) && ma.id == mb.id)
                r.Error(pa + ".id", QStringLiteral("%1 is polled by %2 already").arg(ma.Where(), pb));
        }
    }
}

} // namespace

namespace GwConfig {

// Leaves out "/", "+" and "#", which MQTT uses to separate topic levels and as wildcards, so a
// name stays a single level.
bool IsPlainName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return plain.match(name).hasMatch();
}

// baseDir serves only to resolve relative file names in the "mqtt" section. The result carries
// warnings whether or not a config comes with them.
TGwConfigResult Parse(const QByteArray& text, const QString& baseDir)
{
    TGwConfigResult result;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    const TPlaces places(parseError.error == QJsonParseError::NoError ? text : QByteArray());
    if (parseError.error != QJsonParseError::NoError) {
        // The parser reports only an offset, so a second TGwJsonPlaces over the text up to that
        // point turns it into a line and column. Without a parsed document nothing further can be
        // checked, hence the return.
        const TPlaces::TPlace p = TPlaces(text.left(parseError.offset)).At(parseError.offset);
        result.errors.append({p.line, p.column, QString(), QStringLiteral("not JSON: ") + parseError.errorString()});
        return result;
    }
    TReader r(places, result.errors);
    // A list at the top level is valid JSON too and gets past the parser, so it is refused here.
    if (!doc.isObject()) {
        r.Error(QString(), QStringLiteral("should be a JSON object"));
        return result;
    }
    const QJsonObject root = doc.object();
    r.Known(root, QString(), {"gateway", "topicPrefix", "mqtt", "publish", "metrics", "defaults", "modules"});

    TGwConfig c;
    if (auto v = r.Str(root, QString(), "gateway", true, 64)) {
        if (IsPlainName(*v))
            c.gateway = *v;
        else
            r.Error("gateway", QStringLiteral("should be 1..64 of A-Z a-z 0-9 _ - (it is a topic level)"));
    }
    // Set before "topicPrefix" is read so that a given prefix replaces it. If the name was
    // refused, the recorded error already keeps this value from being used.
    c.topicPrefix = QStringLiteral("vekio/") + c.gateway;
    if (auto v = r.Str(root, QString(), "topicPrefix", false, 200)) {
        if (const QString why = GwTopics::PrefixProblem(*v); why.isEmpty())
            c.topicPrefix = *v;
        else
            r.Error("topicPrefix", why);
    }
    ReadMqtt(r, root, c, baseDir, result.warnings);

    const QJsonObject pub = r.Object(root, QString(), "publish");
    r.Known(pub, "publish", {"heartbeatS", "statsS", "haDiscovery", "haPrefix"});
    if (auto v = r.Int(pub, "publish", "heartbeatS", 1, 86400))
        c.heartbeatS = int(*v);
    if (auto v = r.Int(pub, "publish", "statsS", 0, 86400))
        c.statsS = int(*v);
    if (auto v = r.Bool(pub, "publish", "haDiscovery"))
        c.haDiscovery = *v;
    if (auto v = r.Str(pub, "publish", "haPrefix", false, 100)) {
        if (const QString why = GwTopics::PrefixProblem(*v); why.isEmpty())
            c.haPrefix = *v;
        else
            r.Error("publish.haPrefix", why);
    }
    if (auto v = r.Str(root, QString(), "metrics", false, 64)) {
        // Only tests the text; the config keeps it as text and not in parsed form.
        if (GwTopics::ParseListenAddress(*v))
            c.metrics = *v;
        else
            r.Error("metrics", QStringLiteral("should be IPv4:PORT (port 0: any free port)"));
    }

    TGwModuleConfig defaults;
    bool defaultsOffline = false;
    const QJsonObject d = r.Object(root, QString(), "defaults");
    // Only the poll keys may stand here. A name, an id or an address belongs to one module and is
    // reported as unknown.
    r.Known(d, "defaults", kPollKeys);
    ReadPollKeys(r, d, "defaults", defaults, defaultsOffline);

    QList<std::pair<int, TGwModuleConfig>> modules;
    // toArray gives an empty list for any other type, so type and emptiness are both covered;
    // contains then tells a wrong value from a missing key.
    if (!root.value("modules").isArray() || root.value("modules").toArray().isEmpty()) {
        r.Error("modules", root.contains("modules") ? QStringLiteral("should be a list of at least one module")
                                                    : QStringLiteral("missing"));
    } else if (root.value("modules").toArray().size() > MaxModules) {
        r.Error("modules", QStringLiteral("more than %1 modules").arg(MaxModules));
    } else {
        const QJsonArray a = root.value("modules").toArray();
        QHash<QString, int> names; // checked on every entry, valid or not
        for (int i = 0; i < a.size(); ++i) {
            const QString p = TPlaces::Element("modules", i);
            const QString name = a.at(i).toObject().value("name").toString();
            if (GwConfig::IsPlainName(name)) {
                // The first entry keeps the name: if entries 0, 2 and 5 share one, both 2 and 5
                // are reported against 0. An entry that is no object gives an empty name and is
                // passed over here.
                if (names.contains(name))
                    r.Error(p + ".name", QStringLiteral("\"%1\" is the name of %2 too")
                                             .arg(name, TPlaces::Element("modules", names.value(name))));
                else
                    names.insert(name, i);
            }
            if (!a.at(i).isObject()) {
                r.Error(p, QStringLiteral("should be an object"));
                continue;
            }
            // The index goes along because CrossCheck needs the place in the JSON list after
            // refused entries have dropped out.
            if (auto m = ReadModule(r, a.at(i).toObject(), p, defaults, defaultsOffline))
                modules.append({i, *m});
        }
        CrossCheck(r, modules);
    }
    for (const auto& m : modules)
        c.modules.append(m.second);
    // One error anywhere is enough to withhold the config, so a caller does not get one with
    // refused values silently replaced by defaults.
    if (result.errors.isEmpty())
        result.config = c;
    return result;
}

TGwConfigResult Load(const QString& fileName)
{
    TGwConfigResult result;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        result.errors.append({0, 0, QString(), QStringLiteral("cannot read the file: ") + f.errorString()});
        return result;
    }
    if (f.size() > MaxFileBytes) {
        result.errors.append({0, 0, QString(), QStringLiteral("larger than %1 bytes").arg(MaxFileBytes)});
        return result;
    }
    // The read has a bound of its own, because size can be 0 for a pipe or device and so says
    // nothing about how much will come.
    const QByteArray text = f.read(MaxFileBytes + 1);
    // Replaces the whole result, warnings included, so anything Load adds has to come after this
    // line.
    result = Parse(text, QFileInfo(fileName).absolutePath());
    // The text is parsed again because the config does not tell whether the password stood in it
    // or came from a passwordFile. Text that is not JSON gives an empty object and so false.
    const bool inlinePassword =
        QJsonDocument::fromJson(text).object().value("mqtt").toObject().contains(QStringLiteral("password"));
    // Asked only when there is a config, as a file that was refused has to be edited anyway. A
    // passwordFile has had the same check in ReadPassword.
    if (result.config && inlinePassword && OthersMayRead(fileName))
        result.warnings << QStringLiteral("mqtt.password: the file is readable by others (chmod 600 it, or move "
                                          "the password to a passwordFile)");
    return result;
}

} // namespace GwConfig
