#pragma once
#include "SimFaults.h"
#include "SimTransport.h"
#include "SimWakeTimer.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <functional>
#include <random>

class TRichEditCtrl;

// The serial boot loader of models 11..18, as a module runs it after a power-on
// with Reload held: any byte brings up its text menu; "F" asks for confirmation;
// "Y" makes it an XModem-CRC receiver ("C" once per second until the first block,
// 128-byte blocks checked by number, complement and CRC-16, a repeated block
// acknowledged and dropped, EOT acknowledged). The received image is handed on and
// the module restarts into Modbus operation. "R" leaves without an update.
//
// Line time: with a baud rate, a block counts as received only once its bytes
// would have crossed the line, and answers leave after their own line time. The
// fault options act on both directions: a received block may lose or garble a
// byte (it is then refused or times out), an answer may be lost or garbled (the
// sender's silence makes it send the block again).
//
// Flash time: with TSimFlashConfig a received block is written before its ACK
// leaves (a sector erase can take seconds), and whatever arrives meanwhile waits in
// the receive buffer, as a loader busy with its flash reads its UART only after. A
// block listed to be refused is answered with NAK the first time it arrives.
class TSimBootLoader : public QObject, public ISimByteSink {
    Q_OBJECT
public:
    struct TConfig {
        int baud = 0;
        TSimFaultConfig faults;
        TSimFlashConfig flash;
        quint32 seed = 0;
        bool logTraffic = false;
    };
    enum TState { Menu, Confirm, WaitFirst, Receiving, Finishing };

    // Requests of data ("C") before the loader gives up and shows its menu again.
    static constexpr int MaxCrcRequests = 60;
    static constexpr int CrcRequestMs = 1000;
    // A block that stops short is refused after this much silence.
    static constexpr int BlockTimeoutMs = 500;
    // After the EOT's ACK the loader stays a moment to acknowledge a repeated EOT.
    static constexpr int LingerMs = 1500;
    static constexpr qint64 MaxImageBytes = 32LL * 1024 * 1024;

    TSimBootLoader(ISimByteLink& link, const TConfig& config, TRichEditCtrl* log, QObject* parent = nullptr);

    void Receive(const QByteArray& bytes) override;
    TState State() const { return FState; }

    // The image arrived whole (EOT acknowledged).
    std::function<void(const QByteArray& image)> OnImage;
    // The loader is done (after an image, or left by "R"): back to Modbus.
    std::function<void()> OnExit;

    static QByteArray MenuText();
    static QByteArray ConfirmText();

private:
    void SendCrcRequest();
    void TakeBlocks();
    void CheckBlock(const QByteArray& block, qint64 startUs);
    // Answers leave once the block's line time (from `afterUs`) and their own passed.
    void Answer(quint8 byte, qint64 afterUs = 0);
    void Send(const QByteArray& bytes, qint64 afterUs = 0);
    void SendDue();
    bool Chance(double p);
    void Exit();
    void Note(const QString& text);

    ISimByteLink& FLink;
    TConfig FConfig;
    TRichEditCtrl* FLog;
    std::mt19937 FRandom;
    TState FState = Menu;
    QByteArray FPending;
    qint64 FPendingStartUs = 0;
    QByteArray FImage;
    quint8 FExpected = 1;
    qint64 FFirstBlockUs = 0;
    int FCrcRequests = 0;
    QTimer FCrcTimer;
    QTimer FBlockTimer;
    QTimer FLingerTimer;
    qint64 FBusyUntilUs = 0; // writing its flash: received bytes wait until then
    TSimWakeTimer FBusyTimer;
    QList<int> FRefuseLeft; // blocks still to be refused once in this transfer
    TSimWakeTimer FSendTimer;
    struct TOut {
        qint64 atUs;
        QByteArray bytes;
    };
    QList<TOut> FOutbox;
    qint64 FLineFreeUs = 0;
};

// CRC-16/XMODEM as the loader checks it.
quint16 SimXModemCrc(const QByteArray& data);
// CRC-32 (IEEE) of an image, as the loader reports and the state file keeps it.
quint32 SimImageCrc32(const QByteArray& data);
