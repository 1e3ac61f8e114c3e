// vekio-sim: a software twin of the VekIO module models on a pseudo-terminal and on TCP.
#include "SignalWatcher.h"
#include "sim/SimOptions.h"
#include "sim/SimRunner.h"

#include "sim/SimTcpTransport.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <cstdio>
#include <sys/resource.h>

static void PrintLine(FILE* to, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

// Many TCP modules need a descriptor each for listening and one per client: the
// soft limit is raised towards what they can use, as far as the hard limit allows.
static void AllowDescriptors(const TSimOptions& o)
{
    const int endpoints = o.tcpModules * ((o.tcp ? 1 : 0) + (o.modbusTcp ? 1 : 0));
    const rlim_t wanted = rlim_t(64 + endpoints * (1 + TSimTcpTransport::MaxClients));
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= wanted)
        return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : qMin(wanted, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("vekio-sim");

    const TSimParseResult parsed = ParseSimOptions(app.arguments(), QRandomGenerator::global()->generate());
    switch (parsed.action) {
    case TSimParseResult::Help: std::fputs(SimHelpText().toLocal8Bit().constData(), stdout); return 0;
    case TSimParseResult::Version:
        std::printf("vekio-sim %d.%d.%d\n", VEKIO_VERSION_MAJOR, VEKIO_VERSION_MINOR, VEKIO_VERSION_PATCH);
        return 0;
    case TSimParseResult::ListModels: std::fputs(SimModelListText().toLocal8Bit().constData(), stdout); return 0;
    case TSimParseResult::Error:
        PrintLine(stderr, QStringLiteral("vekio-sim: %1\nTry 'vekio-sim --help'.").arg(parsed.error));
        return 2;
    case TSimParseResult::Run: break;
    }

    AllowDescriptors(parsed.options);
    TSignalWatcher watcher;
    TSimRunner runner(parsed.options, [](const QString& line) { PrintLine(stdout, line); });
    QString error;
    if (!runner.Start(&error)) {
        PrintLine(stderr, QStringLiteral("vekio-sim: %1").arg(error));
        // A link that is another program's is a usage error, like a bad option.
        return runner.LinkBusy() ? 2 : 1;
    }
    QObject::connect(&watcher, &TSignalWatcher::Stop, &app, [&](int) { app.quit(); });
    QObject::connect(&watcher, &TSignalWatcher::Reload, &app, [&] { runner.EnterBootLoader(); });
    for (const QString& line : runner.Banner())
        PrintLine(stdout, line);
    const int rc = app.exec();
    runner.Stop();
    return rc;
}
