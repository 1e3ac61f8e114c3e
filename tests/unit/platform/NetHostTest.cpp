#include <gtest/gtest.h>

#include "platform/NetHost.h"

TEST(NetHost, UdpInodesAreFoundByLocalPortInBothTableShapes)
{
    const QByteArray table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ref pointer drops\n"
        "  118: 00000000:0043 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 51234 2 0 0\n"
        "  120: 0100007F:BBC3 00000000:0000 07 00000000:00000000 00:00000000 00000000  1000        0 777 2 0 0\n"
        "  121: 0112A8C6:0043 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 0 2 0 0\n"
        "  122: 00000000000000000000000000000000:0043 00000000000000000000000000000000:0000 07 00000000:00000000 00:00000000 00000000 0 0 9001 2 0 0\n"
        "  garbage line\n"
        "  123: 00000000:zz43 00000000:0000 07 0 0 0 0 0 4242 2 0 0\n";
    // Port 67 (0x43): the IPv4 wildcard socket and the IPv6 one; inode 0 (a socket
    // being torn down) and the malformed lines are no owners.
    EXPECT_EQ(UdpInodesOnPort(table, 67), (QList<quint64>{51234, 9001}));
    EXPECT_EQ(UdpInodesOnPort(table, 48067), QList<quint64>{777});
    EXPECT_TRUE(UdpInodesOnPort(table, 69).isEmpty());
    EXPECT_TRUE(UdpInodesOnPort(QByteArray(), 67).isEmpty());
}

TEST(NetHost, NoProcessPathForNoProcess)
{
    EXPECT_TRUE(GetProcessPath(0).isEmpty());
    EXPECT_TRUE(GetProcessPath(-1).isEmpty());
}
