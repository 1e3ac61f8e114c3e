#pragma once
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A mosquitto of the test's own: started in the foreground on a loopback port nothing
// else uses, with a configuration written for it (never the system's service), and
// ended by its pid. With TLS it gets a CA, a server certificate for 127.0.0.1 and a
// second CA that signed nothing of the broker's, all made by openssl for this run.
struct TMosquittoOptions {
    bool tls = false;
    QString user; // with a password: anonymous clients are refused
    QString password;
};

class TMosquittoBroker {
public:
    using TOptions = TMosquittoOptions;

    static constexpr int ReadyTimeoutMs = 15000;

    TMosquittoBroker();
    ~TMosquittoBroker();
    TMosquittoBroker(const TMosquittoBroker&) = delete;
    TMosquittoBroker& operator=(const TMosquittoBroker&) = delete;

    // False, with Error(), when it does not come up (a taken port is tried again with
    // another, a few times).
    bool Start(const TOptions& options = TOptions());
    // After Kill() or Stop(): the same port and configuration again.
    bool Restart();
    void Kill();
    void Stop();
    bool IsRunning() const { return FProc.state() != QProcess::NotRunning; }
    qint64 Pid() const { return FProc.processId(); }

    quint16 Port() const { return FPort; }
    QString CaFile() const { return FDir.filePath(QStringLiteral("ca.crt")); }
    QString OtherCaFile() const { return FDir.filePath(QStringLiteral("other-ca.crt")); }
    QString Dir() const { return FDir.path(); }
    QString Error() const { return FError; }
    // What it logged (connections, refusals).
    QString Output();

private:
    bool MakeCertificates();
    bool Launch();

    QTemporaryDir FDir;
    QProcess FProc;
    TOptions FOptions;
    quint16 FPort = 0;
    QString FError;
    QString FOutput;
};
