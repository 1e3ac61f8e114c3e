#pragma once
#include "PtyPair.h"

#include <QObject>
#include <QProcess>
#include <QSocketNotifier>
#include <memory>

// A boot loader made of a small menu of our own in front of lrzsz's XModem-CRC
// receiver: on the master side of a pseudo-terminal pair it answers any byte with
// the menu, "F" with the confirmation, and on "Y" sends one "C" and hands the line
// to `rx -c` (whose own requests then start the transfer). `rxOptions` go to rx
// besides (its --errors N refuses a block every N bytes, as a noisy line would).
class TBootMenuStandIn : public QObject {
    Q_OBJECT
public:
    static constexpr int CrcRequestIntervalMs = 1000;

    explicit TBootMenuStandIn(const QString& outputFile, const QStringList& rxOptions = {});
    ~TBootMenuStandIn() override;

    QString PortPath() const { return FPty.SlavePath(); }
    bool RxStarted() const { return FRx.state() != QProcess::NotRunning || FRxDone; }
    bool RxDone() const { return FRxDone; }
    int RxExitCode() const { return FRxExit; }
    QString RxOutput() const { return FRxOutput; }

private:
    void OnMasterReadable();
    void WriteMaster(const QByteArray& bytes);

    TPtyPair FPty;
    std::unique_ptr<QSocketNotifier> FNotifier;
    QProcess FRx;
    QString FOutputFile;
    QStringList FRxOptions;
    enum { Menu, Confirm, Rx } FState = Menu;
    bool FRxDone = false;
    int FRxExit = -1;
    QString FRxOutput;
};
