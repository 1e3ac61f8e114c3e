#include "link/ModbusRtu.h"
#include "util/HexText.h"

#include <gtest/gtest.h>

static QByteArray Hex(const char* text)
{
    QByteArray out;
    EXPECT_TRUE(HexToBytes(QString::fromLatin1(text), out));
    return out;
}

TEST(ModbusRtu, CrcOfKnownFrames)
{
    struct Case {
        const char* frame;
        int crc;
    } cases[] = {
        {"01 03 00 00 00 01", 0x0A84},   // goes on the wire as 84 0A
        {"01 03 02 00 2A", 0x9B39},      // read reply 01 03 02 00 2A 39 9B
        {"11 03 00 6B 00 03", 0x8776},   // textbook example, wire 76 87
        {"", 0xFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRCCheck(Hex(c.frame)), c.crc) << c.frame;
    // Only the first `len` bytes count; a length beyond the data is clamped.
    EXPECT_EQ(CRCCheck(Hex("01 03 00 00 00 01 FF FF"), 6), 0x0A84);
    EXPECT_EQ(CRCCheck(Hex("01 03 00 00 00 01"), 99), 0x0A84);
}

TEST(ModbusRtu, RequestBuilders)
{
    EXPECT_EQ(AppendCrc(BuildReadRequest(1, 3, 0, 1)), Hex("01 03 00 00 00 01 84 0A"));
    EXPECT_EQ(BuildReadRequest(7, 3, 4232, 16), Hex("07 03 10 88 00 10"));
    EXPECT_EQ(BuildReadRequest(1, 1, 0, 8), Hex("01 01 00 00 00 08"));
    EXPECT_EQ(BuildReadRequest(1, 2, 1024, 8), Hex("01 02 04 00 00 08"));
    EXPECT_EQ(BuildReadRequest(1, 4, 30000, 1), Hex("01 04 75 30 00 01"));
    EXPECT_EQ(BuildWriteSingleCoil(1, 0x0502, true), Hex("01 05 05 02 FF 00"));
    EXPECT_EQ(BuildWriteSingleCoil(1, 2, false), Hex("01 05 00 02 00 00"));
    EXPECT_EQ(BuildWriteSingleRegister(1, 179, 0x5555), Hex("01 06 00 B3 55 55"));
    EXPECT_EQ(BuildWriteMultipleRegisters(1, 106, Hex("25 06 29 14 05 09 00 07")),
              Hex("01 10 00 6A 00 04 08 25 06 29 14 05 09 00 07"));
    // An odd number of data bytes is padded to whole registers.
    EXPECT_EQ(BuildWriteMultipleRegisters(1, 0, Hex("AB")), Hex("01 10 00 00 00 01 02 AB 00"));
}

TEST(ModbusRtu, AcceptanceRule)
{
    struct Case {
        const char* block;
        bool accepted;
        int funCode;
        const char* value;
    } cases[] = {
        {"01 03 02 00 2A 39 9B", true, 3, "00 2A"},
        // Exception reply: code with 0x80, empty value.
        {"01 83 02 C0 F1", true, 0x83, ""},
        // Write echo: the last three echo bytes.
        {"01 06 00 B3 00 01 B9 ED", true, 6, "B3 00 01"},
        // Byte count disagrees with the real length: still accepted, value by length.
        {"01 03 04 00 2A 39 5A", false, 0, ""},
        {"01 03 02 00 2A 9B 39", false, 0, ""},  // CRC bytes swapped
        {"01 83 02 C0", false, 0, ""},           // fewer than 5 bytes
        {"", false, 0, ""},
    };
    for (const Case& c : cases) {
        const auto r = AcceptResponse(Hex(c.block));
        ASSERT_EQ(r.has_value(), c.accepted) << c.block;
        if (!r)
            continue;
        EXPECT_EQ(r->DevId, 1);
        EXPECT_EQ(r->FunCode, c.funCode) << c.block;
        EXPECT_EQ(r->Value, Hex(c.value)) << c.block;
        EXPECT_EQ(r->Len, r->Value.size());
    }
    // A byte count that disagrees with the length, with a valid CRC over what is there.
    const QByteArray odd = AppendCrc(Hex("01 03 04 00 2A"));
    const auto r = AcceptResponse(odd);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Value, Hex("00 2A"));
    // Two replies in one block fail as a whole.
    EXPECT_FALSE(AcceptResponse(Hex("01 03 02 00 2A 39 9B 01 03 02 00 2A 39 9B")));
}

TEST(ModbusRtu, ExpectedReplyLength)
{
    EXPECT_EQ(ExpectedReplyLength(Hex("01")), -1);
    EXPECT_EQ(ExpectedReplyLength(Hex("01 03")), -1);
    EXPECT_EQ(ExpectedReplyLength(Hex("01 03 20")), 37);
    EXPECT_EQ(ExpectedReplyLength(Hex("01 01 01")), 6);
    EXPECT_EQ(ExpectedReplyLength(Hex("01 83")), 5);
    EXPECT_EQ(ExpectedReplyLength(Hex("01 10")), 8);
    EXPECT_EQ(ExpectedReplyLength(Hex("01 05")), 8);
    EXPECT_EQ(ExpectedReplyLength(Hex("01 07")), 0);
    EXPECT_EQ(ExpectedReplyLength(Hex("AA 01 03 02"), 1), 7);
}
