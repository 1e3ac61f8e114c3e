#pragma once
#include "FwUpStatus.h"
#include "XModemSender.h"
#include "link/CommCtrl.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The serial firmware upgrade, headless: its own serial channel, the boot-menu
// dialogue (driven by G().GSerialMode), the XModem-CRC sender (TXModemSender) and its
// status. The upgrade window and vekio-cli both drive this one object.
//
// Nothing starts without an image to send: Start refuses, and the menu is answered
// ("F", then "Y", which makes the loader erase its flash) only while an image is
// ready. Unlike a sender that waits forever, it gives up (status sFail, a log line
// saying why) after MaxRefusals refusals of one block, after GiveUpSilentMs without
// any answer to a sent block, or on two CAN bytes in a row. Success is the
// receiver's ACK of the EOT.
class TFwSerialUpload : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 DefaultMaxImageBytes = 16LL * 1024 * 1024;
    static constexpr int MaxRefusals = TXModemSender::MaxRefusals;
    static constexpr qint64 ResendSilentMs = TXModemSender::ResendSilentMs;
    static constexpr qint64 GiveUpSilentMs = TXModemSender::GiveUpSilentMs;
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
    // be read, is empty or is larger than MaxImageBytes(); no image is then ready.
    bool LoadImage(const QString& path);
    // The image itself, named `name` in the log lines; false (and no image ready)
    // for an empty one.
    bool SetImage(const QByteArray& image, const QString& name = QString());
    // No image ready any more (the path was cleared).
    void ClearImage();
    qint64 ImageBytes() const { return FImage.size(); }
    // An image is ready to send: read, not empty, not too large.
    bool HasImage() const { return FHasImage; }
    // The file (or name) of the image ready to send.
    QString ImageName() const { return FImageName; }

    // "Start Update": waits for the boot menu on `port` (115200 8N1) and wakes the
    // loader every WakeMs. False with status sCommErr when the port does not open;
    // false with status sNoStart (the reason logged, the port left alone) when no
    // image is ready.
    bool Start(const QString& port, quint32 baud = UpgradeBaud);
    // Stops the timers and closes the port (status unchanged).
    void Stop();

    TeStatus Status() const { return FeStatus; }
    int Progress() const { return FSender.Progress(); }
    int BlocksDone() const { return FSender.BlocksDone(); }
    int BlockCount() const { return FSender.BlockCount(); }
    // The transfer has begun: the loader asked for data after the menu.
    bool Transferring() const { return FTransferring; }
    bool Finished() const { return FeStatus == sSucceed || FeStatus == sFail; }
    // Blocks sent again after a refusal or a silence, over the whole upload.
    int Resends() const { return FSender.Resends(); }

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
    void Apply(const TXModemSender::TStep& step);
    void RebuildQueue();

    TCommCtrl FComm;
    QTimer FTimer1;
    QTimer FTmrXModemTx;
    QElapsedTimer FClock; // the sender's time
    TXModemSender FSender;
    QByteArray FImage;
    QString FImageName;
    bool FHasImage = false;
    qint64 FMaxImageBytes = DefaultMaxImageBytes;
    TeStatus FeStatus = sNoStart;
    bool FTransferring = false;
};
