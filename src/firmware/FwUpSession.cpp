#include "FwUpSession.h"

#include "util/CoreTexts.h"
#include "util/HexText.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace {

QString StepTitle(int index)
{
    static const TCoreText titles[] = {TCoreText::FwStep1, TCoreText::FwStep2, TCoreText::FwStep3};
    return CoreText(titles[index]);
}

// The first four bytes of the image, or nothing when it is shorter or unreadable.
bool ReadFileFlag(const QString& path, QString* flag)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(4);
    if (head.size() < 4)
        return false;
    *flag = QString::fromLatin1(head);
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
    if (!IsMacText(AsMac) || !IsIpv4Text(AsDevIp) || !IsIpv4Text(AsSvrIp) || !QFileInfo(AsFileName).isFile())
        return false;
    if (FFwUpSvr->ObserverDevIpExists(AsDevIp))
        return false;
    QString flag;
    if (!ReadFileFlag(AsFileName, &flag))
        return false;
    FsFileFlag = flag;
    FsFileName = AsFileName;
    FsDevMac = AsMac.toUpper();
    FsDevIp = AsDevIp;
    FsSvrIp = AsSvrIp;
    FiBindingIndex = AiBindingIndex;
    FFwUpSvr->RegisterObserver(this);
    FFwUpSvr->TurnToUpMode(FsDevMac, FsDevIp, FiBindingIndex);
    if (OnStore)
        OnStore(AsMac, AsDevIp, AsSvrIp, AsFileName, FNoChkMac);
    return true;
}

void TFwUpSession::HandleBootpPkt(const TBootpPacket& ABootpPkt, const TFwBinding& ABinding)
{
    if (ABinding.PeerIp != QLatin1String("0.0.0.0") || ABinding.PeerPort != 68)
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
    SwWaitBootp.Stop();
    ShowStep(0, CoreText(TCoreText::FwSuccess), false);
    FFwUpSvr->RespondBootp(reply.Bytes(), TBootpPacket::Size, ABinding.Index);
    Restart(SwWaitTftp);
}

void TFwUpSession::HandleReadFile(const TFwPeerInfo& PeerInfo, bool& GrantAccess, std::unique_ptr<QIODevice>& AStream)
{
    if (PeerInfo.PeerIp != FsDevIp)
        return;
    auto file = std::make_unique<QFile>(FsFileName);
    if (!file->open(QIODevice::ReadOnly) || file->size() <= 4)
        return;
    SwWaitBootp.Stop();
    SwWaitTftp.Stop();
    ShowStep(1, CoreText(TCoreText::FwSuccess), false);
    ShowStep(2, CoreText(TCoreText::FwPlsWait), false);
    // The module gets the image without its tag.
    file->seek(4);
    AStream = std::move(file);
    GrantAccess = true;
}

void TFwUpSession::HandleTftpTransferComplete(bool Success, const TFwPeerInfo& PeerInfo)
{
    if (PeerInfo.PeerIp != FsDevIp)
        return;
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
