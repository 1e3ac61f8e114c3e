/*
 * Lists the host's IPv4 addresses through Qt and finds the process that holds a UDP port through
 * /proc and netlink. For a port, GetUdpPortOwnerPid reads the IPv4 table and then the IPv6 one,
 * ParseUdpTable turns the lines into rows, and BlocksIpv4Port picks the rows that matter.
 * OwnerOfInodes then searches the descriptors of the processes for the inodes of those rows. The
 * tables do not show whether an IPv6 socket is IPv6-only, so UdpV6OnlyInodes asks the kernel for
 * that. The functions share no changing state, so each call looks at the host afresh.
 */
#include "NetHost.h"

#include <QFile>
#include <QNetworkInterface>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

#include <dirent.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// The socket tables of the calling thread's namespace (/proc/net follows the main
// thread only).
const char* const UdpTables[] = {"/proc/thread-self/net/udp", "/proc/thread-self/net/udp6"};

// /proc/net/udp lists one socket a line; bounded, since a host can hold many sockets.
constexpr qint64 MaxTableBytes = 16 * 1024 * 1024;
// Reads of the socket-diagnostics answer: bounded, as the table above.
constexpr int MaxDiagReads = 512;

// A "HEX...:HEXPORT" local address of the tables: 8 hex digits for IPv4, 32 for IPv6,
// each group of 8 the 32-bit word as this host stores it.
bool ParseTableAddress(const QByteArray& text, QHostAddress* address, quint16* port)
{
    // The position of the colon is the length of the address, which tells IPv4 from IPv6. Text
    // without a colon gives -1 and is refused.
    const qsizetype colon = text.lastIndexOf(':');
    if (colon != 8 && colon != 32)
        return false;
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok, 16);
    if (!ok || p > 0xFFFF)
        return false;
    quint8 bytes[16];
    for (qsizetype word = 0; word < colon / 8; ++word) {
        const quint32 value = text.mid(word * 8, 8).toUInt(&ok, 16);
        if (!ok)
            return false;
        std::memcpy(bytes + word * 4, &value, 4);
    }
    *address = colon == 8 ? QHostAddress(qFromBigEndian<quint32>(bytes)) : QHostAddress(bytes);
    *port = quint16(p);
    return true;
}

// The inodes of the IPv6 UDP sockets on `port` that are IPv6-only, from the kernel's
// socket diagnostics; nothing when it cannot be asked.
std::optional<QSet<quint64>> UdpV6OnlyInodes(quint16 port)
{
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return std::nullopt;
    const timeval limit{1, 0}; // the kernel answers at once; never hang on it
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    struct {
        nlmsghdr head;
        inet_diag_req_v2 req;
    } request{};
    request.head.nlmsg_len = sizeof request;
    // The request is a dump of the IPv6 UDP sockets in whatever state; the port is picked out
    // below, from the answers.
    request.head.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.head.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.req.sdiag_family = AF_INET6;
    request.req.sdiag_protocol = IPPROTO_UDP;
    request.req.idiag_states = ~0u;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0) {
        ::close(fd);
        return std::nullopt;
    }
    QSet<quint64> inodes;
    bool done = false;
    bool failed = false;
    alignas(nlmsghdr) char buffer[32768];
    // At most 512 reads of 32768 bytes, 16 MiB in all, the same bound as MaxTableBytes.
    for (int reads = 0; !done && !failed && reads < MaxDiagReads; ++reads) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // The receive timeout set above also ends up here, as a negative result.
        if (n <= 0) {
            failed = true;
            break;
        }
        int left = int(n);
        for (const auto* h = reinterpret_cast<const nlmsghdr*>(buffer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
            if (h->nlmsg_type == NLMSG_DONE) {
                // The break leaves just the walk over this buffer; the flag is what ends the outer
                // loop.
                done = true;
                break;
            }
            if (h->nlmsg_type == NLMSG_ERROR) {
                failed = true;
                break;
            }
            // The length is checked before the payload is read as an inet_diag_msg.
            if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                continue;
            const auto* msg = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
            // The kernel gives the port in network byte order, while port is in host order.
            if (qFromBigEndian(msg->id.idiag_sport) != port)
                continue;
            // Attributes follow the fixed message, and what remains of the message length bounds
            // the walk over them.
            int attrLeft = int(h->nlmsg_len - NLMSG_LENGTH(sizeof(inet_diag_msg)));
            const auto* attr = reinterpret_cast<const rtattr*>(reinterpret_cast<const char*>(NLMSG_DATA(h)) +
                                                               NLMSG_ALIGN(sizeof(inet_diag_msg)));
            for (; RTA_OK(attr, attrLeft); attr = RTA_NEXT(attr, attrLeft))
                if (attr->rta_type == INET_DIAG_SKV6ONLY && RTA_PAYLOAD(attr) >= 1 &&
                    *static_cast<const quint8*>(RTA_DATA(attr)) != 0)
                    inodes.insert(msg->idiag_inode);
        }
    }
    ::close(fd);
    // An answer without its end mark may lack sockets, and a missing inode would read as
    // dual-stack. A partial set is therefore dropped and the caller falls back on the default.
    if (failed || !done)
        return std::nullopt;
    return inodes;
}

// Whether new IPv6 sockets are IPv6-only unless they say otherwise.
bool DefaultV6Only()
{
    QFile file(QStringLiteral("/proc/sys/net/ipv6/bindv6only"));
    // A file that cannot be opened counts as not IPv6-only.
    return file.open(QIODevice::ReadOnly) && file.read(16).trimmed() == "1";
}

QString ReadLinkText(const QByteArray& path)
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(path.constData(), buf, sizeof buf);
    // readlink adds no terminator and cuts long text silently, so a completely filled buffer is
    // treated as a failure.
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf))
        return {};
    return QString::fromLocal8Bit(buf, static_cast<int>(n));
}

// The process whose descriptors include one of `inodes`; 0 when none is visible.
qint64 OwnerOfInodes(const QList<quint64>& inodes)
{
    QList<QByteArray> wanted;
    // The link text of a socket descriptor has this form, so inode 12345 is looked for as
    // socket:[12345].
    for (quint64 inode : inodes)
        wanted.append("socket:[" + QByteArray::number(inode) + ']');
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return 0;
    qint64 found = 0;
    while (found == 0) {
        const dirent* entry = ::readdir(proc);
        if (!entry)
            break;
        bool isPid = false;
        // Entries of /proc that are not plain numbers are not processes.
        const qint64 pid = QByteArray(entry->d_name).toLongLong(&isPid);
        if (!isPid || pid <= 0)
            continue;
        const QByteArray fdDir = "/proc/" + QByteArray::number(pid) + "/fd";
        DIR* fds = ::opendir(fdDir.constData());
        if (!fds)
            continue; // another user's process, or gone: skipped
        while (const dirent* fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.')
                continue;
            char link[64];
            const QByteArray path = fdDir + '/' + fd->d_name;
            // One byte is kept back for the terminator. The longest socket link, with a 20-digit
            // inode, takes 29 characters, so the cut affects other links, which the prefix test
            // drops.
            const ssize_t n = ::readlink(path.constData(), link, sizeof link - 1);
            if (n <= 0)
                continue;
            link[n] = '\0';
            if (std::strncmp(link, "socket:[", 8) != 0)
                continue;
            if (wanted.contains(QByteArray(link, static_cast<int>(n)))) {
                found = pid;
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return found;
}

} // namespace

QList<TLocalIp> GetLocalIps()
{
    QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    // The stable sort keeps interfaces with an equal index in the order Qt gave them, so positions
    // in the result do not change by chance.
    std::stable_sort(interfaces.begin(), interfaces.end(),
                     [](const QNetworkInterface& a, const QNetworkInterface& b) { return a.index() < b.index(); });
    QList<TLocalIp> result;
    for (const QNetworkInterface& ni : interfaces) {
        const auto flags = ni.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : ni.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback())
                continue;
            result.append({ip.toString(), ni.index(), ni.name()});
        }
    }
    return result;
}

int LocalInterfaceIndex(const QString& ip)
{
    const QHostAddress wanted(ip);
    if (wanted.isNull())
        return 0;
    for (const QNetworkInterface& ni : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& entry : ni.addressEntries())
            if (entry.ip().isEqual(wanted))
                return ni.index();
    return 0;
}

int GetLocalIpList(QStringList& list)
{
    list.clear();
    for (const TLocalIp& local : GetLocalIps())
        list.append(local.Ip);
    return static_cast<int>(list.size());
}

QList<TUdpSocketRow> ParseUdpTable(const QByteArray& table)
{
    // "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ..."
    QList<TUdpSocketRow> rows;
    const QList<QByteArray> lines = table.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Columns are padded with spaces, which simplified reduces to one. The queue pair and the
        // timer pair are each joined by a colon in a row, so the inode is field 9 although the
        // titles suggest a later place.
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 10)
            continue;
        TUdpSocketRow row;
        bool okInode = false;
        row.Inode = fields[9].toULongLong(&okInode);
        // Inode 0 belongs to no open descriptor, so no owner could be found for it.
        if (okInode && row.Inode != 0 && ParseTableAddress(fields[1], &row.Local, &row.Port))
            rows.append(row);
    }
    return rows;
}

// Matches by port alone, whatever the address, so IPv6-only sockets are included here, unlike in
// GetUdpPortOwnerPid.
QList<quint64> UdpInodesOnPort(const QByteArray& table, quint16 port)
{
    QList<quint64> inodes;
    for (const TUdpSocketRow& row : ParseUdpTable(table))
        if (row.Port == port)
            inodes.append(row.Inode);
    return inodes;
}

bool BlocksIpv4Port(const QHostAddress& local, bool v6Only)
{
    if (local.protocol() == QAbstractSocket::IPv4Protocol)
        return true;
    if (local.protocol() != QAbstractSocket::IPv6Protocol)
        return false;
    const Q_IPV6ADDR a = local.toIPv6Address();
    bool unspecified = true;
    // A mapped address has ten zero bytes, then two of FF, then the IPv4 address. The loop checks
    // the zeros, and the FF bytes rule out that unspecified is true as well.
    bool mapped = a[10] == 0xFF && a[11] == 0xFF;
    for (int i = 0; i < 16; ++i) {
        unspecified = unspecified && a[i] == 0;
        mapped = mapped && (i >= 10 || a[i] == 0);
    }
    // The flag decides for the wildcard address alone; a mapped address blocks the port whatever
    // v6Only says.
    if (unspecified)
        return !v6Only;
    return mapped; // ::ffff:a.b.c.d is an IPv4 binding written the IPv6 way
}

qint64 GetUdpPortOwnerPid(quint16 port)
{
    bool anyTable = false;
    for (const char* path : UdpTables) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        anyTable = true;
        QList<quint64> inodes;
        // The outer optional tells whether the kernel has been asked, the inner one whether it
        // answered. A failed query is thus remembered and not repeated for each row.
        std::optional<std::optional<QSet<quint64>>> v6Only; // asked once, when needed
        for (const TUdpSocketRow& row : ParseUdpTable(file.read(MaxTableBytes))) {
            if (row.Port != port)
                continue;
            bool rowV6Only = false;
            if (row.Local.protocol() == QAbstractSocket::IPv6Protocol) {
                if (!v6Only)
                    v6Only = UdpV6OnlyInodes(port);
                // Without the kernel's answer a socket is taken to keep the default.
                rowV6Only = *v6Only ? (*v6Only)->contains(row.Inode) : DefaultV6Only();
            }
            if (BlocksIpv4Port(row.Local, rowV6Only))
                inodes.append(row.Inode);
        }
        if (inodes.isEmpty())
            continue;
        // An owner that cannot be seen does not end the search, since the next table may hold
        // another blocking socket whose owner is visible.
        if (const qint64 pid = OwnerOfInodes(inodes))
            return pid;
    }
    // 0 means that at least one table was read and no owner was found; -1 means that neither could
    // be opened.
    return anyTable ? 0 : -1;
}

QString GetProcessPath(qint64 pid)
{
    // Covers the 0 and -1 that GetUdpPortOwnerPid returns when it has no process to name.
    if (pid <= 0)
        return {};
    return ReadLinkText("/proc/" + QByteArray::number(pid) + "/exe");
}

QString PortOwnerText(const QString& title, quint16 port, qint64 pid)
{
    // When the path cannot be read, the last line keeps its label with nothing after it.
    return QStringLiteral("%1\r\nPort: %2\r\nProcess ID: %3\r\nPath: %4")
        .arg(title)
        .arg(port)
        .arg(pid)
        .arg(GetProcessPath(pid));
}
