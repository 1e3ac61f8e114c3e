#include "link/LineEcho.h"
#include "link/ModbusRtu.h"

#include <gtest/gtest.h>

namespace {

using TLine = TLineEcho::TLine;

QByteArray F(const char* hexWithoutCrc)
{
    return AppendCrc(QByteArray::fromHex(hexWithoutCrc));
}

const QByteArray kRead = F("010310880010");    // read 16 registers from 4232
const QByteArray kCoilOn = F("01050003FF00");  // DO-4 on; its reply is the same bytes
const QByteArray kCommand = F("010600B30001"); // restart; its reply is the same bytes
const QByteArray kWriteMany = F("0110006A0004080000000000000000");
const QByteArray kWriteManyReply = F("0110006A0004"); // its first six bytes are the request's

// Puts a line into a known state the way traffic would.
void Learn(TLineEcho& e, TLine line)
{
    if (line == TLine::Unknown)
        return;
    e.Sent(kRead);
    if (line == TLine::Echoes)
        e.Take(kRead);
    e.Take(F("0103020001"));
    e.Reply(F("0103020001"));
    ASSERT_EQ(e.Line(), line);
}

// Feeds `stream` cut at `cuts` and gathers what comes out.
TLineEcho::TSplit TakeInChunks(TLineEcho& e, const QByteArray& stream, const QList<int>& cuts)
{
    TLineEcho::TSplit all;
    qsizetype pos = 0;
    QList<int> ends = cuts;
    ends.append(int(stream.size()));
    for (int end : ends) {
        const TLineEcho::TSplit s = e.Take(stream.mid(pos, end - pos));
        all.echo += s.echo;
        all.rest += s.rest;
        all.learned |= s.learned;
        pos = end;
    }
    all.rest += e.Release();
    return all;
}

} // namespace

// What comes back after a request, on each kind of line: the echo is taken out (and
// only it), in whatever pieces the bytes arrive, and the line is learned from it.
TEST(LineEcho, TakesOutTheEchoAndNothingElse)
{
    struct Case {
        const char* what;
        TLine line; // before the request
        QByteArray request;
        QByteArray received;
        QList<int> cuts;
        QByteArray echo; // taken out
        QByteArray rest; // handed on, in order
        bool learned;    // the line was found to echo just now
        TLine lineAfter;
    };
    const QByteArray reply = F("01032000") + QByteArray(30, '\x11');
    const Case cases[] = {
        {"read echoed, then its reply", TLine::Unknown, kRead, kRead + reply, {}, kRead, reply, true, TLine::Echoes},
        {"read echoed byte by byte",
         TLine::Unknown,
         kRead,
         kRead + reply,
         {1, 2, 3, 4, 5, 6, 7, 9},
         kRead,
         reply,
         true,
         TLine::Echoes},
        {"read echoed on a line known to echo",
         TLine::Echoes,
         kRead,
         kRead + reply,
         {},
         kRead,
         reply,
         false,
         TLine::Echoes},
        {"read answered without echo", TLine::Unknown, kRead, reply, {1, 2}, {}, reply, false, TLine::Unknown},
        {"read whose echo was cut short",
         TLine::Unknown,
         kRead,
         kRead.left(5),
         {},
         {},
         kRead.left(5),
         false,
         TLine::Unknown},
        {"write-multiple echoed",
         TLine::Unknown,
         kWriteMany,
         kWriteMany + kWriteManyReply,
         {6},
         kWriteMany,
         kWriteManyReply,
         true,
         TLine::Echoes},
        {"write-multiple reply that begins like the request",
         TLine::Silent,
         kWriteMany,
         kWriteManyReply,
         {6},
         {},
         kWriteManyReply,
         false,
         TLine::Silent},
        {"coil write on a line that echoes: the second copy is the reply",
         TLine::Echoes,
         kCoilOn,
         kCoilOn + kCoilOn,
         {},
         kCoilOn,
         kCoilOn,
         false,
         TLine::Echoes},
        {"coil write on a line that echoes, no module",
         TLine::Echoes,
         kCoilOn,
         kCoilOn,
         {3},
         kCoilOn,
         {},
         false,
         TLine::Echoes},
        {"coil write on a line that does not echo",
         TLine::Silent,
         kCoilOn,
         kCoilOn,
         {},
         {},
         kCoilOn,
         false,
         TLine::Silent},
        {"register write on a line not known: taken as it comes",
         TLine::Unknown,
         kCommand,
         kCommand,
         {},
         {},
         kCommand,
         false,
         TLine::Unknown},
        {"unknown function (a console frame) on a line not known",
         TLine::Unknown,
         F("01080000A537"),
         F("01080000A537"),
         {},
         {},
         F("01080000A537"),
         false,
         TLine::Unknown},
        {"noise before the echo",
         TLine::Unknown,
         kRead,
         QByteArray("\x00", 1) + kRead,
         {},
         {},
         QByteArray("\x00", 1) + kRead,
         false,
         TLine::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TLineEcho e;
        Learn(e, c.line);
        e.Sent(c.request);
        const TLineEcho::TSplit s = TakeInChunks(e, c.received, c.cuts);
        EXPECT_EQ(s.echo.toHex(' '), c.echo.toHex(' '));
        EXPECT_EQ(s.rest.toHex(' '), c.rest.toHex(' '));
        EXPECT_EQ(s.learned, c.learned);
        EXPECT_EQ(e.Line(), c.lineAfter);
    }
}

// A reply without an echo before it shows a line that does not echo, but only a
// reply to a request that no reply can look like; one seen echo is never undone.
TEST(LineEcho, RepliesWithoutEchoShowALineThatDoesNotEcho)
{
    struct Case {
        const char* what;
        TLine line;
        QByteArray request;
        QByteArray reply;
        TLine lineAfter;
    };
    const Case cases[] = {
        {"read reply", TLine::Unknown, kRead, F("0103020001"), TLine::Silent},
        {"exception to a read", TLine::Unknown, kRead, F("018302"), TLine::Silent},
        {"write-multiple reply", TLine::Unknown, kWriteMany, kWriteManyReply, TLine::Silent},
        {"another module's reply", TLine::Unknown, kRead, F("0203020001"), TLine::Unknown},
        {"coil write reply: could be its echo", TLine::Unknown, kCoilOn, kCoilOn, TLine::Unknown},
        {"read reply on a line known to echo", TLine::Echoes, kRead, F("0103020001"), TLine::Echoes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TLineEcho e;
        Learn(e, c.line);
        e.Sent(c.request);
        EXPECT_FALSE(e.Reply(c.reply)); // no probe in flight: handed on
        EXPECT_EQ(e.Line(), c.lineAfter);
    }
    // The echo comes before any reply: once it came, the reply proves nothing else.
    TLineEcho e;
    e.Sent(kRead);
    e.Take(kRead);
    e.Reply(F("0103020001"));
    EXPECT_EQ(e.Line(), TLine::Echoes);
}

// A write whose reply repeats it waits, on a line not known, for a read of the item
// it writes; the answer to that read stays with the link, and the line is known after
// it whatever happened.
TEST(LineEcho, AWriteThatItsReplyRepeatsIsPrecededByAProbeOnALineNotKnown)
{
    EXPECT_EQ(TLineEcho::ProbeFor(kCoilOn), F("010100030001"));
    EXPECT_EQ(TLineEcho::ProbeFor(kCommand), F("010300B30001"));
    EXPECT_TRUE(TLineEcho::ProbeFor(kRead).isEmpty());
    EXPECT_TRUE(TLineEcho::ProbeFor(QByteArray("\x01\x05", 2)).isEmpty());

    struct Case {
        const char* what;
        bool echoes;   // the adapter sends the probe back
        bool answered; // a module answers it
        TLine lineAfter;
    };
    const Case cases[] = {
        {"echo and a module", true, true, TLine::Echoes},
        {"echo, no module", true, false, TLine::Echoes},
        {"no echo, a module", false, true, TLine::Silent},
        {"no echo, no module", false, false, TLine::Silent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TLineEcho e;
        ASSERT_TRUE(e.WantsProbe(kCoilOn));
        EXPECT_FALSE(e.WantsProbe(kRead));
        const QByteArray probe = TLineEcho::ProbeFor(kCoilOn);
        e.Sent(probe, true);
        EXPECT_TRUE(e.ProbeUnderWay());
        if (c.echoes) {
            EXPECT_EQ(e.Take(probe).echo, probe);
        }
        const QByteArray answer = F("01010101");
        if (c.answered) {
            EXPECT_EQ(e.Take(answer).rest, answer);
            EXPECT_FALSE(e.Reply(F("02010101"))); // some other module's: not the answer
            EXPECT_TRUE(e.Reply(answer));
            EXPECT_TRUE(e.ProbeAnswered());
            EXPECT_FALSE(e.Reply(answer)); // a second copy is no answer of the probe
        }
        e.EndProbe();
        EXPECT_FALSE(e.ProbeUnderWay());
        EXPECT_EQ(e.Line(), c.lineAfter);
        EXPECT_FALSE(e.WantsProbe(kCoilOn));
        // The write itself: its first copy is the echo exactly where the line echoes.
        e.Sent(kCoilOn);
        const TLineEcho::TSplit s = e.Take(kCoilOn);
        EXPECT_EQ(s.echo.isEmpty(), !c.echoes);
        EXPECT_EQ(s.rest.isEmpty(), c.echoes);
    }
    // A new line is learned anew.
    TLineEcho e;
    Learn(e, TLine::Echoes);
    e.Reset();
    EXPECT_EQ(e.Line(), TLine::Unknown);
    EXPECT_TRUE(e.WantsProbe(kCommand));
}
