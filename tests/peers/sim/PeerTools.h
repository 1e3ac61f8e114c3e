#pragma once
// Running the third-party peers: mbpoll and a socat bridge that turns the
// simulator's TCP endpoint into a pseudo-terminal (libmodbus and mbpoll on Debian 12
// speak RTU only on serial lines, and their TCP modes use the MBAP header).
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>

struct TToolRun {
    int exitCode = -1;
    QString output;
};

inline TToolRun RunTool(const QString& program, const QStringList& args, int timeoutMs = 20000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    TToolRun r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.output = QString::fromLocal8Bit(p.readAll());
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

inline bool HaveTool(const QString& name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// socat pty,link=PATH <-> tcp:127.0.0.1:PORT for as long as the object lives.
class TSocatBridge {
public:
    TSocatBridge(const QString& linkPath, quint16 port) : FLink(linkPath)
    {
        FProcess.start("socat", {QStringLiteral("pty,link=%1,raw,echo=0").arg(linkPath),
                                 QStringLiteral("tcp:127.0.0.1:%1").arg(port)});
    }
    ~TSocatBridge()
    {
        FProcess.terminate();
        if (!FProcess.waitForFinished(5000)) {
            FProcess.kill();
            FProcess.waitForFinished();
        }
    }
    // Waits (bounded) until socat has made its link.
    bool Ready(int timeoutMs = 10000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!QFileInfo::exists(FLink)) {
            if (deadline.hasExpired() || FProcess.state() == QProcess::NotRunning)
                return false;
            FProcess.waitForFinished(20); // a short poll step; returns early when socat quits
        }
        return true;
    }

private:
    QString FLink;
    QProcess FProcess;
};
