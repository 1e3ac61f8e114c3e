// vekio-cli: the device core of VekIO on the command line, for technicians and
// scripts (see docs/vekio-cli.md).
#include "CliDiscovery.h"
#include "CliFwSerial.h"
#include "CliFwNet.h"
#include "CliOptions.h"
#include "CliSession.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vekio-cli"));
    if (IsFwSerialCommand(QCoreApplication::arguments()))
        return RunFwSerial(QCoreApplication::arguments());
    if (QCoreApplication::arguments().value(1) == QLatin1String("fw-net"))
        return RunFwNet(QCoreApplication::arguments());
    QString error;
    if (IsDiscoveryCommandLine(QCoreApplication::arguments())) {
        const auto discovery = ParseCliDiscoveryOptions(QCoreApplication::arguments(), error);
        if (!discovery) {
            fprintf(stderr, "vekio-cli: %s\n", error.toUtf8().constData());
            return TCliSession::ExitUsage;
        }
        return RunCliDiscovery(*discovery);
    }
    bool help = false;
    const auto options = ParseCliOptions(QCoreApplication::arguments(), error, help);
    if (help) {
        fputs((CliUsage() + QLatin1Char('\n') + CliDiscoveryUsage() + QLatin1Char('\n') + FwNetUsage()).toUtf8().constData(), stdout);
        return 0;
    }
    if (!options) {
        fprintf(stderr, "vekio-cli: %s\n", error.toUtf8().constData());
        return TCliSession::ExitUsage;
    }
    TCliSession session(*options);
    return session.Run();
}
