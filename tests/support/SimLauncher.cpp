/*
 * Runs the simulator as a child process and learns from its output where it can be reached. Start
 * builds the arguments, waits for the line "ready" and then has ParseBanner pick out the serial
 * path, the link and the port. All output since Start gathers in FOutput, which Lines splits and
 * error messages quote. Settings reads the state file that the simulator was told to use in the
 * launcher's own directory.
 */
#include "SimLauncher.h"

#include "TestPaths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>

#include <csignal>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <unistd.h>

TSimLauncher::TSimLauncher(const QString& program) : FProgram(program) {}

TSimLauncher::~TSimLauncher()
{
    Stop();
}

bool TSimLauncher::Start(const QStringList& args, TTransports transports, int readyMs)
{
    // Results of an earlier run are dropped first; an old "ready" line would otherwise end the
    // wait below at once.
    FOutput.clear();
    FError.clear();
    FLink.clear();
    FPtyPath.clear();
    FPort = 0;
    // With AsGiven the caller's arguments go through unchanged, and StatePath() and Settings()
    // return nothing.
    FOwnState = transports != TTransports::AsGiven;
    QStringList all = args;
    if (transports == TTransports::PtyAndTcp)
        all << QStringLiteral("--link") << FDir.filePath(QStringLiteral("tty"));
    if (transports == TTransports::TcpOnly)
        all << QStringLiteral("--no-pty");
    // Port 0: the simulator takes a free port and names it in its banner.
    if (FOwnState)
        all << QStringLiteral("--tcp") << FTcpHost + QStringLiteral(":0") << QStringLiteral("--state") << StatePath();

    FProc.setProcessChannelMode(QProcess::MergedChannels);
    // The kernel kills the simulator when this thread ends, however it ends. A parent
    // that died before the prctl took effect has already been replaced: exit then.
    // Descriptors the test holds (gtest's and ctest's pipes) are not passed on: a
    // simulator holding them would keep its test's reader waiting.
    const pid_t parent = getpid();
    // The modifier runs in the child between fork and exec, where only plain system calls are
    // allowed. The death signal set here stays in force across the exec.
    FProc.setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        // Marks the descriptors from 3 up to be closed at exec instead of closing them now, so
        // QProcess can still use its own until then. Standard input, output and error are left
        // alone.
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    });
    const QString program = FProgram.isEmpty() ? ProgramPath(QStringLiteral("vekio-sim")) : FProgram;
    if (FNetNs.isEmpty())
        FProc.start(program, all);
    else // ip netns exec execs the program itself: same pid, same death signal
        FProc.start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"), FNetNs, program} + all);
    // One deadline covers both the start and the wait for "ready". The lower bound of 1 ms below
    // keeps the timeouts positive, as QProcess takes -1 for no limit.
    const QDeadlineTimer deadline(readyMs);
    if (!FProc.waitForStarted(int(qMax<qint64>(1, deadline.remainingTime())))) {
        FError = QStringLiteral("vekio-sim did not start: ") + FProc.errorString();
        return false;
    }
    // Only a whole line equal to "ready" counts. If a read ends in the middle of the word, the
    // rest is appended to FOutput and the next round finds it.
    while (!Lines().contains(QStringLiteral("ready"))) {
        if (deadline.hasExpired() || FProc.state() != QProcess::Running) {
            // Noted before Stop(), after which a simulator that was too slow could not be told
            // from one that ended by itself. Stop() also collects the last output for the message.
            const bool ran = FProc.state() == QProcess::Running;
            Stop();
            FError = QStringLiteral("vekio-sim not ready%1; its output:\n%2")
                         .arg(ran ? QStringLiteral(" within %1 ms").arg(readyMs) : QStringLiteral(" (it ended)"))
                         .arg(FOutput);
            return false;
        }
        FProc.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    ParseBanner();
    return true;
}

// Returns the exit code, or -1 if nothing was running, the process crashed or it had to be killed
// after the timeout. Output written while it was ending is still collected.
int TSimLauncher::Terminate(int timeoutMs)
{
    if (FProc.state() == QProcess::NotRunning)
        return -1;
    FProc.terminate();
    if (!FProc.waitForFinished(timeoutMs)) {
        FProc.kill();
        FProc.waitForFinished(5000);
        ReadOutput();
        return -1;
    }
    ReadOutput();
    return FProc.exitStatus() == QProcess::NormalExit ? FProc.exitCode() : -1;
}

void TSimLauncher::Stop()
{
    if (FProc.state() != QProcess::NotRunning)
        Terminate();
}

QStringList TSimLauncher::Lines(int waitMs)
{
    // Waits for new output at most once. The result holds every line since Start, not just the new
    // ones.
    if (waitMs > 0 && FProc.state() == QProcess::Running)
        FProc.waitForReadyRead(waitMs);
    ReadOutput();
    return FOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TSimLauncher::ReadOutput()
{
    FOutput += QString::fromLocal8Bit(FProc.readAll());
}

void TSimLauncher::ParseBanner()
{
    static const QRegularExpression serial(QStringLiteral("^serial (\\S+)(?: \\(link (\\S+)\\))?"));
    static const QRegularExpression tcp(QStringLiteral("^tcp \\S+:(\\d+),"));
    for (const QString& line : FOutput.split(QLatin1Char('\n'))) {
        // On a bus (--bus-endpoints) the first endpoint is the line to open.
        if (const auto m = serial.match(line); m.hasMatch() && FPtyPath.isEmpty()) {
            FPtyPath = m.captured(1);
            FLink = m.captured(2);
        }
        if (const auto m = tcp.match(line); m.hasMatch())
            FPort = quint16(m.captured(1).toUInt());
    }
}

QString TSimLauncher::StatePath() const
{
    return FOwnState ? FDir.filePath(QStringLiteral("state.json")) : QString();
}

QMap<quint16, quint16> TSimLauncher::Settings(int model, int address) const
{
    QMap<quint16, quint16> out;
    QFile f(StatePath());
    if (StatePath().isEmpty() || !f.open(QIODevice::ReadOnly))
        return out;
    // Walks down models, model number, address and settings. A missing step or unreadable JSON
    // gives an empty object, so the result is then an empty map. The keys are decimal strings:
    // "40": 7 becomes 40 mapped to 7.
    const QJsonObject settings = QJsonDocument::fromJson(f.readAll())
                                     .object()
                                     .value(QStringLiteral("models"))
                                     .toObject()
                                     .value(QString::number(model))
                                     .toObject()
                                     .value(QString::number(address))
                                     .toObject()
                                     .value(QStringLiteral("settings"))
                                     .toObject();
    for (auto it = settings.begin(); it != settings.end(); ++it)
        out.insert(quint16(it.key().toInt()), quint16(it.value().toInt()));
    return out;
}

quint16 TSimLauncher::UnusedPort()
{
    // The probe stops listening when it goes out of scope, so the port was free a moment ago but
    // is not reserved.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
