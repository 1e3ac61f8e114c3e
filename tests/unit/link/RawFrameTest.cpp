#include "link/RawFrame.h"
#include "link/ModbusRtu.h"

#include <gtest/gtest.h>

// The raw console's rule: white space ignored, two digits a byte, a lone last
// digit a zero byte of its own, anything else refused.
TEST(RawFrame, TypedHexBecomesTheFrameSent)
{
    struct Case {
        const char* text;
        bool addCrc;
        std::optional<QByteArray> frame;
    };
    const Case cases[] = {
        {"01 03 00 00 00 01", false, QByteArray::fromHex("010300000001")},
        {"01 03 00 00 00 01", true, QByteArray::fromHex("010300000001840a")},
        {"0103\t0000\n0001", false, QByteArray::fromHex("010300000001")},
        {"01030", false, QByteArray::fromHex("010300")}, // the lone digit is a byte
        {"ab", false, QByteArray::fromHex("ab")},
        {"", false, QByteArray()},
        {"   ", false, QByteArray()},
        {"01 0g", false, std::nullopt},
        {"0x01", true, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildRawFrame(QString::fromLatin1(c.text), c.addCrc), c.frame) << c.text;
    // An empty text with the CRC box ticked gives the CRC alone (the console sends
    // nothing for an empty text).
    EXPECT_EQ(BuildRawFrame(QString(), true), AppendCrc(QByteArray()));
}
