/*
 * Runs one serial firmware upload from start to exit status. The arguments are parsed and
 * range-checked, the image is loaded and the port opened, and then a local event loop runs until
 * the upload reports its end or the wait for the transfer runs out. Signals of the upload object
 * carry the outcome: their lambdas share the exit code, the clocks and the progress display, and
 * quit the loop. Messages and progress go to stderr.
 */
#include "CliFwSerial.h"
#include "CliOutput.h"

#include "CliSession.h"
#include "app/ResourceStrings.h"
#include "firmware/FwSerialUpload.h"
#include "link/ProcessValues.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int DefaultTimeoutS = 60;

struct TFwCliOptions {
    QString port;
    QString image;
    // Bounds only the wait until the transfer begins, not the upload as a whole.
    int timeoutS = DefaultTimeoutS;
    quint32 baud = TFwSerialUpload::UpgradeBaud;
};

// Expects the program name at index 0, which QCommandLineParser skips. On false, `error` holds the
// reason and `o` may be partly filled.
bool Parse(const QStringList& arguments, TFwCliOptions& o, QString& error)
{
    QCommandLineParser p;
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption serial("serial", "", "PORT"), timeout("timeout", "", "S"), baud("baud", "", "N");
    p.addOptions({serial, timeout, baud});
    if (!p.parse(arguments)) {
        error = p.errorText();
        return false;
    }
    // Options may stand before or after the command, so it is looked up among the positionals:
    // exactly the command word and the image path.
    const QStringList pos = p.positionalArguments();
    if (pos.size() != 2 || pos[0] != QLatin1String("fw-serial")) {
        error = QStringLiteral("usage: vekio-cli --serial PORT fw-serial IMAGE [--timeout S] [--baud N]");
        return false;
    }
    o.image = pos[1];
    o.port = p.value(serial);
    if (o.port.isEmpty()) {
        error = QStringLiteral("fw-serial needs --serial PORT");
        return false;
    }
    bool ok = true;
    if (p.isSet(timeout)) {
        o.timeoutS = p.value(timeout).toInt(&ok);
        // At most 3600 s gives 3600000 ms for the timer, which fits an int.
        if (!ok || o.timeoutS < 1 || o.timeoutS > 3600) {
            error = QStringLiteral("--timeout is 1..3600 seconds");
            return false;
        }
    }
    if (p.isSet(baud)) {
        o.baud = p.value(baud).toUInt(&ok);
        if (!ok || o.baud < 300 || o.baud > 4000000) {
            error = QStringLiteral("--baud is 300..4000000");
            return false;
        }
    }
    return true;
}

// The progress on stderr: one updating line on a terminal, else a line per step of
// ten percent.
class TProgressLine {
public:
    TProgressLine() : FTerminal(isatty(STDERR_FILENO)) {}
    void Start() { FClock.start(); }
    // The rate counts 128 data bytes per block: 80 blocks after 2 s give 80 * 128 / 2 = 5120 bytes
    // per second. At 0 ms elapsed it is 0, which avoids a division by zero.
    void Show(int percent, int done, int blocks)
    {
        if (!FClock.isValid())
            return; // not transferring yet
        const double s = FClock.isValid() ? FClock.elapsed() / 1000.0 : 0;
        const qint64 rate = s > 0 ? qint64(done * 128 / s) : 0;
        const QString text = OwnResStr(TOwnRes::resCliFwSerialProgress).arg(percent, 3).arg(done).arg(blocks).arg(rate);
        if (FTerminal) {
            // Redraws at most every 100 ms, except for the last block, so that the line ends on
            // the full count.
            if (FLastShown.isValid() && FLastShown.elapsed() < 100 && done != blocks)
                return;
            FLastShown.start();
            // The carriage return goes back to the line start and the escape sequence clears the
            // rest, so a shorter text leaves nothing of a longer one. No newline is written; FOpen
            // tells End() that one is due.
            std::fprintf(stderr, "\r%s\x1b[K", text.toUtf8().constData());
            FOpen = true;
        } else if (percent / 10 != FLastTenth || done == blocks) {
            FLastTenth = percent / 10;
            PrintLine(stderr, text);
        }
    }
    void End()
    {
        if (FOpen)
            std::fputc('\n', stderr);
        FOpen = false;
    }

private:
    bool FTerminal;
    bool FOpen = false;
    // Starts at -1 so that tenth 0 is printed too; 10 to 19 percent share tenth 1 and give one
    // line.
    int FLastTenth = -1;
    QElapsedTimer FClock;
    QElapsedTimer FLastShown;
};

} // namespace

bool IsFwSerialCommand(const QStringList& arguments)
{
    return arguments.mid(1).contains(QStringLiteral("fw-serial"));
}

int RunFwSerial(const QStringList& arguments)
{
    TFwCliOptions o;
    QString error;
    if (!Parse(arguments, o, error)) {
        PrintLine(stderr, QStringLiteral("vekio-cli: %1").arg(error));
        return TCliSession::ExitUsage;
    }
    TFwSerialUpload upload;
    // Connected before LoadImage, so that lines logged while loading reach stderr.
    QObject::connect(&upload, &TFwSerialUpload::LogLine, [](const QString& line) { PrintLine(stderr, line); });
    if (!upload.LoadImage(o.image))
        return TCliSession::ExitUsage;
    PrintLine(stderr,
              OwnResStr(TOwnRes::resCliFwSerialImage).arg(o.image).arg(upload.ImageBytes()).arg(upload.BlockCount()));

    // Failure is the default: Done(true) and the deadline replace it, Done(false) leaves it.
    int exitCode = TCliSession::ExitFailed;
    QEventLoop loop;
    TProgressLine progress;
    QElapsedTimer clock;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setInterval(o.timeoutS * 1000);
    QObject::connect(&upload, &TFwSerialUpload::WakeSent,
                     [&] { PrintLine(stderr, OwnResStr(TOwnRes::resCliFwSerialWaiting).arg(o.port)); });
    QObject::connect(&upload, &TFwSerialUpload::TransferStarted, [&] {
        // The boot loader has answered, so a long transfer must not run into the deadline.
        deadline.stop();
        clock.start();
        progress.Start();
        PrintLine(stderr, OwnResStr(TOwnRes::resCliFwSerialUploading));
    });
    QObject::connect(&upload, &TFwSerialUpload::ProgressChanged,
                     [&](int percent, int done, int blocks) { progress.Show(percent, done, blocks); });
    QObject::connect(&upload, &TFwSerialUpload::Done, [&](bool ok) {
        // Ends the open progress line first, or the result would be printed onto it.
        progress.End();
        if (ok) {
            const double s = clock.elapsed() / 1000.0;
            PrintLine(stderr, OwnResStr(TOwnRes::resCliFwSerialSuccess)
                                  .arg(upload.ImageBytes())
                                  .arg(s, 0, 'f', 2)
                                  .arg(s > 0 ? qint64(upload.ImageBytes() / s) : 0));
            exitCode = TCliSession::ExitOk;
        } else {
            PrintLine(stderr, QStringLiteral("vekio-cli: %1").arg(OwnResStr(TOwnRes::resCliFwSerialFailed)));
        }
        loop.quit();
    });
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        PrintLine(
            stderr,
            G().GSerialMode == smFwWaitMenu
                ? QStringLiteral("vekio-cli: %1").arg(OwnResStr(TOwnRes::resCliFwSerialNoMenu).arg(o.timeoutS))
                : QStringLiteral("vekio-cli: %1").arg(OwnResStr(TOwnRes::resCliFwSerialNoRequest).arg(o.timeoutS)));
        exitCode = TCliSession::ExitConnection;
        loop.quit();
    });
    if (!upload.Start(o.port, o.baud)) {
        if (upload.Status() != sCommErr)
            return TCliSession::ExitUsage; // no image to send (the reason is printed)
        PrintLine(stderr,
                  QStringLiteral("vekio-cli: %1").arg(OwnResStr(TOwnRes::resCliFwSerialCannotOpen).arg(o.port)));
        return TCliSession::ExitConnection;
    }
    // The first wake-up (and reminder) at once; the upload repeats both every 3 s.
    upload.Timer1Timer();
    deadline.start();
    loop.exec();
    upload.Stop();
    // The mode is shared program state that outlives this call, so it is reset on success, failure
    // and time-out alike.
    G().GSerialMode = smNormal;
    return exitCode;
}
