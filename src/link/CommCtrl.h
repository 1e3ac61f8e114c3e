#pragma once
#include "LineEcho.h"
#include "ModbusRtu.h"
#include "RtuLink.h"
#include "log/RichEditCtrl.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <limits>
#include <memory>

enum class TParity { None, Odd, Even, Mark, Space };
enum class TByteSize { _5, _6, _7, _8 };
enum class TStopBits { _1, _1_5, _2 };
enum TFcType { ftNone, ftRtcCts, ftXonXoff };

// Open parameters gathered by callers; Open() takes the first five. The time-out is
// always derived from the baud rate, so iReadIntervalTimeout and FcType have no effect.
struct TrOpenCom {
    QString sComName;
    quint32 BaudRate = 9600;
    TParity Parity = TParity::None;
    TByteSize ByteSize = TByteSize::_8;
    TStopBits StopBits = TStopBits::_1;
    quint32 iReadIntervalTimeout = 50;
    TFcType FcType = ftNone;
};

// Longest pause (ms) between two received characters that still belongs to one burst.
int ReadIntervalForBaud(quint32 baud);

// The serial channel: opens a port with fixed handshake settings, sends byte blocks
// and logs them, and turns what the port delivers into boot-menu text, XModem
// bursts or checked Modbus response records, routed by G().GSerialMode.
//
// Receiving: a burst ends after ReadIntervalTimeout ms of silence or at 1024 bytes.
// In the Modbus modes (smNormal, smSearch) complete CRC-valid replies are cut out of
// the byte stream and delivered the moment their last byte arrives (two replies in
// one burst are both delivered); bytes that form no reply are delivered, logged and
// dropped at the silence. The boot-menu and XModem modes get whole bursts.
//
// As an IRtuLink it paces requests by its baud rate and, after a time-out, holds
// the next request until the line has been silent for as long as the longest reply
// takes. On a line whose adapter echoes what is sent (TLineEcho) the echo of each
// request is taken out before the frames are cut; a write whose reply repeats it
// waits, on a line not known yet, for a read of the item that tells.
class TCommCtrl : public IRtuLink {
    Q_OBJECT
public:
    using TRcvXModemEvent = std::function<void(QObject* sender, const QByteArray& data)>;
    // The boot-menu dialogue of the serial firmware upgrade (filled by firmware/):
    // gets each burst as text, one character per byte, in smFwWaitMenu/smFwMenuEntered.
    using TBootMenuHook = std::function<void(TCommCtrl* sender, const QByteArray& text)>;

    explicit TCommCtrl(QObject* owner = nullptr);
    ~TCommCtrl() override;

    bool Open(const QString& psComName, quint32 pBaudRate, TParity pParity, TByteSize pByteSize, TStopBits pStopBits);
    bool Open(const QString& psComName);
    bool Open();
    bool Close();

    bool SendPbuf(const QByteArray& data);
    bool SendStr(const QByteArray& psSendStr);
    bool SendBuf(const QByteArray& pBuf);
    bool SendHexStr(const QString& psSendHexStr);
    // The raw console's hex text (BuildRawFrame, CRC appended when G().GAddCrc).
    bool SendReadUartParam(const QString& Command);
    // A request frame without its CRC: the CRC appended, sent as Send does.
    bool SendUartParam(const QByteArray& request);

    // IRtuLink
    bool Ready() const override { return FOpenStatus; }
    bool Send(const QByteArray& frame) override;
    int PacingMs(const TPacing& request) const override
    {
        return SerialPacingMs(int(qMin<quint32>(FBaudRate, INT32_MAX)), request);
    }
    int SendHoldMs(const QByteArray& request) override;
    void RequestTimedOut() override;
    TRichEditCtrl* LinkLog() const override { return FLogCtrl.get(); }

    // Replaces the channel's log controller with a new one on `pane` (empty sender
    // name, header {line type, whois, time}, message size 12, rendering haHex).
    TRichEditCtrl* CreatLogCtrl(ILogPane* pane);
    static QString trimchar(const QString& S, const QString& ch);

    bool OpenStatus() const { return FOpenStatus; }
    TRichEditCtrl* LogCtrl() const { return FLogCtrl.get(); }
    QString CommName() const { return FCommName; }
    quint32 BaudRate() const { return FBaudRate; }
    TParity Parity() const { return FParity; }
    TByteSize ByteSize() const { return FByteSize; }
    TStopBits StopBits() const { return FStopBits; }
    int ReadIntervalTimeout() const { return FReadIntervalTimeout; }
    // True while a burst is in progress: bytes arrived and the line has not yet been
    // silent for ReadIntervalTimeout ms.
    bool Receiving() const { return FSilence.isActive(); }
    // Bytes read from the port since it was last opened.
    qint64 ReceivedBytes() const { return FReceivedBytes; }
    // Milliseconds since the last byte arrived (a very large number when none has).
    qint64 SilentMs() const { return FLastByte.isValid() ? FLastByte.elapsed() : std::numeric_limits<qint64>::max(); }

    void SetOnRcvXModem(TRcvXModemEvent handler) { FOnRcvXModem = std::move(handler); }
    void SetOnBootMenu(TBootMenuHook hook) { FOnBootMenu = std::move(hook); }
    // Raised after the channel closed a port whose device vanished (adapter pulled),
    // before the Closed signal.
    void SetOnLost(std::function<void()> handler) { FOnLost = std::move(handler); }

    // The longest silence the line must keep after a time-out before the next request.
    static constexpr int MaxQuietMs = 2000;
    // How long a module gets to answer the read that learns whether the line echoes
    // (besides the line time), and how often the queue asks meanwhile.
    static constexpr int ProbeAnswerMs = 1000;
    static constexpr int ProbeStepMs = 5;
    // What the line is known to do with the bytes sent (learned anew at each open).
    TLineEcho::TLine Echo() const { return FEcho.Line(); }

private:
    void OnReadyRead();
    // Reads what the port holds and hands it on by the serial mode.
    void ReadPort();
    bool SendRequest(const QByteArray& frame, bool probe);
    // Queues received Modbus pieces; the answer to the line's probe stays here.
    void QueueReceived(QList<TRtuReassembler::Piece> pieces);
    int ProbeWaitMs() const;
    void OnBurstEnd();
    void HandleBurst(const QByteArray& burst) override;
    void LogReceived(const QByteArray& bytes) override;
    bool ReadUnsignalled() override;
    void Log(const QString& text, TeLineType kind, THexAscType hat);
    bool WriteCommData(const QByteArray& data);
    void ResetReceive();
    void DiscardPending();

    QSerialPort FPort;
    QTimer FSilence;
    QByteArray FBurst;
    TrModbusRtuSend FLastSendData;
    qint64 FReceivedBytes = 0;
    bool FOpenStatus = false;
    std::unique_ptr<TRichEditCtrl> FLogCtrl;
    QString FCommName = QStringLiteral("COM1");
    quint32 FBaudRate = 9600;
    TParity FParity = TParity::None;
    TByteSize FByteSize = TByteSize::_8;
    TStopBits FStopBits = TStopBits::_1;
    int FReadIntervalTimeout = 20;
    TRcvXModemEvent FOnRcvXModem;
    TBootMenuHook FOnBootMenu;
    std::function<void()> FOnLost;
    QElapsedTimer FLastByte;
    // After a time-out the next request waits for FQuietMs of line silence (from
    // FTimedOutAt on), so that a late reply cannot be taken for its answer.
    QElapsedTimer FTimedOutAt;
    int FQuietMs = 0;
    bool FRereadQueued = false;
    TLineEcho FEcho;
    QElapsedTimer FProbeSentAt;
};

// Port list and line-setting names (used by the main window and the upgrade window).
QStringList GetComNames();
int FillComNames(QStringList& list, const QString& current);
// These fill `list` with the member names in order and return the index of `value`
// (an ordinal), or of the default name ("None", "_8", "_1") when it is not a member.
int FillParityNames(QStringList& list, int value);
int FillByteSizeNames(QStringList& list, int value);
int FillStopBitsNames(QStringList& list, int value);
// Names back to members, ignoring letter case; unknown names give the default.
TParity StrToParity(const QString& name);
TByteSize StrToByteSize(const QString& name);
TStopBits StrToStopBits(const QString& name);
QString ParityToStr(TParity value);
QString ByteSizeToStr(TByteSize value);
QString StopBitsToStr(TStopBits value);
