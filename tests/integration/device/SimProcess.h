#pragma once
// Forwarder to the one simulator launcher, kept while older tests still use this name.
#include "SimLauncher.h"

class TSimProcess : public TSimLauncher {
public:
    bool Start(const QStringList& args, bool pty = true)
    {
        return TSimLauncher::Start(args, pty ? TTransports::PtyAndTcp : TTransports::TcpOnly);
    }
    static quint16 FreePort() { return UnusedPort(); }
};
