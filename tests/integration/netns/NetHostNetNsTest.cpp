#include <gtest/gtest.h>

#include "NetNs.h"
#include "platform/NetHost.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QUdpSocket>

#include <cerrno>
#include <cstring>

#include <netinet/in.h>
#include <sys/socket.h>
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

namespace {

// A UDP socket of this process on `address`:48899, made with the system calls so the
// test says exactly which options it has; -1 when it cannot be bound.
int HoldPort(const QString& address, bool v6Only)
{
    const QHostAddress a(address);
    const bool v4 = a.protocol() == QAbstractSocket::IPv4Protocol;
    const int fd = ::socket(v4 ? AF_INET : AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int r = -1;
    if (v4) {
        sockaddr_in in{};
        in.sin_family = AF_INET;
        in.sin_port = htons(48899);
        in.sin_addr.s_addr = htonl(a.toIPv4Address());
        r = ::bind(fd, reinterpret_cast<const sockaddr*>(&in), sizeof in);
    } else {
        const int on = v6Only ? 1 : 0;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        sockaddr_in6 in6{};
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(48899);
        const Q_IPV6ADDR bytes = a.toIPv6Address();
        std::memcpy(&in6.sin6_addr, &bytes, sizeof bytes);
        r = ::bind(fd, reinterpret_cast<const sockaddr*>(&in6), sizeof in6);
    }
    if (r != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// Only a holder that really keeps the search's IPv4 sockets off the port is named:
// what the lookup says is checked against what the kernel does with an IPv4 bind.
TEST(NetHostNetNs, AnIpv6HolderCountsOnlyWhenItBlocksTheIpv4Port)
{
    TNetNs ns;
    NETNS_OR_SKIP(ns);
    struct Case {
        const char* address;
        bool v6Only;
        bool blocks;
    } cases[] = {
        {"::", true, false},                // IPv6 only
        {"::1", false, false},              // one IPv6 address
        {"::", false, true},                // dual stack: IPv4 datagrams reach it
        {"::ffff:198.18.0.1", false, true}, // an IPv4 address written the IPv6 way
        {"0.0.0.0", false, true},
        {"198.18.0.1", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + (c.v6Only ? " v6only" : ""));
        const int fd = HoldPort(QString::fromLatin1(c.address), c.v6Only);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        EXPECT_EQ(GetUdpPortOwnerPid(48899), c.blocks ? ::getpid() : 0);
        for (const char* ipv4 : {"0.0.0.0", "198.18.0.1"}) {
            QUdpSocket probe;
            EXPECT_EQ(!probe.bind(QHostAddress(QString::fromLatin1(ipv4)), 48899, QUdpSocket::DontShareAddress),
                      c.blocks)
                << "IPv4 bind on " << ipv4;
        }
        ::close(fd);
    }
}
