#pragma once
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A vekio-sim run for a test: started on a temporary pty link and a free loopback
// port, waited for (with a deadline) until it says "ready", stopped (SIGTERM, so it
// saves its state file) when the test is done.
class TSimProcess {
public:
    TSimProcess();
    ~TSimProcess();

    // Starts vekio-sim with `args` plus --link, --tcp and --state of its own; false
    // (with the reason in Error()) when it does not come up within the deadline.
    bool Start(const QStringList& args, bool pty = true);
    // Stops it and waits for it to end; the state file is written then.
    void Stop();

    QString Link() const { return FDir.path() + QStringLiteral("/tty"); }
    quint16 Port() const { return FPort; }
    QString Error() const { return FError; }
    QString Output() const { return FOutput; }

    // The setting registers of module `address` of `model` from the state file (after Stop()).
    QMap<quint16, quint16> Settings(int model, int address) const;

    static quint16 FreePort();

private:
    QTemporaryDir FDir;
    QProcess FProc;
    quint16 FPort = 0;
    QString FError;
    QString FOutput;
};
