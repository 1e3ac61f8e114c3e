#include "FwUpSession.h"

#include "util/CoreTexts.h"
#include "util/HexText.h"
#include "util/Ipv4Text.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace {

QString StepTitle(int index)
{
    static const TCoreText titles[] = {TCoreText::FwStep1, TCoreText::FwStep2, TCoreText::FwStep3};
    return CoreText(titles[index]);
}

// The whole image, tag included, in one read: false when it cannot be read whole,
// is larger than `maxBytes` (checked before reading) or shorter than its tag.
bool ReadImage(const QString& path, qint64 maxBytes, QByteArray* image)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = f.size();
    if (size < 4 || size > maxBytes)
        return false;
    const QByteArray bytes = f.read(size);
    if (bytes.size() != size)
        return false;
    *image = bytes;
    return true;
}

} // namespace

TFwUpSession::TFwUpSession(ISubject_FwUp* svr) : FFwUpSvr(svr)
{
    NowMs = [clock = std::make_shared<QElapsedTimer>()] {
        if (!clock->isValid())
            clock->start();
        return clock->elapsed();
    };
    for (int i = 0; i < StepCount; ++i)
        FCaptions[i] = StepTitle(i);
}

TFwUpSession::~TFwUpSession()
{
    Close();
}

void TFwUpSession::SetbEnable(bool Value)
{
    FbEnable = Value;
    if (!Value) {
        SwWaitBootp.Stop();
        SwWaitTftp.Stop();
    }
    if (OnEnable)
        OnEnable(Value);
}

void TFwUpSession::ShowStep(int index, const QString& text, bool error)
{
    if (index < 0 || index >= StepCount)
        return;
    FTexts[index] = text;
    FCaptions[index] = text.isEmpty() ? StepTitle(index) : StepTitle(index) + QStringLiteral("(%1)").arg(text);
    FErrors[index] = error;
    if (OnStep)
        OnStep(index);
    if (error) {
        SetbEnable(false);
        Finish(false, StepTitle(index) + QStringLiteral(": ") + text);
    }
}

void TFwUpSession::RetranslateSteps()
{
    for (int i = 0; i < StepCount; ++i)
        FCaptions[i] = FTexts[i].isEmpty() ? StepTitle(i) : StepTitle(i) + QStringLiteral("(%1)").arg(FTexts[i]);
}

QString TFwUpSession::StepCaption(int index) const
{
    return index >= 0 && index < StepCount ? FCaptions[index] : QString();
}

bool TFwUpSession::StepError(int index) const
{
    return index >= 0 && index < StepCount && FErrors[index];
}

void TFwUpSession::ParamInit(const QString& AsFileName, const QString& AsMac, const QString& AsDevIp,
                             const QString& AsSvrIp, int AiBindingIndex)
{
    FiBindingIndex = AiBindingIndex;
    if (OnParams)
        OnParams(AsFileName, AsMac, AsDevIp, AsSvrIp);
}

bool TFwUpSession::Start(const QString& image, const QString& macText, const QString& devIp, const QString& svrIp,
                         int bindingIndex)
{
    FHint.clear();
    for (int i = 0; i < StepCount; ++i)
        ShowStep(i, QString(), false);
    FFwUpSvr->UnregisterObserver(this);
    if (!FFwUpSvr->GetbServerActive() && !FFwUpSvr->StartServer()) {
        // The reason also went to the main log; the dialog must not stay mute.
        FHint = FFwUpSvr->LastError();
        if (OnHint)
            OnHint(FHint);
        SetbEnable(false);
        Finish(false, FHint);
        return false;
    }
    QString mac = macText;
    mac.remove(QLatin1Char(' '));
    if (!StartUp(image, mac, devIp, svrIp, bindingIndex)) {
        SetbEnable(false);
        return false;
    }
    SetbEnable(true);
    Restart(SwWaitBootp);
    return true;
}

bool TFwUpSession::StartUp(const QString& AsFileName, const QString& AsMac, const QString& AsDevIp,
                           const QString& AsSvrIp, int AiBindingIndex)
{
    // Addresses are compared and sent in one form, whatever zeros were typed.
    const QString devIp = NormalIpv4Text(AsDevIp);
    const QString svrIp = NormalIpv4Text(AsSvrIp);
    if (!IsMacText(AsMac) || devIp.isEmpty() || svrIp.isEmpty() || !QFileInfo(AsFileName).isFile())
        return false;
    if (FFwUpSvr->ObserverDevIpExists(devIp))
        return false;
    // Read once: the tag compared and the bytes sent are the same, whatever happens
    // to the file during the upgrade.
    QByteArray image;
    if (!ReadImage(AsFileName, MaxImageBytes, &image))
        return false;
    FImage = image;
    FsFileFlag = QString::fromLatin1(FImage.left(4));
    FsFileName = AsFileName;
    FsDevMac = AsMac.toUpper();
    FsDevIp = devIp;
    FsSvrIp = svrIp;
    FiBindingIndex = AiBindingIndex;
    FBootpAnswered = false;
    FGranted.reset();
    FFwUpSvr->RegisterObserver(this);
    FFwUpSvr->TurnToUpMode(FsDevMac, FsDevIp, FiBindingIndex);
    if (OnStore)
        OnStore(AsMac, FsDevIp, FsSvrIp, AsFileName, FNoChkMac);
    return true;
}

void TFwUpSession::HandleBootpPkt(const TBootpPacket& ABootpPkt, const TFwBinding& ABinding)
{
    if (ABinding.PeerIp != QLatin1String("0.0.0.0") || ABinding.PeerPort != 68)
        return;
    // The image is on its way: a late request must not restart the wait for a read.
    if (FGranted)
        return;
    if (!FNoChkMac && ABootpPkt.MacText() != FsDevMac) {
        ShowStep(1, CoreText(TCoreText::FwMacNotMatch), false);
        return;
    }
    if (ABootpPkt.TagText() != FsFileFlag) {
        ShowStep(1, CoreText(TCoreText::FwTagNotMatch), true);
        return;
    }
    TBootpPacket reply;
    if (!MakeBootpReply(ABootpPkt, FsDevIp, FsSvrIp, &reply))
        return;
    // Step 1 succeeds only once the answer is out; otherwise the module asks again.
    if (!FFwUpSvr->RespondBootp(reply.Bytes(), TBootpPacket::Size, ABinding.Index))
        return;
    FBootpAnswered = true;
    SwWaitBootp.Stop();
    ShowStep(0, CoreText(TCoreText::FwSuccess), false);
    Restart(SwWaitTftp);
}

void TFwUpSession::HandleReadFile(const TFwPeerInfo& PeerInfo, bool& GrantAccess, std::unique_ptr<QIODevice>& AStream)
{
    // The device's address alone proves nothing (another host may hold it): the read
    // must follow this upgrade's BOOTP answer, and one transfer is granted.
    if (PeerInfo.PeerIp != FsDevIp || !FBootpAnswered || FGranted || FImage.size() <= 4)
        return;
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(FImage);
    if (!buffer->open(QIODevice::ReadOnly))
        return;
    SwWaitBootp.Stop();
    SwWaitTftp.Stop();
    ShowStep(1, CoreText(TCoreText::FwSuccess), false);
    ShowStep(2, CoreText(TCoreText::FwPlsWait), false);
    // The module gets the image without its tag.
    buffer->seek(4);
    AStream = std::move(buffer);
    GrantAccess = true;
    FGranted = PeerInfo;
}

void TFwUpSession::HandleTftpTransferComplete(bool Success, const TFwPeerInfo& PeerInfo)
{
    // Only the transfer this upgrade granted tells how it went.
    if (!FGranted || PeerInfo.PeerIp != FGranted->PeerIp || PeerInfo.PeerPort != FGranted->PeerPort)
        return;
    FGranted.reset();
    SetbEnable(false);
    ShowStep(2, CoreText(Success ? TCoreText::FwSuccess : TCoreText::FwFailure), !Success);
    if (Success)
        Finish(true, QString());
}

void TFwUpSession::CountDown(TStopwatch& sw, int step)
{
    if (!sw.Running)
        return;
    // Whole seconds since the start, however long the step has run.
    const qint64 s = (NowMs() - sw.StartMs) / 1000;
    const qint64 remaining = StepSeconds - s;
    if (remaining < 0) {
        sw.Stop();
        ShowStep(step,
                 QStringLiteral("%1%2s,%3")
                     .arg(CoreText(TCoreText::FwOutTime))
                     .arg(StepSeconds)
                     .arg(CoreText(TCoreText::FwFailure)),
                 true);
        return;
    }
    ShowStep(step, QStringLiteral("%1s,%2").arg(remaining).arg(CoreText(TCoreText::FwPlsWaitMoment)), false);
}

void TFwUpSession::TimerGlbTick()
{
    CountDown(SwWaitBootp, 0);
    CountDown(SwWaitTftp, 1);
}

void TFwUpSession::Close()
{
    if (FFwUpSvr)
        FFwUpSvr->UnregisterObserver(this);
    if (FbEnable)
        SetbEnable(false);
}

void TFwUpSession::Finish(bool success, const QString& reason)
{
    if (OnFinished)
        OnFinished(success, reason);
}
