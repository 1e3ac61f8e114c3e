// vekio-cli: the device core of VekIO on the command line, for technicians and
// scripts (see docs/vekio-cli.md).
#include "CliDiscovery.h"
#include "CliExit.h"
#include "CliFwNet.h"
#include "CliFwSerial.h"
#include "CliLanguage.h"
#include "CliOptions.h"
#include "CliSession.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vekio-cli"));
    QStringList arguments = QCoreApplication::arguments();
    QString error;
    // Every command prints in one language, chosen before any of them runs.
    std::optional<TCliLanguage> chosen;
    // A bad language option ends the run here, before any command is chosen.
    if (!TakeCliLanguageOption(arguments, chosen, error)) {
        fprintf(stderr, "vekio-cli: %s\n", error.toUtf8().constData());
        return ExitUsage;
    }
    const TCliLanguage language = chosen ? *chosen : CliLanguageOfEnvironment();
    UseCliLanguage(language);

    // The serial, fw-net and discovery commands are picked out before ParseCliOptions, and each
    // returns its own exit code, so the general parser sees only what is left.
    if (IsFwSerialCommand(arguments))
        return RunFwSerial(arguments);
    // value(1) gives an empty string when no argument follows the program name, so a bare call
    // falls through instead of indexing past the end.
    if (arguments.value(1) == QLatin1String("fw-net"))
        return RunFwNet(arguments);
    if (IsDiscoveryCommandLine(arguments)) {
        const auto discovery = ParseCliDiscoveryOptions(arguments, error);
        if (!discovery) {
            fprintf(stderr, "vekio-cli: %s\n", error.toUtf8().constData());
            return ExitUsage;
        }
        return RunCliDiscovery(*discovery);
    }
    bool help = false;
    auto options = ParseCliOptions(arguments, error, help);
    // Help is tested before the missing options, so asking for it prints to stdout and ends with
    // ExitOk even when parsing gave no options.
    if (help) {
        fputs((CliUsage() + QLatin1Char('\n') + CliDiscoveryUsage() + QLatin1Char('\n') + FwNetUsage())
                  .toUtf8()
                  .constData(),
              stdout);
        return ExitOk;
    }
    if (!options) {
        fprintf(stderr, "vekio-cli: %s\n", error.toUtf8().constData());
        return ExitUsage;
    }
    // Set before the session is built from the options, so that it gets the same language as the
    // messages.
    options->locale = CliLocaleId(language);
    TCliSession session(*options);
    return session.Run();
}
