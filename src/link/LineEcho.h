#pragma once
#include <QByteArray>

// What a serial line does with the bytes this side sends. Many two-wire RS485
// adapters hear their own transmission: every request comes back while it is sent,
// before any reply can. The echo is taken out of the received bytes and never taken
// for a reply.
//
// A read or write-multiple request coming back proves that the line echoes (no reply
// looks like one), and its reply coming without it proves that it does not. A
// write-single (coil or register) reply repeats the request byte for byte, so there
// the echo and the reply can only be told apart by knowing the line: on a line that
// echoes the first copy is the echo and the second the reply; on one that does not,
// the only copy is the reply. A line not known yet is learned first with a read of
// the item written (ProbeFor), which the link sends and answers itself.
class TLineEcho {
public:
    enum class TLine { Unknown, Echoes, Silent };

    // What came in, with the echo of the request in flight taken out.
    struct TSplit {
        QByteArray echo;      // the whole echo, once it is complete
        QByteArray rest;      // everything else, for the reassembler
        bool learned = false; // this echo showed the line to echo
    };

    // A request went out; `probe` marks the link's own read that learns the line.
    void Sent(const QByteArray& frame, bool probe = false);
    // Nothing in flight is echoed any more (the line left Modbus operation).
    void Forget();
    // Takes the echo out of received bytes. Bytes that may still become the echo are
    // held back until the rest of it (or something else) comes.
    TSplit Take(const QByteArray& bytes);
    // The bytes held back as a beginning of the echo that never completed (the line
    // fell silent, or the next request goes out): they go on as received.
    QByteArray Release();
    // A CRC-valid frame came: a reply without an echo before it shows a line that does
    // not echo. True when it answers the link's probe (which nobody else waits for).
    bool Reply(const QByteArray& frame);

    // The reply to `request` repeats it byte for byte and the line is not known yet:
    // it has to be learned before the request goes out.
    bool WantsProbe(const QByteArray& request) const;
    // The probe for such a request: a read of the coil or register it writes, at the
    // same address, CRC included.
    static QByteArray ProbeFor(const QByteArray& request);
    bool ProbeUnderWay() const { return FProbe != TProbe::None; }
    bool ProbeAnswered() const { return FProbe == TProbe::Answered; }
    // The probe's wait is over: with no echo by now the line does not echo.
    void EndProbe();

    TLine Line() const { return FLine; }
    // A new line (the port opened or closed): nothing known.
    void Reset() { *this = TLineEcho(); }

    // A request whose reply repeats it byte for byte (function 5 or 6).
    static bool RepliesRepeat(const QByteArray& frame);
    // A request no reply can look like (a read, a write of several coils or
    // registers): a copy of it is always its echo.
    static bool NeverItsReply(const QByteArray& frame);

private:
    enum class TProbe { None, Sent, Answered };

    QByteArray FInFlight;   // the request last sent
    qsizetype FMatched = 0; // bytes of its echo received so far
    bool FArmed = false;    // its echo is looked for
    bool FEchoSeen = false; // its echo came
    TLine FLine = TLine::Unknown;
    TProbe FProbe = TProbe::None;
};
