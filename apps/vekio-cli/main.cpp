// vekio-cli: the device core of VekIO on the command line, for technicians and
// scripts (see docs/vekio-cli.md).
#include "CliFwNet.h"
#include "CliOptions.h"
#include "CliSession.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vekio-cli"));
    if (QCoreApplication::arguments().value(1) == QLatin1String("fw-net"))
        return RunFwNet(QCoreApplication::arguments());
    QString error;
    bool help = false;
    const auto options = ParseCliOptions(QCoreApplication::arguments(), error, help);
    if (help) {
        fputs((CliUsage() + QLatin1Char('\n') + FwNetUsage()).toUtf8().constData(), stdout);
        return 0;
    }
    if (!options) {
        fprintf(stderr, "vekio-cli: %s\n", error.toUtf8().constData());
        return TCliSession::ExitUsage;
    }
    TCliSession session(*options);
    return session.Run();
}
