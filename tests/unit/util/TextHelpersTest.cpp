#include "util/FormatText.h"
#include "util/HexText.h"
#include "util/Ipv4Text.h"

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
    ASSERT_TRUE(HexToBytes("010", b)); // the lone last digit is not a pair
    EXPECT_EQ(b, QByteArray("\x01", 1));
    EXPECT_TRUE(IsHexDigits("0123456789abcdefABCDEF"));
    EXPECT_FALSE(IsHexDigits("01 03"));
}

TEST(HexText, MacText)
{
    struct Case {
        const char* text;
        bool mac;
    } cases[] = {
        {"A1B2C3D4E5F6", true},       {"a1b2c3d4e5f", false},  {"A1B2C3D4E5F6A", false},
        {"A1:B2:C3:D4:E5:F6", false}, {"192.168.1.10", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsMacText(c.text), c.mac) << c.text;
}

// Every address a user types goes through this reader: decimal, whatever zeros lead.
TEST(Ipv4Text, ReadsDecimalAndRefusesEverythingElse)
{
    struct Case {
        const char* text;
        const char* address; // the plain form, or null when refused
    } cases[] = {
        {"192.168.1.10", "192.168.1.10"},
        {"0.0.0.0", "0.0.0.0"},
        {"255.255.255.255", "255.255.255.255"},
        // Leading zeros are decimal: QHostAddress and inet_aton read "010" as 8.
        {"10.0.0.010", "10.0.0.10"},
        {"010.001.000.007", "10.1.0.7"},
        {"192.168.001.100", "192.168.1.100"},
        {"10.0.0.08", "10.0.0.8"},
        {"10.0.0.00", "10.0.0.0"},
        // Blanks around the text are trimmed, blanks inside are not.
        {"  198.18.0.2 ", "198.18.0.2"},
        {"\t198.18.0.2\n", "198.18.0.2"},
        {"198.18. 0.2", nullptr},
        {"198.18.0 .2", nullptr},
        // Four parts of one to three decimal digits, each at most 255.
        {"192.168.1.300", nullptr},
        {"256.0.0.1", nullptr},
        {"10.0.0.0010", nullptr},
        {"192.168.1", nullptr},
        {"1.2.3.4.5", nullptr},
        {"1..2.3", nullptr},
        {"1.2.3.", nullptr},
        {".1.2.3", nullptr},
        {"a.b.c.d", nullptr},
        {"", nullptr},
        {"   ", nullptr},
        // The short, hexadecimal and signed forms other readers take.
        {"10.1", nullptr},
        {"167772161", nullptr},
        {"0x0a.0.0.1", nullptr},
        {"10.0.0.0xa", nullptr},
        {"+1.2.3.4", nullptr},
        {"-1.2.3.4", nullptr},
        // Digits of other scripts are no decimal digits here.
        {"\xd9\xa1.2.3.4", nullptr},
        {"\xef\xbc\x91.2.3.4", nullptr},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const std::optional<quint32> ip = ParseIpv4Text(text);
        EXPECT_EQ(ip.has_value(), c.address != nullptr) << c.text;
        EXPECT_EQ(NormalIpv4Text(text), QString::fromLatin1(c.address)) << c.text;
        if (ip) {
            EXPECT_EQ(Ipv4Text(*ip), QString::fromLatin1(c.address)) << c.text;
        }
    }
    // The number is the address in host order.
    EXPECT_EQ(ParseIpv4Text("198.18.0.010"), std::optional<quint32>(0xC612000Au));
    EXPECT_EQ(Ipv4Text(0xC612000Au), "198.18.0.10");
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
