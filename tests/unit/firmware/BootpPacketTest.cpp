/*
 * Checks the boot packets byte by byte: which requests are accepted, how fields are read, what a
 * reply changes, and how the up mode packet is laid out. One hand-built request is the base for
 * the first three, and each test alters or compares a copy of it. Expected packets are written as
 * raw offsets, so a shifted field in the packet class shows up here.
 */
#include <gtest/gtest.h>

#include "firmware/BootpPacket.h"

namespace {

// A boot loader's request: op 1, Ethernet, MAC 00:1A:2B:3C:4D:5E, tag "OMX1".
QByteArray Request()
{
    QByteArray b(TBootpPacket::Size, '\0');
    b[0] = 1;
    b[1] = 1;
    b[2] = 6;
    // Four different bytes, so that reading them in the wrong order would not give 0xDEADBEEF.
    b[4] = char(0xDE);
    b[5] = char(0xAD);
    b[6] = char(0xBE);
    b[7] = char(0xEF);
    b[9] = 3; // secs
    const char mac[] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    for (int i = 0; i < 6; ++i)
        b[28 + i] = mac[i];
    b.replace(44, 4, "OMX1");
    b.replace(108, 8, "boot.bin");
    b[236] = 0x63;
    // The last of the 300 bytes, so an echo that stops short is noticed.
    b[299] = char(0xFF);
    return b;
}

} // namespace

TEST(BootpPacket, RequestChecksPassOnlyAPlainEthernetRequest)
{
    struct Case {
        const char* what;
        int at; // byte to change, -1 for none
        char to;
        int size; // datagram length
        bool passed;
    };
    // Each row departs from the accepted request in one respect only, so a refusal can be put down
    // to that change.
    const Case cases[] = {
        {"a plain request", -1, 0, 300, true},
        {"a reply", 0, 2, 300, false},
        {"another hardware type", 1, 6, 300, false},
        {"another address length", 2, 8, 300, false},
        {"a relayed request (hops 1)", 3, 1, 300, false},
        {"the broadcast flag 0x8000", 10, char(0x80), 300, false},
        {"a low flag bit", 11, 1, 300, false},
        {"a padded DHCP-style request of 548 bytes", -1, 0, 548, false},
        {"a short datagram", -1, 0, 299, false},
        {"nothing", -1, 0, 0, false},
    };
    for (const Case& c : cases) {
        QByteArray b = Request();
        if (c.at >= 0)
            b[c.at] = c.to;
        // Cuts the datagram or pads it with zeros. Longer is refused as well as shorter: only
        // exactly 300 bytes pass.
        b.resize(c.size, '\0');
        EXPECT_EQ(AcceptBootpRequest(b).has_value(), c.passed) << c.what;
    }
}

TEST(BootpPacket, FieldsReadFromTheByteViewInWireOrder)
{
    const auto p = AcceptBootpRequest(Request());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->MacText(), "001A2B3C4D5E");
    EXPECT_EQ(p->TagText(), "OMX1");
    EXPECT_EQ(p->Bytes(), Request());
    EXPECT_EQ(p->Addr(TBootpPacket::OfsXID), 0xDEADBEEFu);
}

TEST(BootpPacket, ReplyGivesTheAddressesAndEchoesEverythingElse)
{
    const TBootpPacket request = *TBootpPacket::FromBytes(Request());
    TBootpPacket reply;
    ASSERT_TRUE(MakeBootpReply(request, "198.18.0.2", "198.18.0.1", &reply));
    QByteArray expected = Request();
    expected[0] = 2;
    const char dev[] = {char(198), 18, 0, 2};
    const char svr[] = {char(198), 18, 0, 1};
    // The device address goes in twice, at 12 and 16, and the server address at 20. With the first
    // byte set to 2, these are the only differences from the request.
    expected.replace(12, 4, QByteArray(dev, 4));
    expected.replace(16, 4, QByteArray(dev, 4));
    expected.replace(20, 4, QByteArray(svr, 4));
    EXPECT_EQ(reply.Bytes(), expected);

    // Either address can make the reply fail: 256 does not fit an octet, and a host name is not
    // resolved.
    EXPECT_FALSE(MakeBootpReply(request, "198.18.0.256", "198.18.0.1", &reply));
    EXPECT_FALSE(MakeBootpReply(request, "198.18.0.2", "host", &reply));
}

TEST(BootpPacket, UpModePacketCarriesTheMacFourTimes)
{
    const QByteArray p = MakeUpModePacket("001a2B3C4D5E");
    // Six bytes of 0xAA and four copies of the six-byte MAC: 6 + 4 * 6 = 30.
    ASSERT_EQ(p.size(), 30);
    EXPECT_EQ(p.left(6), QByteArray(6, char(0xAA)));
    const QByteArray mac = QByteArray::fromHex("001A2B3C4D5E");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.mid(6 + 6 * i, 6), mac) << i;

    // Only twelve hex digits without separators are taken. Anything else gives an empty packet,
    // which the caller must check for.
    for (const char* bad :
         {"00-1A-2B-3C-4D-5E", "00:1A:2B:3C:4D:5E", "001A2B3C4D5", "001A2B3C4D5E0", "001A2B3C4D5G", ""})
        EXPECT_TRUE(MakeUpModePacket(bad).isEmpty()) << bad;
}
