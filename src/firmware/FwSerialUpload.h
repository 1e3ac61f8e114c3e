#pragma once
#include "FwUpStatus.h"
#include "XModemBlock.h"
#include "link/CommCtrl.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The serial firmware upgrade, headless: its own serial channel, the boot-menu
// dialogue (driven by G().GSerialMode), the XModem-CRC sender and its status. The
// upgrade window and vekio-cli both drive this one object.
//
// Unlike a sender that waits forever, it gives up (status sFail, a log line saying
// why) after MaxRefusals refusals of one block, after GiveUpSilentMs without any
// answer to a sent block (the block goes out again after each ResendSilentMs of
// silence), or on two CAN bytes in a row. Success is the receiver's ACK of the EOT.
class TFwSerialUpload : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 DefaultMaxImageBytes = 16LL * 1024 * 1024;
    static constexpr int MaxRefusals = 10;
    static constexpr int ResendSilentMs = 1000;
    static constexpr int GiveUpSilentMs = 10000;
    static constexpr int TxTickMs = 10;
    static constexpr int WakeMs = 3000;
    static constexpr quint32 UpgradeBaud = 115200;

    explicit TFwSerialUpload(QObject* parent = nullptr);
    ~TFwSerialUpload() override;

    TCommCtrl& MyComm() { return FComm; }

    // Largest image LoadImage accepts.
    void SetMaxImageBytes(qint64 bytes) { FMaxImageBytes = bytes; }
    qint64 MaxImageBytes() const { return FMaxImageBytes; }
    // Reads the image file once and builds the transmit queue (an upload running
    // starts again at block 1). False, with the reason logged, when the file cannot
    // be read or is larger than MaxImageBytes(); the queue is then empty.
    bool LoadImage(const QString& path);
    void SetImage(const QByteArray& image);
    qint64 ImageBytes() const { return FImage.size(); }
    bool HasImage() const { return FHasImage; }

    // "Start Update": waits for the boot menu on `port` (115200 8N1) and wakes the
    // loader every WakeMs. False with status sCommErr when the port does not open.
    bool Start(const QString& port, quint32 baud = UpgradeBaud);
    // Stops the timers and closes the port (status unchanged).
    void Stop();

    TeStatus Status() const { return FeStatus; }
    int Progress() const { return FProgress; }
    int BlocksDone() const { return FBlocksDone; }
    int BlockCount() const { return FBlockCount; }
    // The transfer has begun: the loader asked for data after the menu.
    bool Transferring() const { return FTransferring; }
    bool Finished() const { return FeStatus == sSucceed || FeStatus == sFail; }
    // Blocks sent again after a refusal or a silence, over the whole upload.
    int Resends() const { return FResends; }

    // The spec's handlers, public so that tests can drive them.
    void Timer1Timer();
    void TmrXModemTxTimer();
    void RcvXModem(const QByteArray& chunk);
    void BootMenu(const QByteArray& text);

Q_SIGNALS:
    void StatusChanged(TeStatus status);
    // A plain line for the log pane.
    void LogLine(const QString& text);
    // The wake-up byte went out (the front end reminds the user to repower).
    void WakeSent();
    // The loader asked for data: the transfer begins.
    void TransferStarted();
    void ProgressChanged(int percent, int blocksDone, int blocks);
    void Done(bool success);

private:
    void SetStatus(TeStatus s);
    void SendStep();
    void HandleByte(quint8 b);
    void Fail(const QString& why);
    void RebuildQueue();

    TCommCtrl FComm;
    QTimer FTimer1;
    QTimer FTmrXModemTx;
    TXModemQueue FXModemQueue;
    QByteArray FImage;
    bool FHasImage = false;
    qint64 FMaxImageBytes = DefaultMaxImageBytes;
    TeStatus FeStatus = sNoStart;
    int FProgress = 0;
    int FBlocksDone = 0;
    int FBlockCount = 0;
    int FRefusals = 0;
    int FResends = 0;
    int FCanInRow = 0;
    bool FTransferring = false;
    QElapsedTimer FLastSend;   // the head went out (again)
    QElapsedTimer FLastAnswer; // the head went out first, or the last ACK/NAK came
};
