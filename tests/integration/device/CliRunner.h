#pragma once
// Runs vekio-cli to its end while this test's event loop keeps running (peers may
// live in the test process), with a bound; a program that overruns it is killed.
#include "TestPaths.h"

#include <QProcess>
#include <QTest>

struct CliRun {
    int status = -1; // -1: did not end in time
    QByteArray out;
    QString err;
};

// The program runs without the locale variables of the test's environment, so that it
// prints in English whatever the machine's locale; `env` sets variables of its own
// ("LANG=zh_CN.UTF-8").
inline CliRun Cli(const QStringList& args, int ms = 60000, const QStringList& env = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const char* locale : {"LC_ALL", "LC_MESSAGES", "LANG"})
        e.remove(QLatin1String(locale));
    for (const QString& v : env)
        e.insert(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(e);
    p.start(ProgramPath(QStringLiteral("vekio-cli")), args);
    CliRun r;
    if (!QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, ms)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.status = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
