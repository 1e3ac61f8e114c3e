#include "NetHost.h"

#include <QFile>
#include <QNetworkInterface>

#include <algorithm>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

namespace {

// The socket tables of the calling thread's namespace (/proc/net follows the main
// thread only).
const char* const UdpTables[] = {"/proc/thread-self/net/udp", "/proc/thread-self/net/udp6"};

// /proc/net/udp lists one socket a line; bounded, since a host can hold many sockets.
constexpr qint64 MaxTableBytes = 16 * 1024 * 1024;

QString ReadLinkText(const QByteArray& path)
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(path.constData(), buf, sizeof buf);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf))
        return {};
    return QString::fromLocal8Bit(buf, static_cast<int>(n));
}

// The process whose descriptors include one of `inodes`; 0 when none is visible.
qint64 OwnerOfInodes(const QList<quint64>& inodes)
{
    QList<QByteArray> wanted;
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

int GetLocalIpList(QStringList& list)
{
    list.clear();
    for (const TLocalIp& local : GetLocalIps())
        list.append(local.Ip);
    return static_cast<int>(list.size());
}

QList<quint64> UdpInodesOnPort(const QByteArray& table, quint16 port)
{
    // "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ..."
    // with the local address as HEXIP:HEXPORT (the IPv6 table has 32 hex digits).
    QList<quint64> inodes;
    const QList<QByteArray> lines = table.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 10)
            continue;
        const QByteArray& local = fields[1];
        const qsizetype colon = local.lastIndexOf(':');
        if (colon < 0)
            continue;
        bool okPort = false;
        const uint localPort = local.mid(colon + 1).toUInt(&okPort, 16);
        bool okInode = false;
        const quint64 inode = fields[9].toULongLong(&okInode);
        if (okPort && okInode && localPort == port && inode != 0)
            inodes.append(inode);
    }
    return inodes;
}

qint64 GetUdpPortOwnerPid(quint16 port)
{
    bool anyTable = false;
    for (const char* path : UdpTables) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        anyTable = true;
        const QList<quint64> inodes = UdpInodesOnPort(file.read(MaxTableBytes), port);
        if (inodes.isEmpty())
            continue;
        if (const qint64 pid = OwnerOfInodes(inodes))
            return pid;
    }
    return anyTable ? 0 : -1;
}

QString GetProcessPath(qint64 pid)
{
    if (pid <= 0)
        return {};
    return ReadLinkText("/proc/" + QByteArray::number(pid) + "/exe");
}

QString PortOwnerText(const QString& title, quint16 port, qint64 pid)
{
    return QStringLiteral("%1\r\nPort: %2\r\nProcess ID: %3\r\nPath: %4")
        .arg(title)
        .arg(port)
        .arg(pid)
        .arg(GetProcessPath(pid));
}
