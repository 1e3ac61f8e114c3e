/*
 * Feeds byte chunks to the request framer, computes line times and passes replies through the
 * fault injector, comparing each result with fixed values. The framer keeps unfinished bytes
 * between calls, so those tests check both the pieces that came out and the count still pending.
 * The injector draws from a seeded generator, which lets the tests demand repeatable results and
 * bounded counts. Neither part waits for real time: delays appear as numbers in the bursts.
 */
#include "SimTestSupport.h"
#include "sim/SimFaults.h"
#include "sim/SimLineTiming.h"
#include "sim/SimRequestFramer.h"

namespace {
// Turns the framer's pieces into text, "F " for a frame and "J " for junk, in the order they came
// out. The framer is passed by reference so that the caller can check what is still pending
// afterwards.
QStringList Cut(TSimRequestFramer& framer, const QList<QByteArray>& chunks)
{
    QStringList out;
    for (const QByteArray& c : chunks)
        for (const auto& piece : framer.Feed(c))
            out.append((piece.isFrame ? "F " : "J ") + BytesToHex(piece.bytes).trimmed());
    return out;
}
} // namespace

TEST(SimRequestFramer, CutsRequestsByLengthAndCrc)
{
    const QByteArray read = AppendCrc(BuildReadRequest(1, 3, 4232, 16));
    const QByteArray write16 = AppendCrc(BuildWriteMultipleRegisters(7, 106, Hex("25 06 29 14 05 09 00 07")));
    const QByteArray coil = AppendCrc(BuildWriteSingleCoil(1, 2, true));
    const QByteArray fn7 = AppendCrc(Hex("01 07")); // no fixed layout: framed by its CRC
    // Ten coils (00 0A) need two data bytes, FF and 03: eight bits in the first and the last two
    // in the second.
    const QByteArray fn15 = AppendCrc(Hex("01 0F 00 00 00 0A 02 FF 03"));
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
        QStringList pieces;
        qsizetype pending;
    } cases[] = {
        {"one read", {read}, {"F " + BytesToHex(read).trimmed()}, 0},
        {"two requests in one chunk",
         {read + write16},
         {"F " + BytesToHex(read).trimmed(), "F " + BytesToHex(write16).trimmed()},
         0},
        {"a write in three chunks",
         {write16.left(3), write16.mid(3, 5), write16.mid(8)},
         {"F " + BytesToHex(write16).trimmed()},
         0},
        {"noise before a request", {Hex("FF 00 13") + coil}, {"J FF 00 13", "F " + BytesToHex(coil).trimmed()}, 0},
        {"unknown function framed by CRC",
         {fn7 + read},
         {"F " + BytesToHex(fn7).trimmed(), "F " + BytesToHex(read).trimmed()},
         0},
        {"write multiple coils", {fn15}, {"F " + BytesToHex(fn15).trimmed()}, 0},
        {"half a request waits", {read.left(5)}, {}, 5},
        {"bad CRC is no frame", {read.left(6) + Hex("00 00")}, {}, 8},
    };
    // A new framer for each row keeps one row's leftovers out of the next. In the last row all 8
    // bytes stay pending: a failed CRC alone does not yet turn them into junk.
    for (const Case& c : cases) {
        TSimRequestFramer framer;
        EXPECT_EQ(Cut(framer, c.chunks), c.pieces) << c.name;
        EXPECT_EQ(framer.PendingSize(), c.pending) << c.name;
    }
}

TEST(SimRequestFramer, FalseFrameInsideARequestStillArrivingIsNotTaken)
{
    // A write whose data is itself a whole read request with its CRC: cut in two
    // anywhere, only the write comes out.
    const QByteArray inner = AppendCrc(BuildReadRequest(1, 3, 0, 1));
    const QByteArray write16 = AppendCrc(BuildWriteMultipleRegisters(1, 100, inner));
    // The inner read is 8 bytes long and starts behind the 7 header bytes of the write. At cut 15
    // it has arrived completely, CRC included, while the write still lacks its own two CRC bytes;
    // that is where a hasty framer would report the read.
    for (int cut = 1; cut < write16.size(); ++cut) {
        TSimRequestFramer framer;
        EXPECT_EQ(Cut(framer, {write16.left(cut), write16.mid(cut)}), QStringList{"F " + BytesToHex(write16).trimmed()})
            << "cut " << cut;
        EXPECT_EQ(framer.PendingSize(), 0) << "cut " << cut;
    }
}

TEST(SimRequestFramer, ResynchronisesAndStaysBounded)
{
    TSimRequestFramer framer;
    // A broken request, then a good one: the good one is found behind the junk.
    const QByteArray good = AppendCrc(BuildReadRequest(2, 1, 0, 8));
    // The first request lacks its last CRC byte, so the first byte of the good one lands in that
    // place. Cutting by length alone would swallow it and lose the good request.
    const QStringList pieces = Cut(framer, {AppendCrc(BuildReadRequest(2, 3, 0, 1)).left(7), good});
    // An assertion that stops the test, because the next lines index both pieces.
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_TRUE(pieces[0].startsWith("J "));
    EXPECT_EQ(pieces[1], "F " + BytesToHex(good).trimmed());
    // Endless noise never grows the buffer past its bound; a flush empties it.
    qsizetype in = 0, out = 0;
    // Feeds 50 chunks of 97 bytes, 4850 in all. The framer is the one used above, and the byte
    // balance below works because the good request left nothing pending in it.
    for (int i = 0; i < 50; ++i) {
        QByteArray noise(97, char(0x55 + i));
        in += noise.size();
        for (const auto& p : framer.Feed(noise))
            out += p.bytes.size();
        EXPECT_LE(framer.PendingSize(), TSimRequestFramer::MaxPending);
    }
    out += framer.Flush().size();
    // Whatever was fed must come out again, as pieces or through the flush: bytes may be called
    // junk but may not vanish or be doubled.
    EXPECT_EQ(in, out);
    EXPECT_EQ(framer.PendingSize(), 0);
}

TEST(SimLineTiming, LineTimeOfRequestGapAndReply)
{
    // 8 bytes (8334 us), 3.5 characters (3646 us), 37 bytes (38542 us) at 9600 baud,
    // each rounded up to whole microseconds.
    EXPECT_EQ(SimLineTiming::ReplyDoneUs(9600, 8, 37), 8334 + 3646 + 38542);
    // A character counts as 10 bits: 80 bits at 115200 baud take 694.4 us, rounded up to 695. Baud
    // 0 in the next check yields no line time at all.
    EXPECT_EQ(SimLineTiming::CharsUs(115200, 8), 695);
    EXPECT_EQ(SimLineTiming::ReplyDoneUs(0, 8, 37), 0);
    struct Case {
        int baud, silence;
    } cases[] = {{0, 62}, {1200, 62}, {9600, 62}, {9601, 41}, {19200, 41}, {115200, 31}, {230400, 20}};
    // 9600 and 9601 sit on both sides of a step from 62 to 41 ms. The split gap must exceed the
    // silence at each speed, or the two halves of a split reply would not be separated by a pause
    // the tool notices.
    for (const Case& c : cases) {
        EXPECT_EQ(SimLineTiming::ToolSilenceMs(c.baud), c.silence) << c.baud;
        EXPECT_GT(SimLineTiming::SplitGapMs(c.baud), c.silence) << c.baud;
    }
}

TEST(SimFaults, EachFaultDoesWhatItSays)
{
    const QByteArray reply = AppendCrc(Hex("01 03 02 00 2A"));
    // Takes the configuration by value, so the fixed gap does not leak into the caller's copy, and
    // builds a new injector with the same seed for each call. Repeated calls with one
    // configuration therefore start from the same state.
    auto shape = [&](TSimFaultConfig config) {
        config.splitGapMs = 150;
        TSimFaultInjector injector(config, 99);
        return injector.Shape(reply);
    };
    TSimFaultConfig none;
    EXPECT_EQ(shape(none).size(), 1);
    EXPECT_EQ(shape(none)[0].bytes, reply);
    EXPECT_EQ(shape(none)[0].atMs, 0);

    TSimFaultConfig drop;
    drop.drop = 1.0;
    EXPECT_TRUE(shape(drop).isEmpty());

    TSimFaultConfig corrupt;
    corrupt.corrupt = 1.0;
    // value(0) yields an empty burst if the list is empty, so a wrongly dropped reply fails the
    // size check instead of indexing past the end.
    const QByteArray bad = shape(corrupt).value(0).bytes;
    EXPECT_EQ(bad.size(), reply.size());
    // Damage is confined to the last byte, which belongs to the CRC: the length and the data stay
    // as they were, yet the reply must be rejected.
    EXPECT_EQ(bad.left(reply.size() - 1), reply.left(reply.size() - 1));
    EXPECT_FALSE(AcceptResponse(bad));

    TSimFaultConfig split;
    split.split = 1.0;
    split.delayMs = 20;
    const QList<TSimBurst> parts = shape(split);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].bytes + parts[1].bytes, reply);
    EXPECT_EQ(parts[0].atMs, 20);
    // The gap is added to the delay: 20 + 150 = 170 ms.
    EXPECT_EQ(parts[1].atMs, 170);

    TSimFaultConfig garbage;
    garbage.garbage = 1.0;
    const QByteArray noisy = shape(garbage).value(0).bytes;
    EXPECT_GT(noisy.size(), reply.size());
    // The noise goes in front, and the reply behind it stays whole.
    EXPECT_TRUE(noisy.endsWith(reply));
}

TEST(SimFaults, ProbabilitiesHoldAndTheSeedRepeats)
{
    TSimFaultConfig config;
    config.drop = 0.25;
    config.corrupt = 0.25;
    auto run = [&](quint32 seed) {
        // One injector serves all 2000 replies, so the trace depends on the seed and on the order
        // of the draws.
        TSimFaultInjector injector(config, seed);
        QString trace;
        for (int i = 0; i < 2000; ++i) {
            const auto bursts = injector.Shape(AppendCrc(Hex("01 06 00 B3 00 01")));
            // Emptiness is tested first because a dropped reply has no bursts[0] to look at.
            trace += bursts.isEmpty() ? 'd' : AcceptResponse(bursts[0].bytes) ? '.' : 'c';
        }
        return trace;
    };
    const QString a = run(5);
    EXPECT_EQ(a, run(5));
    EXPECT_NE(a, run(6));
    // 25 % dropped; of the rest 25 % corrupted: about 500 and 375 of 2000.
    EXPECT_NEAR(a.count('d'), 500, 80);
    // The standard deviations are about 19 and 17, so a margin of 80 is more than four of them;
    // with fixed seeds the outcome does not vary between runs.
    EXPECT_NEAR(a.count('c'), 375, 80);
}
