/*
 * Feeds hand-written UDP socket tables to the two parsers and checks which rows they accept, then
 * asks BlocksIpv4Port about the addresses parsed. No real socket is opened, so the results do not
 * depend on what runs on the machine. The last test covers process ids that name no process.
 */
#include <gtest/gtest.h>

#include "platform/NetHost.h"

#include <QSysInfo>

TEST(NetHost, UdpInodesAreFoundByLocalPortInBothTableShapes)
{
    const QByteArray table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ref pointer "
        "drops\n"
        "  118: 00000000:0043 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 51234 2 0 0\n"
        "  120: 0100007F:BBC3 00000000:0000 07 00000000:00000000 00:00000000 00000000  1000        0 777 2 0 0\n"
        "  121: 0112A8C6:0043 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 0 2 0 0\n"
        "  122: 00000000000000000000000000000000:0043 00000000000000000000000000000000:0000 07 00000000:00000000 "
        "00:00000000 00000000 0 0 9001 2 0 0\n"
        "  garbage line\n"
        "  123: 00000000:zz43 00000000:0000 07 0 0 0 0 0 4242 2 0 0\n";
    // Port 67 (0x43): the IPv4 wildcard socket and the IPv6 one; inode 0 (a socket
    // being torn down) and the malformed lines are no owners.
    EXPECT_EQ(UdpInodesOnPort(table, 67), (QList<quint64>{51234, 9001}));
    // 0xBBC3 is 48067: the port is read as plain hex digits, unlike the address beside it, where
    // 0100007F means 127.0.0.1.
    EXPECT_EQ(UdpInodesOnPort(table, 48067), QList<quint64>{777});
    EXPECT_TRUE(UdpInodesOnPort(table, 69).isEmpty());
    EXPECT_TRUE(UdpInodesOnPort(QByteArray(), 67).isEmpty());
}

TEST(NetHost, UdpTableRowsCarryTheirAddresses)
{
    // As a little-endian host writes them: each 32-bit word in host order.
    const QByteArray table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ref pointer "
        "drops\n"
        "  1: 0100007F:BBC3 00000000:0000 07 00000000:00000000 00:00000000 00000000 0 0 11 2 0 0\n"
        "  2: 00000000000000000000000000000000:BBC3 00000000000000000000000000000000:0000 07 0 0 0 0 0 12 2 0 0\n"
        "  3: 00000000000000000000000001000000:BBC3 00000000000000000000000000000000:0000 07 0 0 0 0 0 13 2 0 0\n"
        "  4: 0000000000000000FFFF0000010012C6:BBC3 00000000000000000000000000000000:0000 07 0 0 0 0 0 14 2 0 0\n"
        "  5: 0000000000000000FFFF0000:BBC3 00000000000000000000000000000000:0000 07 0 0 0 0 0 15 2 0 0\n";
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        GTEST_SKIP() << "the table is written as a little-endian host writes it";
    const QList<TUdpSocketRow> rows = ParseUdpTable(table);
    ASSERT_EQ(rows.size(), 4); // the address of 24 hex digits is no address
    const QString want[] = {"127.0.0.1", "::", "::1", "::ffff:198.18.0.1"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(rows[i].Local.isEqual(QHostAddress(want[i]), QHostAddress::StrictConversion))
            << rows[i].Local.toString().toStdString();
        EXPECT_EQ(rows[i].Port, 48067);
        EXPECT_EQ(rows[i].Inode, quint64(11 + i));
    }
    // Only the :: row depends on the flag: that socket takes the IPv4 port as well unless it is
    // limited to IPv6. ::1 never blocks it, a mapped IPv4 address does either way.
    const bool blocks[][2] = {{true, true}, {true, false}, {false, false}, {true, true}}; // v6only off, on
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(BlocksIpv4Port(rows[i].Local, false), blocks[i][0]) << i;
        EXPECT_EQ(BlocksIpv4Port(rows[i].Local, true), blocks[i][1]) << i;
    }
}

TEST(NetHost, NoProcessPathForNoProcess)
{
    EXPECT_TRUE(GetProcessPath(0).isEmpty());
    EXPECT_TRUE(GetProcessPath(-1).isEmpty());
}
