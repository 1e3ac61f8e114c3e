#include "FwSerialUpload.h"

#include "link/ProcessValues.h"
#include "util/CoreTexts.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QByteArray MenuUpdateLine = QByteArrayLiteral("'F': update firmware\r\n");
const QByteArray SurePrompt = QByteArrayLiteral("Sure to update, 'Y' or 'N'\r\n>");

// A chunk the sender looks at byte by byte: only the receiver's control bytes.
bool IsControlChunk(const QByteArray& chunk)
{
    for (char c : chunk) {
        const quint8 b = quint8(c);
        if (b != XModem::ACK && b != XModem::NAK && b != XModem::CAN && b != XModem::CrcRequest)
            return false;
    }
    return !chunk.isEmpty();
}

} // namespace

TFwSerialUpload::TFwSerialUpload(QObject* parent) : QObject(parent)
{
    FComm.SetOnRcvXModem([this](QObject*, const QByteArray& data) { RcvXModem(data); });
    FComm.SetOnBootMenu([this](TCommCtrl*, const QByteArray& text) { BootMenu(text); });
    FTimer1.setInterval(WakeMs);
    FTmrXModemTx.setInterval(TxTickMs);
    FTmrXModemTx.setTimerType(Qt::PreciseTimer);
    connect(&FTimer1, &QTimer::timeout, this, &TFwSerialUpload::Timer1Timer);
    connect(&FTmrXModemTx, &QTimer::timeout, this, &TFwSerialUpload::TmrXModemTxTimer);
}

TFwSerialUpload::~TFwSerialUpload()
{
    Stop();
}

bool TFwSerialUpload::LoadImage(const QString& path)
{
    FImage.clear();
    FHasImage = false;
    RebuildQueue();
    FXModemQueue.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Q_EMIT LogLine(CoreText(TCoreText::FwImageUnreadable).arg(path, file.errorString()));
        return false;
    }
    // Checked before reading, so that a huge file never lands in memory.
    const qint64 size = file.size();
    if (size > FMaxImageBytes) {
        Q_EMIT LogLine(
            CoreText(TCoreText::FwImageTooLarge).arg(path, QString::number(size), QString::number(FMaxImageBytes)));
        return false;
    }
    QByteArray image = file.read(FMaxImageBytes + 1);
    if (image.size() > FMaxImageBytes || (image.isEmpty() && size > 0)) {
        Q_EMIT LogLine(CoreText(TCoreText::FwImageUnreadable).arg(path, file.errorString()));
        return false;
    }
    SetImage(image);
    return true;
}

void TFwSerialUpload::SetImage(const QByteArray& image)
{
    FImage = image;
    FHasImage = true;
    RebuildQueue();
}

void TFwSerialUpload::RebuildQueue()
{
    FXModemQueue = BuildXModemQueue(FImage);
    FBlockCount = int(XModemBlockCount(FImage.size()));
    FBlocksDone = 0;
    FRefusals = 0;
    FCanInRow = 0;
    FProgress = 0;
}

bool TFwSerialUpload::Start(const QString& port, quint32 baud)
{
    FTimer1.stop();
    FTmrXModemTx.stop();
    FTransferring = false;
    FResends = 0;
    G().GSerialMode = smFwWaitMenu;
    // Every start sends the image chosen last from block 1 (it was read once).
    if (FHasImage)
        RebuildQueue();
    else
        Q_EMIT LogLine(CoreText(TCoreText::FwImageMissing));
    Q_EMIT ProgressChanged(FProgress, FBlocksDone, FBlockCount);
    if (!FComm.Open(port, baud, TParity::None, TByteSize::_8, TStopBits::_1)) {
        SetStatus(sCommErr);
        return false;
    }
    SetStatus(sRetry);
    FTimer1.start();
    return true;
}

void TFwSerialUpload::Stop()
{
    FTimer1.stop();
    FTmrXModemTx.stop();
    if (FComm.OpenStatus())
        FComm.Close();
}

void TFwSerialUpload::SetStatus(TeStatus s)
{
    FeStatus = s;
    Q_EMIT StatusChanged(s);
}

void TFwSerialUpload::Timer1Timer()
{
    if (G().GSerialMode == smFwMenuEntered || G().GSerialMode == smXModem) {
        FTimer1.stop();
        return;
    }
    FComm.SendStr(QByteArrayLiteral("H"));
    Q_EMIT WakeSent();
}

void TFwSerialUpload::BootMenu(const QByteArray& text)
{
    if (text.contains(MenuUpdateLine)) {
        FComm.SendStr(QByteArrayLiteral("F"));
        G().GSerialMode = smFwMenuEntered;
    } else if (text.contains(SurePrompt)) {
        FComm.SendStr(QByteArrayLiteral("Y"));
    } else if (text == "C") {
        // This first request is not answered; the transfer begins on the next one.
        G().GSerialMode = smXModem;
        FTimer1.stop();
    }
}

void TFwSerialUpload::RcvXModem(const QByteArray& chunk)
{
    // Chunks of other bytes (a "C" with a line end, the loader's texts) are not ours.
    if (!IsControlChunk(chunk))
        return;
    for (char c : chunk) {
        if (FXModemQueue.empty() || Finished())
            return;
        HandleByte(quint8(c));
    }
}

void TFwSerialUpload::HandleByte(quint8 b)
{
    FCanInRow = b == XModem::CAN ? FCanInRow + 1 : 0;
    TXModemData& head = FXModemQueue.front();
    switch (b) {
    case XModem::ACK:
        if (head.Status != xmsWaitResult)
            return;
        head.Status = xmsSuccess;
        FLastAnswer.start();
        FRefusals = 0;
        if (head.IsEnd()) {
            FXModemQueue.pop_front();
            FTmrXModemTx.stop();
            SetStatus(sSucceed);
            Q_EMIT Done(true);
            return;
        }
        FBlocksDone = head.listcount;
        FProgress = int(qint64(head.listcount) * 100 / head.sumcount);
        FXModemQueue.pop_front();
        Q_EMIT ProgressChanged(FProgress, FBlocksDone, FBlockCount);
        SendStep();
        return;
    case XModem::NAK:
        if (head.Status != xmsWaitResult)
            return;
        FLastAnswer.start();
        head.Status = xmsRepeat;
        if (++FRefusals >= MaxRefusals)
            Fail(CoreText(TCoreText::FwFailRefused).arg(head.listcount).arg(FRefusals));
        return;
    case XModem::CAN:
        if (FCanInRow >= 2)
            Fail(CoreText(TCoreText::FwFailCancelled));
        return;
    case XModem::CrcRequest:
        if (FComm.OpenStatus() && !FTmrXModemTx.isActive()) {
            FTmrXModemTx.start();
            FTransferring = true;
            Q_EMIT TransferStarted();
        }
        if (FeStatus != sWait)
            SetStatus(sWait);
        return;
    default: return;
    }
}

void TFwSerialUpload::TmrXModemTxTimer()
{
    if (FXModemQueue.empty() || Finished())
        return;
    TXModemData& head = FXModemQueue.front();
    if (head.Status == xmsWaitResult) {
        if (FLastAnswer.isValid() && FLastAnswer.elapsed() >= GiveUpSilentMs) {
            Fail(CoreText(TCoreText::FwFailSilent).arg(head.listcount).arg(GiveUpSilentMs / 1000));
            return;
        }
        if (FLastSend.isValid() && FLastSend.elapsed() >= ResendSilentMs)
            head.Status = xmsRepeat; // silence: send it again, as XModem senders do
    }
    SendStep();
}

void TFwSerialUpload::SendStep()
{
    if (!FXModemQueue.empty()) {
        TXModemData& head = FXModemQueue.front();
        if (head.Status == xmsUnExecuted || head.Status == xmsRepeat) {
            if (head.Status == xmsRepeat)
                ++FResends;
            else
                FLastAnswer.start(); // the silence of a block counts from its first sending
            head.Status = xmsWaitResult;
            FLastSend.start();
            FComm.SendPbuf(head.SendChar);
        }
    }
    // Only the receiver's ACK of the end entry is success; until then: wait.
}

void TFwSerialUpload::Fail(const QString& why)
{
    FTmrXModemTx.stop();
    FTimer1.stop();
    Q_EMIT LogLine(why);
    SetStatus(sFail);
    Q_EMIT Done(false);
}
