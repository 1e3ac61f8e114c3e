#include "link/RtuReassembler.h"
#include "link/ModbusRtu.h"
#include "util/HexText.h"

#include <gtest/gtest.h>

namespace {

QByteArray Hex(const char* text)
{
    QByteArray out;
    EXPECT_TRUE(HexToBytes(QString::fromLatin1(text), out));
    return out;
}

// Feeds `stream` in the given chunk sizes and collects every piece.
QList<TRtuReassembler::Piece> FeedChunks(const QByteArray& stream, const QList<int>& cuts)
{
    TRtuReassembler r;
    QList<TRtuReassembler::Piece> out;
    qsizetype pos = 0;
    for (int cut : cuts) {
        out += r.Feed(stream.mid(pos, cut - pos));
        pos = cut;
    }
    out += r.Feed(stream.mid(pos));
    out += r.FlushPieces();
    return out;
}

QList<QByteArray> Frames(const QList<TRtuReassembler::Piece>& pieces)
{
    QList<QByteArray> out;
    for (const auto& p : pieces)
        if (p.isFrame)
            out.append(p.bytes);
    return out;
}

const QByteArray kRead = Hex("01 03 02 00 2A 39 9B");
const QByteArray kEcho = AppendCrc(Hex("01 06 00 B3 00 01"));
const QByteArray kExc = Hex("01 83 02 C0 F1");
const QByteArray kName = AppendCrc(Hex("07 03 20") + QByteArray(32, 'A'));

} // namespace

TEST(RtuReassembler, EverySplitPositionGivesTheFrame)
{
    for (const QByteArray& frame : {kRead, kEcho, kExc, kName}) {
        for (int cut = 1; cut < frame.size(); ++cut) {
            const auto pieces = FeedChunks(frame, {cut});
            ASSERT_EQ(pieces.size(), 1) << "cut " << cut;
            EXPECT_TRUE(pieces[0].isFrame);
            EXPECT_EQ(pieces[0].bytes, frame);
        }
    }
}

TEST(RtuReassembler, FalseFrameInsideAReplyStillArrivingIsNotTaken)
{
    // Replies whose data holds a shorter CRC-valid frame: an exception reply inside a
    // 3-register read, a whole read reply inside a device-name read, a write echo in
    // a 4-register read. Cut in two anywhere, each still comes out whole and alone.
    struct Case {
        const char* name;
        QByteArray reply;
        QByteArray inner;
    } cases[] = {
        {"exception inside a read", Hex("01 03 06 01 83 02 C0 F1 00 21 6E"), kExc},
        {"read reply inside a name", AppendCrc(Hex("07 03 20") + kRead + QByteArray(25, 'A')), kRead},
        {"write echo inside a read", AppendCrc(Hex("01 03 0A 00") + kEcho + Hex("00")), kEcho},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(AcceptResponse(c.reply)) << c.name;
        ASSERT_TRUE(c.reply.indexOf(c.inner, 1) > 0) << c.name;
        for (int cut = 1; cut < c.reply.size(); ++cut) {
            const auto pieces = FeedChunks(c.reply, {cut});
            ASSERT_EQ(pieces.size(), 1) << c.name << ", cut " << cut;
            EXPECT_TRUE(pieces[0].isFrame) << c.name << ", cut " << cut;
            EXPECT_EQ(pieces[0].bytes, c.reply) << c.name << ", cut " << cut;
        }
    }
}

TEST(RtuReassembler, OneByteAtATime)
{
    const QByteArray stream = kRead + kEcho + kExc;
    QList<int> cuts;
    for (int i = 1; i < stream.size(); ++i)
        cuts.append(i);
    EXPECT_EQ(Frames(FeedChunks(stream, cuts)), (QList<QByteArray>{kRead, kEcho, kExc}));
}

TEST(RtuReassembler, GluedFramesAreAllDelivered)
{
    // Two or three replies in one read, split anywhere in a second pass.
    const QByteArray stream = kName + kRead + kExc;
    EXPECT_EQ(Frames(FeedChunks(stream, {})), (QList<QByteArray>{kName, kRead, kExc}));
    for (int cut = 1; cut < stream.size(); ++cut)
        EXPECT_EQ(Frames(FeedChunks(stream, {cut})), (QList<QByteArray>{kName, kRead, kExc})) << cut;
}

TEST(RtuReassembler, GarbageBeforeAndBetweenFramesIsSetApart)
{
    const QByteArray noise = Hex("FF 00 13 37");
    const QByteArray stream = noise + kRead + Hex("55") + kEcho;
    const auto pieces = FeedChunks(stream, {});
    ASSERT_EQ(pieces.size(), 4);
    EXPECT_FALSE(pieces[0].isFrame);
    EXPECT_EQ(pieces[0].bytes, noise);
    EXPECT_EQ(pieces[1].bytes, kRead);
    EXPECT_FALSE(pieces[2].isFrame);
    EXPECT_EQ(pieces[2].bytes, Hex("55"));
    EXPECT_EQ(pieces[3].bytes, kEcho);
}

TEST(RtuReassembler, CorruptFrameNeverBecomesAFrame)
{
    QByteArray bad = kRead;
    bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 0x01);
    TRtuReassembler r;
    EXPECT_TRUE(r.Feed(bad).isEmpty()); // it may still be the start of something
    EXPECT_EQ(r.Flush(), bad);          // silence: handed out unframed
    // A good frame after the bad one resynchronises.
    const auto pieces = FeedChunks(bad + kRead, {});
    EXPECT_EQ(Frames(pieces), QList<QByteArray>{kRead});
    EXPECT_EQ(pieces.first().bytes, bad);
}

TEST(RtuReassembler, PendingBytesStayBounded)
{
    TRtuReassembler r;
    // A header announcing a long read reply, followed by endless noise without a frame.
    QByteArray noise = Hex("01 03 FF");
    for (int i = 0; i < 5000; ++i)
        noise.append(char(0x5A));
    const auto pieces = r.Feed(noise);
    EXPECT_LE(r.PendingSize(), TRtuReassembler::MaxPending);
    qsizetype total = r.PendingSize();
    for (const auto& p : pieces) {
        EXPECT_FALSE(p.isFrame);
        total += p.bytes.size();
    }
    EXPECT_EQ(total, noise.size()); // nothing lost silently, nothing invented
}
