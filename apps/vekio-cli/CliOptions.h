#pragma once
#include "CliSearchOptions.h"
#include "model/ModelCatalog.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// The command line of vekio-cli, checked: connection, device, output and the
// command with its arguments.
struct TCliOptions {
    enum TCommand {
        Scan,
        Read,
        Set,
        Restart,
        RestoreDefaults,
        FactoryReset,
        SyncClock,
        SetAddress,
        Io,
        Do,
        Raw,
        Watch,
        Report,
        Logic,
        Config
    };

    // Connection: a serial port with its line settings, or a TCP endpoint.
    QString serialPort;
    QString baud = QStringLiteral("9600");
    QString parity = QStringLiteral("None"); // None, Odd, Even, Mark, Space
    QString byteSize = QStringLiteral("_8"); // _5 .. _8
    QString stopBits = QStringLiteral("_1"); // _1, _1_5, _2
    QString tcpHost;
    quint16 tcpPort = 28899; // also the port of the modules a search finds (--tcp-port)

    // Device.
    int model = 0;
    ModelCatalog::TChannelFlags flags;
    int id = 1;
    int locale = 1033; // of the run's language (--lang or the environment), for the labels
    int delaySend = 10;

    bool json = false;
    bool verbose = false;
    bool stats = false; // print the link statistics at the end

    // watch: poll every intervalMs, count polls (0: until Ctrl+C), CSV rows to csvPath
    // ("-": to standard output instead of the poll lines).
    int intervalMs = 1000;
    int count = 0;
    QString csvPath;

    TCommand command = Read;
    QStringList args; // the command's own arguments
    bool addCrc = false;
    // The value options of report set and logic set (--enable, --low, --condition, …)
    // by name without dashes.
    QMap<QString, QString> values;
    // config: apply identity rows too, compare without writing, the clone targets.
    bool withIdentity = false;
    bool dryRun = false;
    QString targets;
    bool targetsFromSearch = false;
    TCliSearchOptions search; // the search that finds the targets; no word: the model's own

    bool Serial() const { return !serialPort.isEmpty(); }
};

// Parses `arguments` (program name first). On a usage error returns nothing and
// sets `error` to a one-line reason; `help` is set when help was asked for.
std::optional<TCliOptions> ParseCliOptions(const QStringList& arguments, QString& error, bool& help);
QString CliUsage();
