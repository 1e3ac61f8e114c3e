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

// `env`: the program's environment (by default this process's).
inline CliRun Cli(const QStringList& args, int ms = 60000,
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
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
