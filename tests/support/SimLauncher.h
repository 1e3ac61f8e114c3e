#pragma once
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The one way tests and benchmarks run vekio-sim. Each run gets a directory of its
// own (the line's link, the state file) and a TCP port the simulator picks itself,
// so tests never share a line or race for a port. Start() waits for the "ready"
// line with a bound; the simulator ends with its test: SIGTERM from Stop() or the
// destructor, and SIGKILL from the kernel when the test process dies in any way
// (crash, abort, SIGKILL). The kernel ties that to the thread that started the
// simulator, so start it from the thread that lives as long as the test.
class TSimLauncher {
public:
    // What the launcher adds to the test's arguments: a pty line with a link of its
    // own plus RTU over TCP; TCP only (--no-pty); or nothing, when the arguments name
    // the transports themselves (tests of the program's own options).
    enum class TTransports { PtyAndTcp, TcpOnly, AsGiven };

    static constexpr int ReadyTimeoutMs = 15000;

    // `program`: the vekio-sim to run; empty for the one this build made.
    explicit TSimLauncher(const QString& program = QString());
    ~TSimLauncher();
    TSimLauncher(const TSimLauncher&) = delete;
    TSimLauncher& operator=(const TSimLauncher&) = delete;

    // Runs it inside network namespace `ns` (ip netns exec; the pid stays the
    // simulator's), with its own TCP transport on `tcpHost` instead of loopback.
    void SetNetNs(const QString& ns, const QString& tcpHost = QStringLiteral("127.0.0.1"))
    {
        FNetNs = ns;
        FTcpHost = tcpHost;
    }

    // Starts it and waits up to `readyMs` for "ready"; false, with the reason and the
    // output in Error(), when it exits, stays silent or cannot start (it is then ended).
    bool Start(const QStringList& args, TTransports transports = TTransports::PtyAndTcp, int readyMs = ReadyTimeoutMs);
    // SIGTERM (the simulator saves its state file then) and waits; the exit code, or
    // -1 when it crashed or hung (then it is killed) or was not running.
    int Terminate(int timeoutMs = 10000);
    // Terminate() when it runs; nothing otherwise.
    void Stop();
    bool IsRunning() const { return FProc.state() != QProcess::NotRunning; }
    qint64 Pid() const { return FProc.processId(); }
    QProcess& Process() { return FProc; }

    // From its banner: the line to open (the link when it made one, else the pty;
    // on a bus, endpoint 1's), the pty itself and the TCP port (0 without TCP).
    QString Link() const { return FLink.isEmpty() ? FPtyPath : FLink; }
    QString PtyPath() const { return FPtyPath; }
    quint16 Port() const { return FPort; }

    QString Error() const { return FError; }
    // Everything it printed so far (stdout and stderr), as read by the last call.
    QString Output() const { return FOutput; }
    // Its output as lines, after reading what came since (waiting up to `waitMs` for
    // more while it runs).
    QStringList Lines(int waitMs = 0);

    // The state file the launcher gave it (not with TTransports::AsGiven), and the
    // setting registers of module `address` of `model` in it (after Terminate()).
    QString StatePath() const;
    QMap<quint16, quint16> Settings(int model, int address) const;

    // A loopback port nothing listens on at the moment of the call.
    static quint16 UnusedPort();

private:
    void ReadOutput();
    void ParseBanner();

    QString FProgram;
    QTemporaryDir FDir;
    QProcess FProc;
    QString FOutput;
    QString FError;
    QString FLink;
    QString FPtyPath;
    quint16 FPort = 0;
    bool FOwnState = false;
    QString FNetNs;
    QString FTcpHost = QStringLiteral("127.0.0.1");
};
