/*
 * Runs the gateway as a command-line program: it reads the options, loads the configuration,
 * applies the options that override it, then either prints a summary or runs the event loop until
 * a signal stops the gateway. It returns 0 after a version print, a good check or an orderly stop,
 * 2 for a wrong command line or configuration, and 3 when the gateway cannot start. Requested
 * output goes to stdout; errors, warnings and the log go to stderr.
 */
#include "GwProgram.h"

#include "GwConfig.h"
#include "GwGateway.h"
#include "GwModule.h"
#include "GwSignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <csignal>
#include <cstdio>

namespace {

const char* LevelWord(TGwLogLevel level)
{
    switch (level) {
    case TGwLogLevel::Debug: return "debug";
    case TGwLogLevel::Info: return "info";
    case TGwLogLevel::Warning: return "warning";
    case TGwLogLevel::Error: return "error";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new level lacks its word.
    return "info";
}

void Print(FILE* to, const QString& text)
{
    const QByteArray line = text.toUtf8() + '\n';
    // The line goes out with its newline in one write and is flushed at once, so it shows without
    // delay even when the output is a pipe.
    std::fwrite(line.constData(), 1, size_t(line.size()), to);
    std::fflush(to);
}

QString ModuleLine(const TGwModuleConfig& m)
{
    // The sensors bring their own leading space and "commands off" its own comma, so neither
    // leaves a gap when it is absent.
    return QStringLiteral("  %1: %2%3, %4, every %5 ms%6")
        .arg(m.name, ModelCatalog::NameOf(m.model), m.sensors.isEmpty() ? QString() : QLatin1Char(' ') + m.sensors,
             m.Where())
        .arg(m.intervalMs)
        .arg(m.commands ? QString() : QStringLiteral(", commands off"));
}

} // namespace

int RunGatewayProgram(QCoreApplication& app, IGwModuleFactory& factory)
{
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Polls VekIO modules and publishes them to an MQTT broker; takes commands back through it."));
    p.addHelpOption();
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Print the version and exit."));
    const QCommandLineOption config(QStringLiteral("config"), QStringLiteral("The configuration file (JSON)."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption check(QStringLiteral("check"),
                                   QStringLiteral("Check the file, print what it sets up, and exit: nothing starts."));
    const QCommandLineOption metrics(QStringLiteral("metrics"),
                                     QStringLiteral("Serve Prometheus metrics on ADDR:PORT (over the file's)."),
                                     QStringLiteral("ADDR:PORT"));
    const QCommandLineOption ha(QStringLiteral("ha-discovery"),
                                QStringLiteral("Publish Home Assistant MQTT discovery messages."));
    const QCommandLineOption verbose(QStringList{QStringLiteral("v"), QStringLiteral("verbose")},
                                     QStringLiteral("Log every poll failure and MQTT detail."));
    p.addOptions({version, config, check, metrics, ha, verbose});
    // parse() only reports an error, where process() would end the program itself; that keeps the
    // message and the exit code here, but --help has to be handled by hand below.
    if (!p.parse(app.arguments())) {
        Print(stderr, QStringLiteral("vekio-gw: %1 (see --help)").arg(p.errorText()));
        return 2;
    }
    // showHelp() ends the process and does not return. Help and version come before the --config
    // test, so they work without a file.
    if (p.isSet(QStringLiteral("help")))
        p.showHelp(0);
    if (p.isSet(version)) {
        Print(stdout, QStringLiteral("vekio-gw %1").arg(QCoreApplication::applicationVersion()));
        return 0;
    }
    // A stray argument is refused too, so a file name given without --config ends here.
    if (!p.isSet(config) || !p.positionalArguments().isEmpty()) {
        Print(stderr, QStringLiteral("vekio-gw: give --config FILE (see --help)"));
        return 2;
    }
    const QString file = p.value(config);
    TGwConfigResult loaded = GwConfig::Load(file);
    for (const QString& w : loaded.warnings)
        Print(stderr, QStringLiteral("%1: warning: %2").arg(file, w));
    // A bad --metrics value joins the errors of the file, so one run shows them all.
    if (p.isSet(metrics) && !GwTopics::ParseListenAddress(p.value(metrics)))
        loaded.errors.append({0, 0, QStringLiteral("--metrics"), QStringLiteral("should be IPv4:PORT")});
    if (!loaded.errors.isEmpty()) {
        for (const TGwConfigError& e : loaded.errors)
            Print(stderr, e.Text(file));
        Print(stderr, QStringLiteral("%1: %2 error(s), nothing started").arg(file).arg(loaded.errors.size()));
        return 2;
    }
    // Relies on Load giving a configuration whenever it reports no error. The options change only
    // this copy, and --ha-discovery can switch discovery on but not off.
    TGwConfig c = *loaded.config;
    if (p.isSet(metrics))
        c.metrics = p.value(metrics);
    if (p.isSet(ha))
        c.haDiscovery = true;
    // Comes after all the error checks, including the one on --metrics, and before the gateway is
    // created.
    if (p.isSet(check)) {
        QStringList lines{QStringLiteral("%1: ok: gateway %2, %3 module(s), topics under %4, broker %5:%6%7")
                              .arg(file, c.gateway)
                              .arg(c.modules.size())
                              .arg(c.topicPrefix, c.mqtt.host)
                              .arg(c.mqtt.port)
                              .arg(c.mqtt.tls ? QStringLiteral(" (TLS)") : QString())};
        for (const TGwModuleConfig& m : c.modules)
            lines << ModuleLine(m);
        Print(stdout, lines.join(QLatin1Char('\n')));
        return 0;
    }

    const bool debug = p.isSet(verbose);
    // Debug lines are dropped unless --verbose is given; the other levels are printed in any case,
    // stamped in UTC.
    TGwLog log = [debug](TGwLogLevel level, const QString& text) {
        if (level == TGwLogLevel::Debug && !debug)
            return;
        Print(stderr, QStringLiteral("%1 %2 %3")
                          .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                               QLatin1String(LevelWord(level)), text));
    };
    TGwSignals signals;
    TGwGateway gateway(c, factory, log);
    // The gateway is the context object, so Qt drops this connection when it is destroyed and the
    // references held by the lambda are not used after that. SIGHUP stops the gateway like the
    // other two; it does not reload the file.
    QObject::connect(&signals, &TGwSignals::Stop, &gateway, [&](int number) {
        log(TGwLogLevel::Info, QStringLiteral("signal %1 (%2)")
                                   .arg(number)
                                   .arg(QLatin1String(number == SIGHUP   ? "SIGHUP"
                                                      : number == SIGINT ? "SIGINT"
                                                                         : "SIGTERM")));
        gateway.Stop();
    });
    // Stop() does not leave the event loop by itself; the program ends when the gateway reports
    // Stopped. Both connections are made before Start, so neither signal is missed while it runs.
    QObject::connect(&gateway, &TGwGateway::Stopped, &app, [&app] { app.exit(0); });
    QString error;
    if (!gateway.Start(error)) {
        log(TGwLogLevel::Error, error);
        return 3;
    }
    return app.exec();
}
