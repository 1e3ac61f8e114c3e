/*
 * Checks the TFTP packet functions on bytes alone, with no socket: parsing requests, building and
 * reading back the other packet kinds, and agreeing on options. Raw builds packets independently
 * of the code under test, so an encoder and a parser that share a mistake do not confirm each
 * other. Malformed input is expected to give an empty result. An option that cannot be accepted is
 * left out of the answer, and its default stays in force.
 */
#include <gtest/gtest.h>

#include "firmware/TftpPacket.h"

namespace {

// Writes the opcode high byte first, then each part with a zero after it. An empty part leaves
// just its zero, which is how a missing file name or mode is made; an empty list gives the bare
// two-byte opcode.
QByteArray Raw(std::initializer_list<const char*> parts, quint16 opcode)
{
    QByteArray b;
    b.append(char(opcode >> 8));
    b.append(char(opcode));
    for (const char* p : parts) {
        b.append(p);
        b.append('\0');
    }
    return b;
}

} // namespace

TEST(TftpPacket, RequestParsing)
{
    // The mode and the option names come in mixed case and have to come out lower case. "BlkSize"
    // and "blksize" are then the same option, so the later value 8 is dropped and 1468 stays.
    const auto r = ParseTftpRequest(Raw({"fw.bin", "OCTET", "BlkSize", "1468", "tsize", "0", "blksize", "8"}, tfRrq));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Opcode, tfRrq);
    EXPECT_EQ(r->FileName, "fw.bin");
    EXPECT_EQ(r->Mode, "octet");
    // Names lower case, the first of a repeated one kept.
    EXPECT_EQ(r->Options, (TTftpOptionList{{"blksize", "1468"}, {"tsize", "0"}}));

    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // Appended by hand because Raw would add the closing zero that this case must lack.
    QByteArray unterminated = Raw({"fw.bin"}, tfRrq) + "octet";
    QByteArray lonelyName = Raw({"fw.bin", "octet", "blksize"}, tfRrq);
    QByteArray longName = Raw({"x", "octet"}, tfRrq);
    // The name begins at offset 2, right after the opcode. Its single "x" becomes 513 of them, one
    // more than is allowed.
    longName.replace(2, 1, QByteArray(513, 'x'));
    const Case refused[] = {
        {"an empty datagram", QByteArray()},
        {"one byte", QByteArray(1, '\1')},
        {"an ACK", Raw({}, tfAck)},
        {"no file name", Raw({"", "octet"}, tfRrq)},
        {"no mode", Raw({"fw.bin", ""}, tfRrq)},
        {"a mode without terminator", unterminated},
        {"an option without value", lonelyName},
        {"a name longer than 512 bytes", longName},
        {"opcode 0", Raw({"fw.bin", "octet"}, 0)},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(ParseTftpRequest(c.bytes)) << c.what;
    EXPECT_EQ(ParseTftpRequest(Raw({"up.bin", "octet"}, tfWrq))->Opcode, tfWrq);
}

TEST(TftpPacket, EncodingsAndTheirParsers)
{
    // Opcode and block number are both two bytes, high byte first, so block 0x0102 is sent as 01
    // 02. A number with two different bytes would show a swap.
    EXPECT_EQ(TftpData(0x0102, "ab"), QByteArray::fromHex("000301026162"));
    // One buffer for every block: a shorter block after a longer one leaves nothing of it.
    QByteArray packet;
    TftpDataInto(packet, 0x0A0B, "abcdef");
    EXPECT_EQ(packet, QByteArray::fromHex("00030A0B616263646566"));
    TftpDataInto(packet, 0xFFFF, "xy");
    EXPECT_EQ(packet, QByteArray::fromHex("0003FFFF7879"));
    TftpDataInto(packet, 1, {});
    EXPECT_EQ(packet, QByteArray::fromHex("00030001"));
    // 65535 is the largest block number two bytes can hold, and it must be written whole.
    EXPECT_EQ(TftpAck(65535), QByteArray::fromHex("0004FFFF"));
    EXPECT_EQ(TftpError(teAccessViolation, "no"), QByteArray::fromHex("000500026E6F00"));
    EXPECT_EQ(TftpOack({{"blksize", "1468"}}), Raw({"blksize", "1468"}, tfOack));
    EXPECT_EQ(TftpRequest(tfRrq, "f", "octet", {{"tsize", "0"}}), Raw({"f", "octet", "tsize", "0"}, tfRrq));

    EXPECT_EQ(ParseTftpAck(TftpAck(7)), 7);
    // Bytes after the block number are ignored, while an ACK cut to three bytes, or a packet with
    // another opcode, is refused.
    EXPECT_EQ(ParseTftpAck(TftpAck(7) + "pad"), 7);
    EXPECT_FALSE(ParseTftpAck(QByteArray::fromHex("000400")));
    EXPECT_FALSE(ParseTftpAck(TftpData(7, {})));
    const auto e = ParseTftpError(TftpError(teUnknownTid, "who"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Code, teUnknownTid);
    EXPECT_EQ(e->Message, "who");
    // The closing zero is optional when reading an error, so the text runs to the end of the
    // packet. A code cut to one byte is still refused.
    EXPECT_EQ(ParseTftpError(QByteArray::fromHex("00050001414243"))->Message, "ABC"); // no terminator
    EXPECT_FALSE(ParseTftpError(QByteArray::fromHex("000500")));
    EXPECT_EQ(*ParseTftpOack(Raw({"windowsize", "8"}, tfOack)), (TTftpOptionList{{"windowsize", "8"}}));
    EXPECT_FALSE(ParseTftpOack(Raw({"windowsize"}, tfOack)));
    // One byte is too short for an opcode and gives 0, which no TFTP packet uses.
    EXPECT_EQ(TftpOpcode(QByteArray(1, '\0')), 0);
}

TEST(TftpPacket, OptionNegotiation)
{
    struct Case {
        const char* what;
        TTftpOptionList asked;
        int maxBlk;
        // What the transfer should run with. When nothing is accepted these are 512 bytes a block,
        // 1000 ms and a window of one block.
        int blk, timeoutMs, window;
        TTftpOptionList oack;
    };
    const Case cases[] = {
        {"no options: plain RFC 1350", {}, 1468, 512, 1000, 1, {}},
        {"blksize within the limit", {{"blksize", "1024"}}, 1468, 1024, 1000, 1, {{"blksize", "1024"}}},
        {"blksize above the limit gets the limit", {{"blksize", "65464"}}, 1468, 1468, 1000, 1, {{"blksize", "1468"}}},
        {"a raised limit", {{"blksize", "65464"}}, 65464, 65464, 1000, 1, {{"blksize", "65464"}}},
        {"a limit past the RFC is held to it", {{"blksize", "65464"}}, 100000, 65464, 1000, 1, {{"blksize", "65464"}}},
        {"blksize below 8 is left out", {{"blksize", "7"}}, 1468, 512, 1000, 1, {}},
        {"blksize not a number", {{"blksize", "1k"}}, 1468, 512, 1000, 1, {}},
        {"blksize negative", {{"blksize", "-1"}}, 1468, 512, 1000, 1, {}},
        {"tsize answered with the size", {{"tsize", "0"}}, 1468, 512, 1000, 1, {{"tsize", "4096"}}},
        {"tsize other than 0 in a read is left out", {{"tsize", "12"}}, 1468, 512, 1000, 1, {}},
        {"timeout in seconds", {{"timeout", "3"}}, 1468, 512, 3000, 1, {{"timeout", "3"}}},
        {"timeout 0 left out", {{"timeout", "0"}}, 1468, 512, 1000, 1, {}},
        {"timeout 256 left out", {{"timeout", "256"}}, 1468, 512, 1000, 1, {}},
        {"windowsize", {{"windowsize", "8"}}, 1468, 512, 1000, 8, {{"windowsize", "8"}}},
        {"windowsize above the limit", {{"windowsize", "1000"}}, 1468, 512, 1000, 64, {{"windowsize", "64"}}},
        {"windowsize 0 left out", {{"windowsize", "0"}}, 1468, 512, 1000, 1, {}},
        {"unknown options ignored",
         {{"multicast", ""}, {"blksize", "1468"}},
         1468,
         1468,
         1000,
         1,
         {{"blksize", "1468"}}},
        {"the answer keeps the asked order",
         {{"windowsize", "8"}, {"tsize", "0"}, {"blksize", "1468"}},
         1468,
         1468,
         1000,
         8,
         {{"windowsize", "8"}, {"tsize", "4096"}, {"blksize", "1468"}}},
    };
    for (const Case& c : cases) {
        // Only the block limit is set by the cases; the window limit of 64 comes from the defaults
        // of TTftpLimits.
        TTftpLimits limits;
        limits.MaxBlkSize = c.maxBlk;
        // 4096 is the size of the file being offered, which is why an accepted tsize is answered
        // with "4096". A request for blksize 65464 against a limit of 1468 gets 1468, both as the
        // term and in the answer.
        const TTftpTerms t = NegotiateTftpOptions(c.asked, 4096, limits);
        EXPECT_EQ(t.BlkSize, c.blk) << c.what;
        EXPECT_EQ(t.TimeoutMs, c.timeoutMs) << c.what;
        EXPECT_EQ(t.WindowSize, c.window) << c.what;
        // Compared as an ordered list, so an option answered out of turn fails as well as a wrong
        // value. An empty list means there is nothing to acknowledge.
        EXPECT_EQ(t.Oack, c.oack) << c.what;
    }
}
