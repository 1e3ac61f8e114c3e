#include "CommCtrl.h"

#include "ProcessValues.h"
#include "RawFrame.h"
#include "util/CoreTexts.h"
#include "util/HexText.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <algorithm>
#include <array>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

namespace {

constexpr std::array kParityNames{"None", "Odd", "Even", "Mark", "Space"};
constexpr std::array kByteSizeNames{"_5", "_6", "_7", "_8"};
constexpr std::array kStopBitsNames{"_1", "_1_5", "_2"};

// The largest block SendHexStr converts, as the transmit buffer of the channel.
constexpr int kHexSendBufferSize = 32768;
// A burst also ends when this many bytes arrived without a pause.
constexpr int kMaxBurst = 1024;

bool IsModbusMode(TSerialMode mode)
{
    return mode == smNormal || mode == smSearch;
}

// Only ACK, NAK and CAN bytes.
bool IsXModemAnswer(const QByteArray& bytes)
{
    return !bytes.isEmpty() && std::all_of(bytes.cbegin(), bytes.cend(), [](char c) {
        return c == '\x06' || c == '\x15' || c == '\x18';
    });
}

template <std::size_t N>
int FillNames(QStringList& list, const std::array<const char*, N>& names, int value, int defaultIndex)
{
    list.clear();
    for (const char* n : names)
        list.append(QLatin1String(n));
    return (value >= 0 && value < int(N)) ? value : defaultIndex;
}

template <std::size_t N> int IndexOfName(const std::array<const char*, N>& names, const QString& name, int defaultIndex)
{
    for (std::size_t i = 0; i < N; ++i)
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return int(i);
    return defaultIndex;
}

QSerialPort::Parity ToQt(TParity p)
{
    switch (p) {
    case TParity::Odd: return QSerialPort::OddParity;
    case TParity::Even: return QSerialPort::EvenParity;
    case TParity::Mark: return QSerialPort::MarkParity;
    case TParity::Space: return QSerialPort::SpaceParity;
    default: return QSerialPort::NoParity;
    }
}

QSerialPort::DataBits ToQt(TByteSize b)
{
    switch (b) {
    case TByteSize::_5: return QSerialPort::Data5;
    case TByteSize::_6: return QSerialPort::Data6;
    case TByteSize::_7: return QSerialPort::Data7;
    default: return QSerialPort::Data8;
    }
}

QSerialPort::StopBits ToQt(TStopBits s)
{
    switch (s) {
    case TStopBits::_1_5: return QSerialPort::OneAndHalfStop;
    case TStopBits::_2: return QSerialPort::TwoStop;
    default: return QSerialPort::OneStop;
    }
}

// "ttyS2" before "ttyS10": names compare by their text, trailing numbers by value.
bool NaturalLess(const QString& a, const QString& b)
{
    static const QRegularExpression tail(QStringLiteral("^(.*?)(\\d+)$"));
    const auto ma = tail.match(a);
    const auto mb = tail.match(b);
    if (ma.hasMatch() && mb.hasMatch() && ma.captured(1) == mb.captured(1)) {
        const qulonglong na = ma.captured(2).toULongLong();
        const qulonglong nb = mb.captured(2).toULongLong();
        if (na != nb)
            return na < nb;
    }
    return a < b;
}

} // namespace

int ReadIntervalForBaud(quint32 baud)
{
    if (baud <= 9600)
        return 62;
    if (baud <= 19200)
        return 41;
    if (baud <= 115200)
        return 31;
    return 20;
}

TCommCtrl::TCommCtrl(QObject* owner) : IRtuLink(owner)
{
    // No flow control of any kind, DTR and RTS held low (applied again at each open).
    FPort.setFlowControl(QSerialPort::NoFlowControl);
    FSilence.setSingleShot(true);
    FSilence.setTimerType(Qt::PreciseTimer);
    FSilence.setInterval(FReadIntervalTimeout);
    connect(&FPort, &QSerialPort::readyRead, this, &TCommCtrl::OnReadyRead);
    connect(&FSilence, &QTimer::timeout, this, &TCommCtrl::OnBurstEnd);
    connect(&FPort, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // A vanished device (USB adapter pulled) leaves a port that can only fail;
        // close it once the port's own signal handling is over. A hung-up line reads
        // as end of file, which the port reports as a read error on every pass.
        if ((e == QSerialPort::ResourceError || e == QSerialPort::ReadError) && FOpenStatus)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!FOpenStatus)
                        return;
                    Close();
                    ReportClosed(FOnLost);
                },
                Qt::QueuedConnection);
    });
}

TCommCtrl::~TCommCtrl()
{
    // Members are destroyed before the QObject base drops the connections: no signal
    // of the port or the timer may reach this half-destroyed channel.
    disconnect(&FPort, nullptr, this, nullptr);
    disconnect(&FSilence, nullptr, this, nullptr);
    FSilence.stop();
    if (FPort.isOpen())
        FPort.close();
}

bool TCommCtrl::Open(const QString& psComName, quint32 pBaudRate, TParity pParity, TByteSize pByteSize,
                     TStopBits pStopBits)
{
    FCommName = psComName;
    FBaudRate = pBaudRate;
    FByteSize = pByteSize;
    FParity = pParity;
    FStopBits = pStopBits;
    return Open();
}

bool TCommCtrl::Open(const QString& psComName)
{
    FCommName = psComName;
    return Open();
}

bool TCommCtrl::Open()
{
    if (FPort.isOpen())
        FPort.close();
    ResetReceive();
    FReceivedBytes = 0;
    FQuietMs = 0;
    // Another line, or the same one after a while: what it does is learned anew.
    FEcho.Reset();

    FReadIntervalTimeout = ReadIntervalForBaud(FBaudRate);
    FSilence.setInterval(FReadIntervalTimeout);

    FPort.setPortName(FCommName);
    FOpenStatus = FPort.setBaudRate(qint32(qMin<quint32>(FBaudRate, quint32(INT32_MAX)))) &&
                  FPort.setDataBits(ToQt(FByteSize)) && FPort.setParity(ToQt(FParity)) &&
                  FPort.setStopBits(ToQt(FStopBits)) && FPort.setFlowControl(QSerialPort::NoFlowControl) &&
                  FPort.open(QIODevice::ReadWrite);
    if (FOpenStatus) {
        // Devices without modem lines (pseudo-terminals, some adapters) refuse these;
        // that is no reason to fail the open.
        FPort.setDataTerminalReady(false);
        FPort.setRequestToSend(false);
        FPort.clearError();
    } else if (FPort.isOpen()) {
        FPort.close();
    }

    if (!FLogCtrl)
        return FOpenStatus;
    FLogCtrl->Whois = FOpenStatus ? FCommName : QString();
    if (!FOpenStatus) {
        FLogCtrl->AddWarn(FCommName + QStringLiteral(" Open Failure "));
        return false;
    }
    FLogCtrl->AddOk(QStringLiteral("%1 (%2,%3,%4,%5,%6) Opend ")
                        .arg(FCommName, QString::number(FBaudRate), ParityToStr(FParity), ByteSizeToStr(FByteSize),
                             StopBitsToStr(FStopBits), QString::number(FReadIntervalTimeout)));
    return true;
}

bool TCommCtrl::Close()
{
    if (FPort.isOpen())
        FPort.close();
    ResetReceive();
    FOpenStatus = false;
    if (FLogCtrl) {
        FLogCtrl->AddOk(QStringLiteral("Serial port ") + FCommName + QStringLiteral(" closed"));
        FLogCtrl->Whois.clear();
    }
    return true;
}

void TCommCtrl::ResetReceive()
{
    FSilence.stop();
    FBurst.clear();
    ResetDeliveries();
}

bool TCommCtrl::WriteCommData(const QByteArray& data)
{
    if (!FPort.isOpen() || data.isEmpty())
        return false;
    qsizetype done = 0;
    bool lineFull = false;
#ifdef Q_OS_UNIX
    // Straight to the line when nothing waits in the port's buffer: QSerialPort's
    // own write arms its write notifier and disarms it on the next pass, two extra
    // trips through the event loop for every request. What the line does not take
    // at once goes through the port's buffer, after what was written here; so does
    // a failed write, which the port then reports as it always did.
    if (FPort.bytesToWrite() == 0) {
        ssize_t n;
        do
            n = ::write(int(FPort.handle()), data.constData(), size_t(data.size()));
        while (n < 0 && errno == EINTR);
        lineFull = n >= 0 || errno == EAGAIN;
        done = qMax<qsizetype>(0, n);
    }
#endif
    if (done == data.size())
        return true;
    // QSerialPort copies the bytes into its write buffer and writes them when the
    // line has room; flushing hands them over now rather than on the next pass of
    // the event loop, unless the line is known to be full (it would fail then).
    const qsizetype rest = data.size() - done;
    const bool ok = FPort.write(data.constData() + done, rest) == rest;
    if (!lineFull)
        FPort.flush();
    return ok;
}

bool TCommCtrl::SendPbuf(const QByteArray& data)
{
    const bool ok = WriteCommData(data);
    if (!FLogCtrl)
        return ok;
    if (!ok) {
        FLogCtrl->AddWarn(QStringLiteral("Send failure !"));
        return false;
    }
    const THexAscType hat = FLogCtrl->DataHexAscType;
    if (hat == haHex || hat == haUnknow)
        FLogCtrl->AddTx(BytesToHex(data), haHex);
    if (hat == haAsc || hat == haUnknow)
        FLogCtrl->AddTx(QString::fromLatin1(data), haAsc);
    return true;
}

bool TCommCtrl::SendStr(const QByteArray& psSendStr)
{
    return SendPbuf(psSendStr);
}

bool TCommCtrl::SendBuf(const QByteArray& pBuf)
{
    return SendPbuf(pBuf);
}

bool TCommCtrl::SendHexStr(const QString& psSendHexStr)
{
    QByteArray bytes;
    if (!HexToBytes(trimchar(psSendHexStr, QStringLiteral(" ")), bytes))
        return false;
    if (bytes.size() > kHexSendBufferSize) {
        // Refuse rather than send a truncated frame the user did not type.
        if (FLogCtrl)
            FLogCtrl->AddWarn(QStringLiteral("Send failure ! (%1 bytes, at most %2)")
                                  .arg(QString::number(bytes.size()), QString::number(kHexSendBufferSize)));
        return false;
    }
    return SendPbuf(bytes);
}

bool TCommCtrl::SendReadUartParam(const QString& Command)
{
    const std::optional<QByteArray> frame = BuildRawFrame(Command, G().GAddCrc);
    return frame && Send(*frame);
}

bool TCommCtrl::SendUartParam(const QByteArray& request)
{
    return Send(AppendCrc(request));
}

bool TCommCtrl::Send(const QByteArray& frame)
{
    return SendRequest(frame, false);
}

bool TCommCtrl::SendRequest(const QByteArray& frame, bool probe)
{
    // A request is going out: bytes still pending cannot be its reply. They are
    // shown and go no further (taken for its reply they would put another
    // register's value in its place). A scan matches no request: a reply still
    // coming in from the last address is kept.
    const TSerialMode mode = G().GSerialMode;
    if (mode == smNormal) {
        QByteArray unread = FEcho.Release();
        if (FPort.isOpen()) {
            const QByteArray more = FPort.readAll();
            if (!more.isEmpty()) {
                FReceivedBytes += more.size();
                FLastByte.start();
            }
            unread += more;
        }
        DropStale(unread);
    } else if (mode == smSearch) {
        QueuePieces(FReassembler.Feed(FEcho.Release()));
    }
    if (IsModbusMode(mode))
        FEcho.Sent(frame, probe);
    else
        FEcho.Forget();
    return SendPbuf(frame);
}

bool TCommCtrl::ReadUnsignalled()
{
    if (!FPort.isOpen() || FPort.bytesAvailable() <= 0)
        return false;
    ReadPort();
    return true;
}

int TCommCtrl::SendHoldMs(const QByteArray& request)
{
    const QPointer<TCommCtrl> self(this);
    HandOutWaiting();
    if (!self)
        return 0;
    if (FEcho.ProbeUnderWay()) {
        // The module's answer to the probe must be over before the request goes out
        // (one talker at a time on the line); one that never comes is waited for a
        // while only.
        const qint64 waited = FProbeSentAt.elapsed();
        const int wait = ProbeWaitMs();
        if (!FEcho.ProbeAnswered() && waited < wait)
            return int(qMin<qint64>(ProbeStepMs, wait - waited));
        FEcho.EndProbe();
    } else if (G().GSerialMode == smNormal && FEcho.WantsProbe(request)) {
        // Its reply will repeat it byte for byte: whether the first copy is an echo
        // of this line or the module's reply, only the line can tell. A read of
        // the item asks the line first.
        SendRequest(TLineEcho::ProbeFor(request), true);
        FProbeSentAt.start();
        return ProbeStepMs;
    }
    if (FQuietMs <= 0 || !FTimedOutAt.isValid())
        return 0;
    const qint64 silent = SilentMs();
    // A line that never falls silent holds the queue no longer than a few silences.
    if (silent >= FQuietMs || FTimedOutAt.elapsed() >= 4 * qint64(FQuietMs)) {
        FQuietMs = 0;
        return 0;
    }
    return int(FQuietMs - silent);
}

void TCommCtrl::RequestTimedOut()
{
    // The next request waits until the line has been silent for as long as the
    // longest reply takes (bounded for slow lines): a late reply still arriving is
    // over, and shown, before the next request goes out.
    FQuietMs =
        qBound(20, LineTimeMs(int(qMin<quint32>(FBaudRate, INT32_MAX)), TRtuReassembler::MaxFrameLength), MaxQuietMs);
    FTimedOutAt.start();
}

TRichEditCtrl* TCommCtrl::CreatLogCtrl(ILogPane* pane)
{
    FLogCtrl = std::make_unique<TRichEditCtrl>(pane, QString());
    FLogCtrl->HeadFilter = TsetHeadType{htLineType, htWhois, htTime};
    FLogCtrl->MsgFontSize = 12;
    FLogCtrl->DataHexAscType = haHex;
    return FLogCtrl.get();
}

QString TCommCtrl::trimchar(const QString& S, const QString& ch)
{
    if (ch.isEmpty())
        return S;
    QString out = S;
    return out.remove(ch);
}

// ---- receiving -------------------------------------------------------------

void TCommCtrl::OnReadyRead()
{
    const QPointer<TCommCtrl> self(this);
    ReadPort();
    // Bytes that came while a receiver waited in a nested event loop (inside this
    // read's signal) get no signal of their own: they are read on the next pass.
    if (self && !FRereadQueued && FPort.isOpen() && FPort.bytesAvailable() > 0) {
        FRereadQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                FRereadQueued = false;
                ReadUnsignalled();
            },
            Qt::QueuedConnection);
    }
}

void TCommCtrl::ReadPort()
{
    const QByteArray data = FPort.readAll();
    if (data.isEmpty())
        return;
    FReceivedBytes += data.size();
    FLastByte.start();
    FSilence.start();

    const TSerialMode mode = G().GSerialMode;
    if (IsModbusMode(mode)) {
        // Bytes gathered while another mode was active go through the same path first.
        QByteArray bytes = FBurst + data;
        FBurst.clear();
        const TLineEcho::TSplit split = FEcho.Take(bytes);
        if (!split.echo.isEmpty()) {
            // Shown as received, and taken for nobody's reply.
            Log(BytesToHex(split.echo), ltRxOther, haUnknow);
            if (split.learned)
                Log(CoreText(TCoreText::LineEchoes), ltHint, haUnknow);
        }
        QueueReceived(FReassembler.Feed(split.rest));
    } else {
        FReassembler.Reset();
        FBurst.append(data);
        // An XModem receiver's answers are single control bytes: waiting for the
        // silence after each would cost more line time than the block itself.
        if (mode == smXModem && IsXModemAnswer(FBurst)) {
            FDeliveries.append({FBurst, TDelivery::Burst});
            FBurst.clear();
        }
        while (FBurst.size() >= kMaxBurst) {
            FDeliveries.append({FBurst.left(kMaxBurst), TDelivery::Burst});
            FBurst.remove(0, kMaxBurst);
        }
    }
    Deliver();
}

void TCommCtrl::OnBurstEnd()
{
    if (!FBurst.isEmpty()) {
        FDeliveries.append({FBurst, TDelivery::Burst});
        FBurst.clear();
    }
    if (IsModbusMode(G().GSerialMode)) {
        // The beginning of an echo that never completed is no echo.
        QList<TRtuReassembler::Piece> pieces = FReassembler.Feed(FEcho.Release());
        pieces += FReassembler.FlushPieces();
        QueueReceived(std::move(pieces));
    } else {
        FReassembler.Reset();
    }
    Deliver();
}

void TCommCtrl::QueueReceived(QList<TRtuReassembler::Piece> pieces)
{
    // The answer to the line's probe is the link's own business: shown, not handed on.
    for (qsizetype i = 0; i < pieces.size();) {
        if (pieces[i].isFrame && FEcho.Reply(pieces[i].bytes)) {
            LogReceived(pieces[i].bytes);
            pieces.removeAt(i);
        } else {
            ++i;
        }
    }
    QueuePieces(std::move(pieces));
}

int TCommCtrl::ProbeWaitMs() const
{
    return ProbeAnswerMs + LineTimeMs(int(qMin<quint32>(FBaudRate, INT32_MAX)), 8 + 7);
}

void TCommCtrl::HandleBurst(const QByteArray& burst)
{
    const TSerialMode mode = G().GSerialMode;
    if (mode == smFwWaitMenu || mode == smFwMenuEntered) {
        if (FOnBootMenu)
            FOnBootMenu(this, burst);
    } else if (mode == smXModem) {
        if (FOnRcvXModem)
            FOnRcvXModem(this, burst);
    } else {
        // The mode became a Modbus one while the burst was gathered: its pieces go
        // first, ahead of anything queued after the burst.
        QList<TRtuReassembler::Piece> cut = FReassembler.Feed(burst);
        cut += FReassembler.FlushPieces();
        QueuePieces(cut, true);
    }
}

void TCommCtrl::LogReceived(const QByteArray& bytes)
{
    Log(BytesToHex(bytes), ltRxOk, haUnknow);
}

void TCommCtrl::Log(const QString& text, TeLineType kind, THexAscType hat)
{
    if (FLogCtrl)
        FLogCtrl->AddLine(text, kind, FCommName, TRichEditCtrl::ChannelHat(kind, hat));
}

// ---- port list and line-setting names --------------------------------------

QStringList GetComNames()
{
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names.append(info.portName());
    std::sort(names.begin(), names.end(), NaturalLess);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

int FillComNames(QStringList& list, const QString& current)
{
    const QString wanted = current; // `current` may be an entry of `list` itself
    list = GetComNames();
    if (wanted.isEmpty())
        return -1;
    return int(list.indexOf(wanted));
}

int FillParityNames(QStringList& list, int value)
{
    return FillNames(list, kParityNames, value, 0);
}
int FillByteSizeNames(QStringList& list, int value)
{
    return FillNames(list, kByteSizeNames, value, 3);
}
int FillStopBitsNames(QStringList& list, int value)
{
    return FillNames(list, kStopBitsNames, value, 0);
}

TParity StrToParity(const QString& name)
{
    return TParity(IndexOfName(kParityNames, name, 0));
}
TByteSize StrToByteSize(const QString& name)
{
    return TByteSize(IndexOfName(kByteSizeNames, name, 3));
}
TStopBits StrToStopBits(const QString& name)
{
    return TStopBits(IndexOfName(kStopBitsNames, name, 0));
}

QString ParityToStr(TParity value)
{
    const int i = int(value);
    return QLatin1String(kParityNames[(i >= 0 && i < int(kParityNames.size())) ? i : 0]);
}

QString ByteSizeToStr(TByteSize value)
{
    const int i = int(value);
    return QLatin1String(kByteSizeNames[(i >= 0 && i < int(kByteSizeNames.size())) ? i : 3]);
}

QString StopBitsToStr(TStopBits value)
{
    const int i = int(value);
    return QLatin1String(kStopBitsNames[(i >= 0 && i < int(kStopBitsNames.size())) ? i : 0]);
}
