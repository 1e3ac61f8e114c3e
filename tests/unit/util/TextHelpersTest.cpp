#include "util/FormatText.h"
#include "util/HexText.h"

#include <gtest/gtest.h>

TEST(HexText, RoundTripsAndRejects)
{
    QByteArray b;
    ASSERT_TRUE(HexToBytes(" 01 03\r\n0A ff ", b));
    EXPECT_EQ(b, QByteArray("\x01\x03\x0A\xFF", 4));
    EXPECT_EQ(BytesToHex(b), "01 03 0A FF ");
    EXPECT_EQ(BytesToHex(b, ""), "01030AFF");
    EXPECT_FALSE(HexToBytes("01 0G", b));
    EXPECT_TRUE(b.isEmpty());
    ASSERT_TRUE(HexToBytes("010", b));  // the lone last digit is not a pair
    EXPECT_EQ(b, QByteArray("\x01", 1));
    EXPECT_TRUE(IsHexDigits("0123456789abcdefABCDEF"));
    EXPECT_FALSE(IsHexDigits("01 03"));
}

TEST(HexText, MacAndIpv4Tests)
{
    struct Case {
        const char* text;
        bool mac;
        bool ip;
    } cases[] = {
        {"A1B2C3D4E5F6", true, false}, {"a1b2c3d4e5f", false, false}, {"A1B2C3D4E5F6A", false, false},
        {"A1:B2:C3:D4:E5:F6", false, false}, {"192.168.1.10", false, true}, {"0.0.0.0", false, true},
        {"255.255.255.255", false, true}, {"192.168.1.300", false, false}, {"192.168.1", false, false},
        {"1.2.3.4.5", false, false}, {"1..2.3", false, false}, {"a.b.c.d", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsMacText(c.text), c.mac) << c.text;
        EXPECT_EQ(IsIpv4Text(c.text), c.ip) << c.text;
    }
}

TEST(FormatText, Conversions)
{
    EXPECT_EQ(FormatText("%s:V%d.%s.%s", {"MCU", 1, "2", "3"}), QString("MCU:V1.2.3"));
    EXPECT_EQ(FormatText("%d.%d.%d.%d", {192, 168, 1, 44}), QString("192.168.1.44"));
    EXPECT_EQ(FormatText("%02X|%4d|%-3s|%%", {10, 7, "a"}), QString("0A|   7|a  |%"));
    EXPECT_EQ(FormatText("%s", {}), std::nullopt);
    EXPECT_EQ(FormatText("%d", {"x"}), std::nullopt);
    EXPECT_EQ(FormatText("%q", {1}), std::nullopt);
}
