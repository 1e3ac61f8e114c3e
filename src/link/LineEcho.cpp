#include "LineEcho.h"

#include "ModbusRtu.h"

namespace {

quint8 At(const QByteArray& b, qsizetype i)
{
    return i >= 0 && i < b.size() ? quint8(b[i]) : 0;
}

// The reply comes from the request's address with its function code (an exception
// included).
bool Answers(const QByteArray& reply, const QByteArray& request)
{
    return reply.size() >= 5 && request.size() >= 2 && At(reply, 0) == At(request, 0) &&
           (At(reply, 1) & 0x7F) == At(request, 1);
}

} // namespace

bool TLineEcho::RepliesRepeat(const QByteArray& frame)
{
    return frame.size() == 8 && (At(frame, 1) == 5 || At(frame, 1) == 6);
}

bool TLineEcho::NeverItsReply(const QByteArray& frame)
{
    const quint8 fn = At(frame, 1);
    return frame.size() >= 8 && ((fn >= 1 && fn <= 4) || fn == 15 || fn == 16);
}

void TLineEcho::Sent(const QByteArray& frame, bool probe)
{
    FInFlight = frame;
    FMatched = 0;
    FEchoSeen = false;
    // Any other request is looked for only on a line known to echo: elsewhere its
    // reply may repeat it, and the only copy is the reply.
    FArmed = !frame.isEmpty() && (FLine == TLine::Echoes || NeverItsReply(frame));
    FProbe = probe ? TProbe::Sent : TProbe::None;
}

void TLineEcho::Forget()
{
    FInFlight.clear();
    FMatched = 0;
    FArmed = false;
    FEchoSeen = false;
    FProbe = TProbe::None;
}

TLineEcho::TSplit TLineEcho::Take(const QByteArray& bytes)
{
    TSplit s;
    if (!FArmed) {
        s.rest = bytes;
        return s;
    }
    qsizetype i = 0;
    while (i < bytes.size() && FMatched < FInFlight.size() && bytes[i] == FInFlight[FMatched]) {
        ++i;
        ++FMatched;
    }
    if (FMatched == FInFlight.size()) {
        FArmed = false;
        FMatched = 0;
        FEchoSeen = true;
        s.echo = FInFlight;
        s.rest = bytes.mid(i);
        if (FLine != TLine::Echoes) {
            FLine = TLine::Echoes;
            s.learned = true;
        }
        return s;
    }
    if (i == bytes.size())
        return s; // all of it may still be the echo
    // Not the echo after all: what was held back goes on first.
    s.rest = FInFlight.left(FMatched) + bytes.mid(i);
    FArmed = false;
    FMatched = 0;
    return s;
}

QByteArray TLineEcho::Release()
{
    const QByteArray held = FInFlight.left(FMatched);
    FMatched = 0;
    FArmed = false;
    return held;
}

bool TLineEcho::Reply(const QByteArray& frame)
{
    if (!Answers(frame, FInFlight))
        return false;
    // On a line that echoes, the echo comes before any reply can.
    if (!FEchoSeen && FLine == TLine::Unknown && NeverItsReply(FInFlight))
        FLine = TLine::Silent;
    if (FProbe != TProbe::Sent)
        return false;
    FProbe = TProbe::Answered;
    return true;
}

bool TLineEcho::WantsProbe(const QByteArray& request) const
{
    return FLine == TLine::Unknown && RepliesRepeat(request);
}

QByteArray TLineEcho::ProbeFor(const QByteArray& request)
{
    if (!RepliesRepeat(request))
        return QByteArray();
    const quint16 item = quint16(At(request, 2) << 8 | At(request, 3));
    return AppendCrc(BuildReadRequest(At(request, 0), At(request, 1) == 5 ? 1 : 3, item, 1));
}

void TLineEcho::EndProbe()
{
    // The echo comes whether or not a module answers: none by now, none at all.
    if (FLine == TLine::Unknown)
        FLine = TLine::Silent;
    FProbe = TProbe::None;
}
