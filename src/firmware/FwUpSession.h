#pragma once
#include "FwUpObserver.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>
#include <optional>

// One network upgrade, the logic behind a network upgrade dialog (and behind one
// module of the command line's fw-net): the three steps with their count-downs and
// marks, the MAC and firmware-tag checks, the BOOTP answer, the grant of the image.
// What it shows goes out through the callbacks; the dialog only mirrors them.
class TFwUpSession : public IObserver_FwUp {
public:
    static constexpr int StepCount = 3;
    static constexpr int DefaultStepSeconds = 30;
    static constexpr qint64 DefaultMaxImageBytes = 16LL * 1024 * 1024;

    explicit TFwUpSession(ISubject_FwUp* svr);
    ~TFwUpSession() override;
    TFwUpSession(const TFwUpSession&) = delete;
    TFwUpSession& operator=(const TFwUpSession&) = delete;

    // IObserver_FwUp
    void HandleBootpPkt(const TBootpPacket& ABootpPkt, const TFwBinding& ABinding) override;
    void HandleTftpTransferComplete(bool Success, const TFwPeerInfo& PeerInfo) override;
    void HandleReadFile(const TFwPeerInfo& PeerInfo, bool& GrantAccess, std::unique_ptr<QIODevice>& AStream) override;
    void HandleTftpUdpRead(const QByteArray&, const TFwBinding&) override {}
    void ParamInit(const QString& AsFileName, const QString& AsMac, const QString& AsDevIp, const QString& AsSvrIp,
                   int AiBindingIndex) override;
    bool StartUp(const QString& AsFileName, const QString& AsMac, const QString& AsDevIp, const QString& AsSvrIp,
                 int AiBindingIndex) override;
    QString GetDevIp() const override { return FsDevIp; }
    bool bEnable() const override { return FbEnable; }
    void SetbEnable(bool Value) override;

    // The start button: plain steps, server (re)started, StartUp. False with the
    // reason in Hint() when the server cannot start; false and no text when an
    // input is refused (the dialog stays as it was).
    bool Start(const QString& image, const QString& macText, const QString& devIp, const QString& svrIp,
               int bindingIndex);
    // The window closes: leave the server (a running transfer ends with an error to the module).
    void Close();
    // The one-second tick: count-downs and time-outs.
    void TimerGlbTick();

    void ShowStep(int index, const QString& text, bool error);
    QString StepCaption(int index) const;
    // The titles in the active language, each step keeping its bracketed text.
    void RetranslateSteps();
    bool StepError(int index) const;
    QString Hint() const { return FHint; }

    bool NoChkMac() const { return FNoChkMac; }
    void SetNoChkMac(bool v) { FNoChkMac = v; }
    int StepSeconds = DefaultStepSeconds;
    // The largest image StartUp reads (it is held in memory for the transfer).
    qint64 MaxImageBytes = DefaultMaxImageBytes;
    // The monotonic clock of the count-downs, in ms (tests set their own).
    std::function<qint64()> NowMs;
    int BindingIndex() const { return FiBindingIndex; }
    QString FileFlag() const { return FsFileFlag; }

    // Called on every change of a step, of bEnable, of the hint.
    std::function<void(int index)> OnStep;
    std::function<void(bool enable)> OnEnable;
    std::function<void(const QString&)> OnHint;
    // ParamInit's values for the controls: path, MAC, device IP, local IP.
    std::function<void(const QString&, const QString&, const QString&, const QString&)> OnParams;
    // A successful StartUp stores its values: MAC, device IP, local IP, path, no-MAC-check tick.
    std::function<void(const QString&, const QString&, const QString&, const QString&, bool)> OnStore;
    // The upgrade ended: true only after the transfer completed with success.
    std::function<void(bool success, const QString& reason)> OnFinished;

private:
    struct TStopwatch {
        qint64 StartMs = 0;
        bool Running = false;
        void Stop() { Running = false; }
    };
    void Restart(TStopwatch& sw) const
    {
        sw.StartMs = NowMs();
        sw.Running = true;
    }
    void Finish(bool success, const QString& reason);
    void CountDown(TStopwatch& sw, int step);

    ISubject_FwUp* FFwUpSvr;
    bool FbEnable = false;
    QString FsFileFlag;
    QByteArray FImage; // read once by StartUp, tag included
    QString FsFileName;
    QString FsDevMac;
    QString FsDevIp;
    QString FsSvrIp;
    int FiBindingIndex = -1;
    bool FNoChkMac = false;
    bool FBootpAnswered = false;         // this upgrade's BOOTP answer went out
    std::optional<TFwPeerInfo> FGranted; // the one transfer this upgrade granted
    TStopwatch SwWaitBootp;
    TStopwatch SwWaitTftp;
    std::array<QString, StepCount> FCaptions;
    std::array<QString, StepCount> FTexts;
    std::array<bool, StepCount> FErrors{};
    QString FHint;
};
