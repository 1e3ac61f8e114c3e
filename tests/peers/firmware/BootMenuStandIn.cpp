/*
 * Drives the loader's dialogue from the event loop: the notifier on the pty master feeds
 * OnMasterReadable, whose state moves one way, Menu to Confirm to Rx. In Rx the object only
 * relays, port bytes to rx's stdin and rx's stdout back through WriteMaster, while stderr collects
 * as the log.
 */
#include "BootMenuStandIn.h"

#include <QFileInfo>
#include <QTimer>
#include <cerrno>
#include <unistd.h>

TBootMenuStandIn::TBootMenuStandIn(const QString& outputFile, const QStringList& rxOptions)
    : FOutputFile(outputFile), FRxOptions(rxOptions)
{
    FNotifier = std::make_unique<QSocketNotifier>(FPty.MasterFd(), QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, &TBootMenuStandIn::OnMasterReadable);
    FRx.setProcessChannelMode(QProcess::SeparateChannels);
    connect(&FRx, &QProcess::readyReadStandardOutput, this, [this] { WriteMaster(FRx.readAllStandardOutput()); });
    connect(&FRx, &QProcess::readyReadStandardError, this,
            [this] { FRxOutput += QString::fromLocal8Bit(FRx.readAllStandardError()); });
    connect(&FRx, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        // A crashed or killed rx reads as -1, which is also the value before any exit; FRxDone
        // tells the two apart.
        FRxExit = status == QProcess::NormalExit ? code : -1;
        FRxDone = true;
    });
}

TBootMenuStandIn::~TBootMenuStandIn()
{
    FNotifier.reset();
    // rx has to end here: FRxOutput is destroyed before FRx, and the handlers above still write to
    // it when the process finishes.
    if (FRx.state() != QProcess::NotRunning) {
        FRx.kill();
        FRx.waitForFinished(5000);
    }
}

void TBootMenuStandIn::WriteMaster(const QByteArray& bytes)
{
    FPty.Write(bytes);
}

void TBootMenuStandIn::OnMasterReadable()
{
    char buf[512];
    const ssize_t n = ::read(FPty.MasterFd(), buf, sizeof buf);
    if (n <= 0)
        return;
    const QByteArray bytes(buf, int(n));
    switch (FState) {
    case Menu:
        if (bytes.contains('F')) {
            FState = Confirm;
            WriteMaster("Sure to update, 'Y' or 'N'\r\n>");
        } else {
            WriteMaster("\r\nstand-in boot menu\r\n'F': update firmware\r\n>");
        }
        return;
    case Confirm:
        if (!bytes.contains('Y'))
            return;
        // The state changes before the delay starts, so bytes arriving meanwhile are not read as
        // menu input; until rx runs, the Rx case drops them.
        FState = Rx;
        WriteMaster("C");
        // rx's own request follows a second later, as a loader repeats its requests
        // (sooner, both would reach the sender as one chunk "CC").
        QTimer::singleShot(CrcRequestIntervalMs, this, [this] {
            // rx writes only below its working directory (its restricted mode).
            FRx.setWorkingDirectory(QFileInfo(FOutputFile).path());
            FRx.start(QStringLiteral("rx"),
                      QStringList{QStringLiteral("-c"), QStringLiteral("-b"), QStringLiteral("-y")} + FRxOptions +
                          QStringList{QFileInfo(FOutputFile).fileName()});
        });
        return;
    case Rx:
        if (FRx.state() == QProcess::Running)
            FRx.write(bytes);
        return;
    }
}
