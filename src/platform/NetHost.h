#pragma once
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// What the network parts ask of the host: the local IPv4 addresses to bind on, and who
// holds a UDP port when a bind fails. Everything reads the network namespace of the
// calling thread, so a test that moved its thread into a namespace sees that one.

// One local IPv4 address and the interface it belongs to.
struct TLocalIp {
    QString Ip;
    int InterfaceIndex = 0;
    QString InterfaceName;
};

// IPv4 addresses of the interfaces that are up and not loopback, ordered by interface
// index and then by address as the system lists them, so the order (a binding's
// position) stays the same from one call to the next.
QList<TLocalIp> GetLocalIps();

// The same addresses as dotted text. Clears and fills `list`, returns their number.
int GetLocalIpList(QStringList& list);

// The index of the interface that holds local address `ip`; 0 when none does.
int LocalInterfaceIndex(const QString& ip);

// The id of the first process holding a UDP socket on local `port` that keeps an IPv4
// socket from it (IPv4 ones first, then dual-stack IPv6 ones, see BlocksIpv4Port): 0
// when no such socket uses the port, or its owner cannot be seen (a socket of another
// user when we are not root); -1 when the socket tables cannot be read.
qint64 GetUdpPortOwnerPid(quint16 port);

// The executable of process `pid`, as the link /proc/PID/exe names it; empty when it
// cannot be read. Nothing is followed or opened: the link's text is the answer.
QString GetProcessPath(qint64 pid);

// The warning that names who holds a port: `title`, the port, the process id and
// its executable, one per line.
QString PortOwnerText(const QString& title, quint16 port, qint64 pid);

// The socket inodes bound to local UDP `port` in a /proc/net/udp-style table. Pure,
// for tests: malformed lines are skipped.
QList<quint64> UdpInodesOnPort(const QByteArray& table, quint16 port);

// One socket of a /proc/net/udp or /proc/net/udp6 table.
struct TUdpSocketRow {
    QHostAddress Local;
    quint16 Port = 0;
    quint64 Inode = 0;
};
// The sockets of such a table (the addresses as this host's kernel writes them);
// malformed lines and sockets without an inode are skipped. Pure, for tests.
QList<TUdpSocketRow> ParseUdpTable(const QByteArray& table);

// Whether a UDP socket bound to `local` keeps an IPv4 socket from binding the same
// port: every IPv4 socket does; an IPv6 one only on the wildcard address without
// IPV6_V6ONLY (a dual-stack socket) or on an IPv4-mapped address. One that is
// IPv6-only, or bound to one IPv6 address, does not.
bool BlocksIpv4Port(const QHostAddress& local, bool v6Only);
