/*
 * Runs a real mosquitto out of a temporary directory. Start makes the certificates and password
 * file the options ask for, picks a port and calls Launch, which writes the configuration, starts
 * the process and reads its log until it reports that it is running. The options, the port and the
 * files outlast Kill and Stop, which is how Restart brings the same broker back. The collected log
 * decides both readiness and whether another port is tried.
 */
#include "MosquittoBroker.h"

#include "GwChild.h"
#include "SimLauncher.h"

#include <QDeadlineTimer>
#include <QFile>
#include <pwd.h>
#include <unistd.h>

namespace {

// Runs one tool to its end. A failed start, a crash, more than 60 s or a non-zero exit code all
// give false, with the tool's merged output in `error`.
bool Run(const QString& program, const QStringList& args, const QString& dir, QString& error)
{
    QProcess p;
    TieToTest(p);
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = QStringLiteral("%1 %2 failed: %3").arg(program, args.join(' '), QString::fromLocal8Bit(p.readAll()));
        // After a timeout the tool is still running and has to end before `p` is destroyed.
        p.kill();
        p.waitForFinished(5000);
        return false;
    }
    return true;
}

} // namespace

TMosquittoBroker::TMosquittoBroker() = default;

TMosquittoBroker::~TMosquittoBroker()
{
    Stop();
}

QString TMosquittoBroker::Output()
{
    // Takes what QProcess has buffered, without waiting for more; FOutput keeps the whole log
    // since the last Launch.
    FOutput += QString::fromLocal8Bit(FProc.readAll());
    return FOutput;
}

bool TMosquittoBroker::MakeCertificates()
{
    const QString dir = FDir.path();
    // -nodes leaves the keys without a passphrase, so neither openssl nor the broker stops to ask
    // for one.
    const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    // Clients that check the host name need the address they connect to among the certificate's
    // alternative names.
    QFile ext(FDir.filePath("server.ext"));
    if (!ext.open(QIODevice::WriteOnly) || ext.write("subjectAltName=IP:127.0.0.1\n") < 0)
        return false;
    ext.close();
    // The order matters: the last command signs server.csr with the ca.key that the first one
    // made. The chain stops at the first failure, whose output stays in FError. Relative file
    // names work because Run starts each tool in FDir.
    return Run("openssl",
               QStringList{"req", "-x509"} + ec +
                   QStringList{"-keyout", "ca.key", "-out", "ca.crt", "-days", "2", "-subj", "/CN=vekio test CA"},
               dir, FError) &&
           Run("openssl",
               QStringList{"req", "-x509"} + ec +
                   QStringList{"-keyout", "other-ca.key", "-out", "other-ca.crt", "-days", "2", "-subj",
                               "/CN=vekio other CA"},
               dir, FError) &&
           Run("openssl",
               QStringList{"req"} + ec +
                   QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"},
               dir, FError) &&
           Run("openssl",
               {"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                "server.crt", "-days", "2", "-extfile", "server.ext"},
               dir, FError);
}

bool TMosquittoBroker::Start(const TOptions& options)
{
    FOptions = options;
    if (!FDir.isValid()) {
        FError = QStringLiteral("no temporary directory");
        return false;
    }
    if (options.tls && !MakeCertificates())
        return false;
    // -c creates the file anew and -b takes the password from the arguments, so nothing is
    // prompted for.
    if (!options.user.isEmpty() &&
        !Run("mosquitto_passwd", {"-c", "-b", FDir.filePath("passwords"), options.user, options.password}, FDir.path(),
             FError))
        return false;
    // A port free a moment ago may be taken when mosquitto binds it: try another.
    for (int attempt = 0; attempt < 5; ++attempt) {
        FPort = TSimLauncher::UnusedPort();
        if (Launch())
            return true;
        // The failed run's log is still in FOutput, as only the next Launch clears it. Any other
        // failure would just repeat on a new port.
        if (!FOutput.contains(QLatin1String("Address already in use")))
            return false;
    }
    return false;
}

bool TMosquittoBroker::Restart()
{
    // Does nothing after Kill(), so both ways of ending the broker lead here. The port is tried
    // once, since clients already know it.
    Stop();
    return Launch();
}

bool TMosquittoBroker::Launch()
{
    // When the test runs as root, mosquitto would switch to its own user and lose
    // the files of this directory: it stays the test's user.
    const passwd* me = getpwuid(geteuid());
    QString conf =
        QStringLiteral("listener %1 127.0.0.1\n"
                       "persistence false\n"
                       "log_dest stderr\n"
                       "log_type error\nlog_type warning\nlog_type notice\nlog_type information\nlog_type subscribe\n"
                       "connection_messages true\n")
            .arg(FPort);
    if (me && me->pw_name)
        conf += QStringLiteral("user %1\n").arg(QString::fromLocal8Bit(me->pw_name));
    if (FOptions.user.isEmpty())
        conf += QStringLiteral("allow_anonymous true\n");
    else
        conf += QStringLiteral("allow_anonymous false\npassword_file %1\n").arg(FDir.filePath("passwords"));
    if (FOptions.tls)
        conf += QStringLiteral("cafile %1\ncertfile %2\nkeyfile %3\n")
                    .arg(CaFile(), FDir.filePath("server.crt"), FDir.filePath("server.key"));
    QFile f(FDir.filePath("mosquitto.conf"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(conf.toUtf8()) < 0) {
        FError = QStringLiteral("cannot write the configuration");
        return false;
    }
    f.close();

    // A " running" left from an earlier run would end the wait below before the new process is
    // ready.
    FOutput.clear();
    TieToTest(FProc);
    FProc.setProcessChannelMode(QProcess::MergedChannels);
    FProc.start("mosquitto", {"-c", f.fileName()});
    // Set before waitForStarted, so the time spent on starting counts towards the readiness limit.
    const QDeadlineTimer deadline(ReadyTimeoutMs);
    if (!FProc.waitForStarted(ReadyTimeoutMs)) {
        FError = QStringLiteral("mosquitto did not start: ") + FProc.errorString();
        return false;
    }
    while (!Output().contains(QLatin1String(" running"))) {
        // A broker that has exited will never get ready, so the loop does not sit out the rest of
        // the limit.
        if (deadline.hasExpired() || FProc.state() != QProcess::Running) {
            FError = QStringLiteral("mosquitto on port %1 not ready; its output:\n%2").arg(FPort).arg(FOutput);
            Kill();
            return false;
        }
        // Returns early when output arrives; the loop then looks at the whole log again.
        FProc.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

void TMosquittoBroker::Kill()
{
    if (FProc.state() == QProcess::NotRunning)
        return;
    FProc.kill();
    FProc.waitForFinished(10000);
    // Picks up the last lines the broker wrote before it ended.
    Output();
}

void TMosquittoBroker::Stop()
{
    if (FProc.state() == QProcess::NotRunning)
        return;
    FProc.terminate();
    // A broker that ignores SIGTERM for 10 s is killed.
    if (!FProc.waitForFinished(10000))
        Kill();
    Output();
}
