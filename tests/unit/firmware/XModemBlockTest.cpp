/*
 * Checks how a firmware image is cut into XModem packets: first the CRC over a byte range, then
 * the queue BuildXModemQueue makes from images of chosen sizes. A queue holds one 133-byte entry
 * per started 128 bytes of image and ends with a lone 0x04 entry. The tests take the data back out
 * of the packets and compare it with the image.
 */
#include "firmware/XModemBlock.h"

#include <gtest/gtest.h>

TEST(XModemBlock, CalCrcCheckValueAndBounds)
{
    // 0x31C3 is the well-known check value of CRC-16/XMODEM for these nine digits.
    EXPECT_EQ(CalCrc("123456789", 0, 9), 0x31C3);
    EXPECT_EQ(CalCrc("xx123456789", 2, 9), 0x31C3);
    EXPECT_EQ(CalCrc("123456789", 0, 0), 0);
    // A count past the end reads no further than the buffer.
    EXPECT_EQ(CalCrc("123456789", 0, 200), 0x31C3);
    EXPECT_EQ(CalCrc("123456789", -1, 9), 0);
}

TEST(XModemBlock, ImageSizesGiveBlocksAndFill)
{
    struct Case {
        int size;
        int blocks;
        int fillInLast;
    };
    // 129 bytes need a second block with 1 data byte and 127 of fill, while an exact multiple such
    // as 256 gets no extra block of fill alone.
    const Case cases[] = {{0, 0, 0}, {1, 1, 127}, {128, 1, 0}, {129, 2, 127}, {256, 2, 0}, {128 * 300, 300, 0}};
    for (const Case& c : cases) {
        QByteArray image(c.size, '\0');
        for (int i = 0; i < c.size; ++i)
            image[i] = char(i * 7 + 3);
        const TXModemQueue q = BuildXModemQueue(image);
        ASSERT_EQ(int(q.size()), c.blocks + 1) << c.size;
        EXPECT_EQ(q.back().SendChar, QByteArray(1, '\x04'));
        EXPECT_EQ(q.back().listcount, 0);
        EXPECT_EQ(q.back().sumcount, 0);
        EXPECT_EQ(q.back().Status, xmsUnExecuted);
        QByteArray joined;
        for (int k = 0; k < c.blocks; ++k) {
            const TXModemData& e = q[k];
            ASSERT_EQ(e.SendChar.size(), 133);
            EXPECT_EQ(e.listcount, k + 1);
            EXPECT_EQ(e.sumcount, c.blocks);
            EXPECT_EQ(quint8(e.SendChar[0]), 0x01);
            const QByteArray data = e.SendChar.mid(3, 128);
            const quint16 crc = CalCrc(data, 0, 128);
            EXPECT_EQ(quint8(e.SendChar[131]), crc >> 8);
            EXPECT_EQ(quint8(e.SendChar[132]), crc & 0xFF);
            joined += data;
        }
        EXPECT_EQ(joined.left(c.size), image) << c.size;
        EXPECT_EQ(joined.mid(c.size), QByteArray(c.fillInLast, '\x1A')) << c.size;
    }
}

TEST(XModemBlock, BlockNumbersWrapModulo256)
{
    const QByteArray image(128 * 257, 'x');
    const TXModemQueue q = BuildXModemQueue(image);
    ASSERT_EQ(q.size(), 258u);
    // Index 255 is the 256th block: its number byte is 256 mod 256 = 0 and its complement 255.
    const struct {
        int index;
        quint8 number;
    } cases[] = {{0, 1}, {254, 255}, {255, 0}, {256, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(quint8(q[c.index].SendChar[1]), c.number) << c.index;
        EXPECT_EQ(quint8(q[c.index].SendChar[2]), quint8(255 - c.number)) << c.index;
    }
}
