#pragma once
#include "model/ModelCatalog.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The gateway's configuration file, read into values. Every value is checked when
// the file is read; the rest of the gateway trusts what it holds.

struct TGwTls {
    QString caFile;
    QString certFile; // a client certificate, with keyFile; both or neither
    QString keyFile;
    bool verifyHostname = true;
};

struct TGwMqttConfig {
    QString host = QStringLiteral("127.0.0.1");
    int port = 1883;
    QString clientId; // "vekio-gw-<gateway>" unless given
    int protocol = 5; // 5 or 4 (3.1.1)
    QString username;
    QString password; // from the file or the file it names; never logged
    int keepAliveS = 30;
    bool cleanSession = true;
    int qos = 1; // of everything the gateway publishes
    std::optional<TGwTls> tls;
    int reconnectMinMs = 500;
    int reconnectMaxMs = 30000;
    int maxPayload = 1024; // a command payload longer than this is refused

    bool HasPassword() const { return !password.isEmpty(); }
};

struct TGwSerialLine {
    QString port;
    int baud = 9600;
    QString parity = QStringLiteral("none"); // none, odd, even, mark, space
    int dataBits = 8;
    QString stopBits = QStringLiteral("1"); // "1", "1.5", "2"
    bool operator==(const TGwSerialLine&) const = default;
};

struct TGwModuleConfig {
    QString name;
    int model = 0;
    QString sensors; // as written: "voltage", "current,voltage,voltage,voltage"
    ModelCatalog::TChannelFlags flags;
    int id = 1; // the Modbus address
    // Exactly one of the two transports.
    QString tcpHost; // IPv4 text
    int tcpPort = 28899;
    std::optional<TGwSerialLine> serial;
    int intervalMs = 1000;
    int offlineAfter = 3;                    // failed polls in a row before "offline"
    int offlineIntervalMs = 10000;           // the pace while offline
    bool commands = true;                    // set/… and command/… topics obeyed
    int commandTimeoutMs = 15000;            // a command without an outcome by then is answered "timed out"
    double deadband = 0;                     // an analog change smaller than this publishes nothing
    std::optional<QStringList> writableRows; // rows set/<row> may write (names or aliases); default: see docs

    bool IsSerial() const { return serial.has_value(); }
    // "127.0.0.1:28899 #1", "/dev/ttyUSB0 #7".
    QString Where() const;
};

struct TGwConfig {
    QString gateway;
    QString topicPrefix; // "vekio/<gateway>" unless given
    TGwMqttConfig mqtt;
    int heartbeatS = 60; // an unchanged state is published again after this long
    int statsS = 60;     // link statistics every this long (0: only with a reconnect)
    bool haDiscovery = false;
    QString haPrefix = QStringLiteral("homeassistant");
    QString metrics; // "ADDR:PORT", empty for none
    QList<TGwModuleConfig> modules;

    const TGwModuleConfig* Module(const QString& name) const;
};

// One problem of a file, with its place.
struct TGwConfigError {
    int line = 0; // 1-based; 0 when the file has no place for it (unreadable)
    int column = 0;
    QString path; // "modules[1].baud", empty for the whole file
    QString message;
    // "site.json:7:21: modules[1].baud: …"
    QString Text(const QString& fileName) const;
};

struct TGwConfigResult {
    std::optional<TGwConfig> config; // only when there is no error
    QList<TGwConfigError> errors;
    QStringList warnings; // things that work but should not be (a password file others can read)
};

namespace GwConfig {
// Files larger than this are refused unread.
constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;
constexpr int MaxModules = 4096;
// A password file holds at most this much.
constexpr qint64 MaxPasswordBytes = 4096;

// Reads `text`; relative file names in it (passwordFile, tls.*) are taken from `baseDir`.
TGwConfigResult Parse(const QByteArray& text, const QString& baseDir);
TGwConfigResult Load(const QString& fileName);

// A name a topic level, a metric label and a discovery id can all carry: 1..64 of
// A-Z a-z 0-9 _ -.
bool IsPlainName(const QString& name);
} // namespace GwConfig
