#pragma once
// Forwarder to the one simulator launcher, kept while older tests still use this name:
// the arguments are passed as given.
#include "SimLauncher.h"
#include "TestPaths.h"

class TSimProcess : public TSimLauncher {
public:
    explicit TSimProcess(const QStringList& args) : FArgs(args) {}

    bool Start(QString* why, int timeoutMs = ReadyTimeoutMs)
    {
        const bool ok = TSimLauncher::Start(FArgs, TTransports::AsGiven, timeoutMs);
        if (!ok && why)
            *why = Error();
        ptyPath = PtyPath();
        tcpPort = Port();
        return ok;
    }
    QStringList Output(int waitMs = 0) { return Lines(waitMs); }

    QString ptyPath;
    quint16 tcpPort = 0;

private:
    QStringList FArgs;
};
