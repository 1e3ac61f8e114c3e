#include "FwSerialUpload.h"

#include "link/ProcessValues.h"
#include "util/CoreTexts.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QByteArray MenuUpdateLine = QByteArrayLiteral("'F': update firmware\r\n");
const QByteArray SurePrompt = QByteArrayLiteral("Sure to update, 'Y' or 'N'\r\n>");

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
    FClock.start();
}

TFwSerialUpload::~TFwSerialUpload()
{
    Stop();
}

bool TFwSerialUpload::LoadImage(const QString& path)
{
    ClearImage();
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
    return SetImage(image, path);
}

bool TFwSerialUpload::SetImage(const QByteArray& image, const QString& name)
{
    ClearImage();
    if (image.isEmpty()) {
        // Only the end would go out, and the loader would keep an erased flash.
        Q_EMIT LogLine(CoreText(TCoreText::FwImageEmpty).arg(name));
        return false;
    }
    FImage = image;
    FImageName = name;
    FHasImage = true;
    RebuildQueue();
    return true;
}

void TFwSerialUpload::ClearImage()
{
    FImage.clear();
    FImageName.clear();
    FHasImage = false;
    RebuildQueue();
}

void TFwSerialUpload::RebuildQueue()
{
    // Without an image the queue stays empty: nothing, not even the end, goes out.
    FSender = TXModemSender();
    if (FHasImage)
        FSender.Load(FImage);
}

bool TFwSerialUpload::Start(const QString& port, quint32 baud)
{
    FTimer1.stop();
    FTmrXModemTx.stop();
    FTransferring = false;
    // Every start sends the image chosen last from block 1 (it was read once).
    RebuildQueue();
    Q_EMIT ProgressChanged(Progress(), BlocksDone(), BlockCount());
    if (!FHasImage) {
        // The loader erases its flash once the menu is answered: not without an image.
        Q_EMIT LogLine(CoreText(TCoreText::FwImageMissing));
        SetStatus(sNoStart);
        return false;
    }
    G().GSerialMode = smFwWaitMenu;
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
    // "F" and "Y" make the loader erase its flash: only with an image to send.
    if (!FHasImage)
        return;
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
    if (Finished())
        return;
    const TXModemSender::TStep step = FSender.Receive(chunk, FClock.elapsed());
    if (step.crcRequest) {
        if (FComm.OpenStatus() && !FTmrXModemTx.isActive()) {
            FTmrXModemTx.start();
            FTransferring = true;
            Q_EMIT TransferStarted();
        }
        if (FeStatus != sWait && !FSender.Finished())
            SetStatus(sWait);
    }
    Apply(step);
}

void TFwSerialUpload::TmrXModemTxTimer()
{
    if (Finished())
        return;
    Apply(FSender.Tick(FClock.elapsed()));
}

void TFwSerialUpload::Apply(const TXModemSender::TStep& step)
{
    if (step.credited)
        Q_EMIT ProgressChanged(Progress(), BlocksDone(), BlockCount());
    if (!step.write.isEmpty())
        FComm.SendPbuf(step.write);
    QString why;
    switch (FSender.End()) {
    case TXModemSender::xeRunning: return; // only the receiver's ACK of the end is success
    case TXModemSender::xeSucceeded:
        FTmrXModemTx.stop();
        SetStatus(sSucceed);
        Q_EMIT Done(true);
        return;
    // The head is block 1..n, or 0 for the end of the transfer (EOT), which has a text of its own.
    case TXModemSender::xeRefused:
        why = FSender.HeadBlock() == 0
                  ? CoreText(TCoreText::FwFailEndRefused).arg(FSender.Refusals())
                  : CoreText(TCoreText::FwFailRefused).arg(FSender.HeadBlock()).arg(FSender.Refusals());
        break;
    case TXModemSender::xeSilent:
        why = FSender.HeadBlock() == 0
                  ? CoreText(TCoreText::FwFailEndSilent).arg(GiveUpSilentMs / 1000)
                  : CoreText(TCoreText::FwFailSilent).arg(FSender.HeadBlock()).arg(GiveUpSilentMs / 1000);
        break;
    case TXModemSender::xeCancelled: why = CoreText(TCoreText::FwFailCancelled); break;
    }
    FTmrXModemTx.stop();
    FTimer1.stop();
    Q_EMIT LogLine(why);
    SetStatus(sFail);
    Q_EMIT Done(false);
}
