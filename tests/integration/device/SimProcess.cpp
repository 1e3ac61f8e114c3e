/*
 * Runs the vekio-sim program as a child process for tests. Start picks a port, launches the
 * program and blocks until it prints its ready line; Stop ends it. Settings reads registers from
 * the state file on disk, not from the process.
 */
#include "SimProcess.h"

#include "TestPaths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>

TSimProcess::TSimProcess() = default;

TSimProcess::~TSimProcess()
{
    Stop();
}

quint16 TSimProcess::FreePort()
{
    // Port 0 lets the system choose; the probe stops listening on return, which frees the number
    // for the simulator.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool TSimProcess::Start(const QStringList& args, bool pty)
{
    FPort = FreePort();
    QStringList all = args;
    if (pty)
        all << QStringLiteral("--link") << Link();
    else
        all << QStringLiteral("--no-pty");
    all << QStringLiteral("--tcp") << QStringLiteral("127.0.0.1:%1").arg(FPort) << QStringLiteral("--state")
        << FDir.path() + QStringLiteral("/state.json");
    FProc.setProcessChannelMode(QProcess::MergedChannels);
    FProc.start(ProgramPath(QStringLiteral("vekio-sim")), all);
    if (!FProc.waitForStarted(10000)) {
        FError = QStringLiteral("vekio-sim did not start: ") + FProc.errorString();
        return false;
    }
    // One limit of 15 s for the whole start, not for each read.
    const QDeadlineTimer deadline(15000);
    // Searches all the output so far, since the ready line may arrive split over two reads.
    while (!FOutput.contains(QStringLiteral("ready\n"))) {
        if (deadline.hasExpired() || FProc.state() != QProcess::Running) {
            // Collects the last output so that the error text shows why the program ended.
            FOutput += QString::fromUtf8(FProc.readAll());
            FError = QStringLiteral("vekio-sim not ready: ") + FOutput;
            return false;
        }
        FProc.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        FOutput += QString::fromUtf8(FProc.readAll());
    }
    return true;
}

void TSimProcess::Stop()
{
    if (FProc.state() == QProcess::NotRunning)
        return;
    FProc.terminate();
    // Up to 10 s to exit on request, then a forced kill.
    if (!FProc.waitForFinished(10000)) {
        FProc.kill();
        FProc.waitForFinished(5000);
    }
    FOutput += QString::fromUtf8(FProc.readAll());
}

QMap<quint16, quint16> TSimProcess::Settings(int model, int address) const
{
    QFile f(FDir.path() + QStringLiteral("/state.json"));
    QMap<quint16, quint16> out;
    // An unreadable file gives an empty map, and so does an unknown model or address, because
    // missing keys read as empty objects.
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    const QJsonObject settings = root.value("models")
                                     .toObject()
                                     .value(QString::number(model))
                                     .toObject()
                                     .value(QString::number(address))
                                     .toObject()
                                     .value("settings")
                                     .toObject();
    for (auto it = settings.begin(); it != settings.end(); ++it)
        out.insert(quint16(it.key().toInt()), quint16(it.value().toInt()));
    return out;
}
