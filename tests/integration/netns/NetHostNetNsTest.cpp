#include <gtest/gtest.h>

#include "NetNs.h"
#include "platform/NetHost.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QUdpSocket>

#include <unistd.h>

TEST(NetHostNetNs, LocalAddressesAreTheNamespacesOwnInInterfaceOrder)
{
    TNetNs ns(2);
    NETNS_OR_SKIP(ns);
    QStringList list{QStringLiteral("stale")};
    ASSERT_EQ(GetLocalIpList(list), 2);
    // Loopback is left out; the pairs were made in order, so their indexes follow it.
    EXPECT_EQ(list, (QStringList{ns.ToolIp(0), ns.ToolIp(1)}));
    const QList<TLocalIp> ips = GetLocalIps();
    ASSERT_EQ(ips.size(), 2);
    EXPECT_EQ(ips[0].InterfaceName, ns.ToolIf(0));
    EXPECT_LT(ips[0].InterfaceIndex, ips[1].InterfaceIndex);
}

TEST(NetHostNetNs, TheHolderOfAUdpPortIsNamedWithItsExecutable)
{
    TNetNs ns;
    NETNS_OR_SKIP(ns);
    // A fresh namespace: nobody holds the port yet.
    EXPECT_EQ(GetUdpPortOwnerPid(48899), 0);
    QUdpSocket socket;
    ASSERT_TRUE(socket.bind(QHostAddress(ns.ToolIp()), 48899));
    EXPECT_EQ(GetUdpPortOwnerPid(48899), ::getpid());
    EXPECT_EQ(QFileInfo(GetProcessPath(::getpid())).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    socket.close();
    EXPECT_EQ(GetUdpPortOwnerPid(48899), 0);
}
