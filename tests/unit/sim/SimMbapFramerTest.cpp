// Modbus TCP requests cut out of a TCP stream; requests that cannot be believed are
// dropped, and the ones behind them still come through.
#include "sim/SimMbapFramer.h"
#include "util/HexText.h"

#include <gtest/gtest.h>

namespace {

// Bad hex text in a test is reported as a failure here, with the text itself, rather than as a
// puzzling mismatch later.
QByteArray Hex(const char* text)
{
    QByteArray out;
    EXPECT_TRUE(HexToBytes(QString::fromLatin1(text), out)) << text;
    return out;
}

// Pieces as text: "R:<hex>" for a request, "D:<hex>" for dropped bytes.
QStringList Cut(TSimMbapFramer& f, const QByteArray& bytes)
{
    QStringList out;
    for (const TSimMbapFramer::Piece& p : f.Feed(bytes)) {
        out.append((p.isRequest ? QStringLiteral("R:") : QStringLiteral("D:")) + BytesToHex(p.bytes).trimmed());
        // Each dropped piece must carry a reason and a request must carry none, so this check runs
        // for all the tests that go through Cut.
        EXPECT_EQ(p.why.isEmpty(), p.isRequest) << qPrintable(p.why);
    }
    return out;
}

// Parses and prints the hex again, which gives the expected text the same spacing and letter case
// as Cut produces.
QString R(const char* hex)
{
    return QStringLiteral("R:") + BytesToHex(Hex(hex)).trimmed();
}
QString D(const char* hex)
{
    return QStringLiteral("D:") + BytesToHex(Hex(hex)).trimmed();
}

} // namespace

// The length field counts the unit id and everything behind it: 6 for a read, 0B for the write
// with four data bytes. Where it contradicts a known function, the drop follows the function's own
// layout. Length 0A would claim 16 bytes in total and length 04 only 10, but 12 are dropped both
// times, so the next read starts at the right byte.
TEST(SimMbapFramer, RequestsAndWhatIsDropped)
{
    const char* read = "00 01 00 00 00 06 01 03 00 B1 00 01";
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList pieces;
        qsizetype pending;
    } cases[] = {
        {"a read", Hex(read), {R(read)}, 0},
        {"two in one segment",
         Hex("00 01 00 00 00 06 01 03 00 B1 00 01 00 02 00 00 00 06 07 01 00 00 00 04"),
         {R(read), R("00 02 00 00 00 06 07 01 00 00 00 04")},
         0},
        {"a write of two registers",
         Hex("12 34 00 00 00 0B 01 10 10 75 00 02 04 00 01 00 02"),
         {R("12 34 00 00 00 0B 01 10 10 75 00 02 04 00 01 00 02")},
         0},
        {"a header only waits", Hex("00 01 00 00 00 06 01"), {}, 7},
        {"a write without its data waits", Hex("00 01 00 00 00 0B 01 10 10 75 00 02 04 00"), {}, 14},
        {"an unknown function is cut by its length",
         Hex("00 09 00 00 00 03 01 2B 0E"),
         {R("00 09 00 00 00 03 01 2B 0E")},
         0},
        {"protocol id 1, cut by its length, then a read",
         Hex("00 05 00 01 00 06 01 03 00 B1 00 01 00 01 00 00 00 06 01 03 00 B1 00 01"),
         {D("00 05 00 01 00 06 01 03 00 B1 00 01"), R(read)},
         0},
        {"length too long for the read, then a read",
         Hex("00 05 00 00 00 0A 01 03 00 B1 00 01 00 01 00 00 00 06 01 03 00 B1 00 01"),
         {D("00 05 00 00 00 0A 01 03 00 B1 00 01"), R(read)},
         0},
        {"length too short for the read, then a read",
         Hex("00 05 00 00 00 04 01 03 00 B1 00 01 00 01 00 00 00 06 01 03 00 B1 00 01"),
         {D("00 05 00 00 00 04 01 03 00 B1 00 01"), R(read)},
         0},
        {"length that disagrees with the byte count of a write",
         Hex("00 05 00 00 00 09 01 10 10 75 00 02 04 00 01 00 02"),
         {D("00 05 00 00 00 09 01 10 10 75 00 02 04 00 01 00 02")},
         0},
        {"length 1 with an unknown function: nothing can be believed",
         Hex("00 05 00 00 00 01 01 2B 00 00 00 06"),
         {D("00 05 00 00 00 01 01 2B 00 00 00 06")},
         0},
        {"protocol id and length both wrong",
         Hex("00 05 12 34 FF FF 01 03 00 00"),
         {D("00 05 12 34 FF FF 01 03 00 00")},
         0},
    };
    // A new framer for each row, since pending bytes would otherwise run into the next one.
    // Pending 7 and 14 in the waiting rows are the full inputs: nothing is handed out early.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSimMbapFramer f;
        EXPECT_EQ(Cut(f, c.bytes), c.pieces);
        EXPECT_EQ(f.PendingSize(), c.pending);
    }
}

TEST(SimMbapFramer, ByteByByteAndReplies)
{
    // A request that arrives one byte at a time comes out once, whole.
    const QByteArray write = Hex("12 34 00 00 00 0B 01 10 10 75 00 02 04 00 01 00 02");
    TSimMbapFramer f;
    QStringList pieces;
    // Seventeen calls of one byte each. The framer has to keep its state between calls and report
    // nothing for the first sixteen.
    for (char b : write)
        pieces += Cut(f, QByteArray(1, b));
    EXPECT_EQ(pieces, QStringList{R("12 34 00 00 00 0B 01 10 10 75 00 02 04 00 01 00 02")});
    EXPECT_EQ(TSimMbapFramer::TransactionId(write), 0x1234);
    EXPECT_EQ(TSimMbapFramer::UnitId(write), 1);
    // The PDU begins behind the 7 header bytes and has no CRC, unlike a request on the serial
    // line.
    EXPECT_EQ(TSimMbapFramer::Pdu(write), Hex("10 10 75 00 02 04 00 01 00 02"));
    // A reply repeats the transaction id and the unit id of the request, but its length is
    // computed anew: five PDU bytes and the unit id make 6, and the two-byte exception below makes
    // 3.
    EXPECT_EQ(TSimMbapFramer::Reply(write, Hex("10 10 75 00 02")), Hex("12 34 00 00 00 06 01 10 10 75 00 02"));
    EXPECT_EQ(TSimMbapFramer::Reply(write, Hex("83 02")), Hex("12 34 00 00 00 03 01 83 02"));
    // What never completes is handed back by Flush.
    EXPECT_TRUE(Cut(f, Hex("00 07 00 00 00 06")).isEmpty());
    // These 6 bytes stop before the unit id. The framer is still the one from above, so getting
    // exactly them back also shows that the finished write left nothing behind.
    EXPECT_EQ(f.Flush(), Hex("00 07 00 00 00 06"));
    EXPECT_EQ(f.PendingSize(), 0);
}
