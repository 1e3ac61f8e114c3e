#pragma once
// Runs the vekio-sim program for a test: starts it, waits (with a deadline) for its
// "ready" line, reads the pseudo-terminal path and TCP port from its banner, and
// stops it with SIGTERM at the end.
#include "TestPaths.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <csignal>

class TSimProcess {
public:
    explicit TSimProcess(const QStringList& args) : FArgs(args) {}
    ~TSimProcess()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }

    // Starts the program and waits for its banner; false (with the output in `why`)
    // when it exits or stays silent instead.
    bool Start(QString* why, int timeoutMs = 15000)
    {
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.start(ProgramPath("vekio-sim"), FArgs);
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            ReadOutput();
            if (FLines.contains("ready"))
                break;
            if (FProcess.state() == QProcess::NotRunning)
                break;
            FProcess.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        }
        ReadOutput();
        if (!FLines.contains("ready")) {
            if (why)
                *why = QStringLiteral("no banner; output:\n") + FLines.join('\n');
            return false;
        }
        static const QRegularExpression pty(QStringLiteral("^serial (\\S+)"));
        static const QRegularExpression tcp(QStringLiteral("^tcp \\S+:(\\d+),"));
        for (const QString& line : FLines) {
            if (const auto m = pty.match(line); m.hasMatch())
                ptyPath = m.captured(1);
            if (const auto m = tcp.match(line); m.hasMatch())
                tcpPort = quint16(m.captured(1).toUInt());
        }
        return true;
    }

    // Sends SIGTERM and waits for the exit; the exit code, or -1 when it hangs.
    int Terminate(int timeoutMs = 10000)
    {
        ::kill(pid_t(FProcess.processId()), SIGTERM);
        if (!FProcess.waitForFinished(timeoutMs))
            return -1;
        ReadOutput();
        return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1;
    }

    // Reads what the program printed so far (waiting up to `waitMs` for more).
    const QStringList& Output(int waitMs = 0)
    {
        if (waitMs > 0 && FProcess.state() != QProcess::NotRunning)
            FProcess.waitForReadyRead(waitMs);
        ReadOutput();
        return FLines;
    }

    QProcess& Process() { return FProcess; }

    QString ptyPath;
    quint16 tcpPort = 0;

private:
    void ReadOutput()
    {
        FPartial += QString::fromLocal8Bit(FProcess.readAll());
        qsizetype nl;
        while ((nl = FPartial.indexOf('\n')) >= 0) {
            FLines.append(FPartial.left(nl));
            FPartial.remove(0, nl + 1);
        }
    }

    QStringList FArgs;
    QProcess FProcess;
    QStringList FLines;
    QString FPartial;
};
