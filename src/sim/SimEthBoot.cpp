/*
 * Plays a module's network boot loader: a special UDP packet starts it, BOOTP gives it an address
 * and a server, and TFTP brings the image. Start opens the sockets, and after that events drive it
 * all: ReadUpMode leads to EnterBootLoader, SendBootp repeats the request on a timer, and
 * ReadBootpReply starts the fetch. Each round ends in Leave, whether it worked or not. FInBoot
 * marks a round in progress, and FXid ties replies to it.
 */
#include "SimEthBoot.h"

#include "SimTftpFetch.h"
#include "log/RichEditCtrl.h"

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QSaveFile>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr quint16 BootpServerPort = 67;
constexpr quint16 BootpClientPort = 68;
constexpr int BootpSize = 300;

// The Internet checksum: 16-bit words are added, carries folded back in, and the sum inverted. One
// fold may not be enough: 0x2FFFF gives 0x10001, and only the second fold gives 0x0002.
quint16 Checksum(const QByteArray& header)
{
    quint32 sum = 0;
    for (int i = 0; i + 1 < header.size(); i += 2)
        sum += quint32(quint8(header[i]) << 8 | quint8(header[i + 1]));
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

// Reads four bytes, highest first; the caller must have checked that at + 3 lies inside the data.
quint32 Addr(const QByteArray& d, int at)
{
    return quint32(quint8(d[at])) << 24 | quint32(quint8(d[at + 1])) << 16 | quint32(quint8(d[at + 2])) << 8 |
           quint8(d[at + 3]);
}

} // namespace

TSimEthBoot::TSimEthBoot(const TConfig& config, TRichEditCtrl* log, QObject* parent)
    : QObject(parent), FConfig(config), FLog(log)
{
    FBootpTimer.setInterval(BootpRetryMs);
    connect(&FBootpTimer, &QTimer::timeout, this, &TSimEthBoot::SendBootp);
    connect(&FUpMode, &QUdpSocket::readyRead, this, &TSimEthBoot::ReadUpMode);
    connect(&FBootpClient, &QUdpSocket::readyRead, this, &TSimEthBoot::ReadBootpReply);
}

TSimEthBoot::~TSimEthBoot()
{
    // A plain descriptor, which nothing else closes; the Qt sockets close themselves.
    if (FPacketFd >= 0)
        ::close(FPacketFd);
}

bool TSimEthBoot::Start(QString* error)
{
    FIfIndex = int(if_nametoindex(FConfig.Interface.toLocal8Bit().constData()));
    if (FIfIndex == 0) {
        *error = QStringLiteral("--net-if: no interface \"%1\" here").arg(FConfig.Interface);
        return false;
    }
    FPacketFd = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_IP));
    if (FPacketFd < 0) {
        // Kept at once, as the calls that build the message may change errno.
        const int e = errno;
        *error = QStringLiteral("the Ethernet boot loader needs a packet socket on %1 (%2): run vekio-sim as root "
                                "inside a network namespace (ip netns exec NS vekio-sim ...)")
                     .arg(FConfig.Interface, QString::fromLocal8Bit(std::strerror(e)));
        return false;
    }
    if (!FUpMode.bind(FConfig.Host, UpModePort)) {
        *error = QStringLiteral("boot loader: cannot bind %1:%2: %3")
                     .arg(FConfig.Host.toString())
                     .arg(UpModePort)
                     .arg(FUpMode.errorString());
        return false;
    }
    return true;
}

QString TSimEthBoot::Describe() const
{
    return QStringLiteral(
               "ethernet boot loader: upgrade-mode packet on udp %1:%2, MAC %3, BOOTP on %4, firmware tag \"%5\"")
        .arg(FConfig.Host.toString())
        .arg(UpModePort)
        .arg(QString::fromLatin1(FConfig.Mac.toHex(':').toUpper()))
        .arg(FConfig.Interface)
        .arg(QString::fromLatin1(FConfig.FwTag));
}

void TSimEthBoot::Note(const QString& text) const
{
    if (FLog)
        FLog->AddHint(text, QStringLiteral("boot loader"));
}

void TSimEthBoot::Warn(const QString& text) const
{
    if (FLog)
        FLog->AddWarn(text, QStringLiteral("boot loader"));
}

void TSimEthBoot::ReadUpMode()
{
    while (FUpMode.hasPendingDatagrams()) {
        const QByteArray d = FUpMode.receiveDatagram(1024).data();
        // Six bytes of 0xAA and then four copies of the MAC: 6 + 4 * 6 = 30. All four copies must
        // match.
        if (d.size() != 30 || d.left(6) != QByteArray(6, char(0xAA)))
            continue;
        bool mine = true;
        for (int i = 0; i < 4; ++i)
            mine = mine && d.mid(6 + 6 * i, 6) == FConfig.Mac;
        // Repeated packets during a round are read and dropped, so they do not start it over.
        if (mine && !FInBoot)
            EnterBootLoader();
    }
}

void TSimEthBoot::EnterBootLoader()
{
    FInBoot = true;
    if (OnBootLoader)
        OnBootLoader(true);
    Note(QStringLiteral("upgrade-mode packet: restarting into the boot loader"));
    FBootpClient.close();
    // Sharing the port allows for another program, such as a DHCP client, that has it open in the
    // same way.
    if (!FBootpClient.bind(QHostAddress::AnyIPv4, BootpClientPort,
                           QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        Leave(QStringLiteral("cannot listen on port 68: %1").arg(FBootpClient.errorString()));
        return;
    }
    // New for each round, so a late reply to an earlier one no longer matches.
    FXid = QRandomGenerator::global()->generate();
    FBootpSent = 0;
    SendBootp();
    FBootpTimer.start();
}

QByteArray TSimEthBoot::BootpRequest(const QByteArray& mac, const QByteArray& tag, quint32 xid)
{
    QByteArray b(BootpSize, '\0');
    b[0] = 1;
    b[1] = 1;
    b[2] = 6;
    for (int i = 0; i < 4; ++i)
        b[4 + i] = char(xid >> (24 - 8 * i));
    // The packet keeps its 300 bytes as long as mac has at least 6 and tag at least 4, since
    // replace() with fewer would shorten it. The tag travels at the start of the server name
    // field.
    b.replace(28, 6, mac.left(6));
    b.replace(44, 4, tag.left(4));
    return b;
}

QByteArray TSimEthBoot::Ipv4UdpBroadcast(const QByteArray& payload, quint16 srcPort, quint16 dstPort)
{
    // For a 300-byte request the UDP length is 308 and the IP length 328, which is 0x0148 and is
    // stored as 0x01, 0x48.
    const int udpLen = 8 + int(payload.size());
    QByteArray ip(20, '\0');
    ip[0] = 0x45;
    ip[2] = char((20 + udpLen) >> 8);
    ip[3] = char(20 + udpLen);
    ip[8] = 64;
    ip[9] = 17;
    for (int i = 16; i < 20; ++i)
        ip[i] = char(0xFF); // from 0.0.0.0 to 255.255.255.255
    // Computed while bytes 10 and 11 are still 0, as the checksum covers its own field.
    const quint16 sum = Checksum(ip);
    ip[10] = char(sum >> 8);
    ip[11] = char(sum);
    QByteArray udp(8, '\0');
    udp[0] = char(srcPort >> 8);
    udp[1] = char(srcPort);
    udp[2] = char(dstPort >> 8);
    udp[3] = char(dstPort);
    udp[4] = char(udpLen >> 8);
    udp[5] = char(udpLen);
    // UDP checksum 0: none, allowed over IPv4.
    return ip + udp + payload;
}

void TSimEthBoot::SendBootp()
{
    // The last request also gets a full interval for its reply: giving up happens on the tick
    // after it.
    if (FBootpSent >= BootpTries) {
        Leave(QStringLiteral("no BOOTP reply after %1 requests").arg(BootpTries));
        return;
    }
    // Counted before sending, so a failed send uses up a try as well and the next tick simply goes
    // on.
    ++FBootpSent;
    const QByteArray frame =
        Ipv4UdpBroadcast(BootpRequest(FConfig.Mac, FConfig.FwTag, FXid), BootpClientPort, BootpServerPort);
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_protocol = htons(ETH_P_IP);
    to.sll_ifindex = FIfIndex;
    to.sll_halen = 6;
    // The Ethernet broadcast address, to match the broadcast address in the IP header.
    std::memset(to.sll_addr, 0xFF, 6);
    if (::sendto(FPacketFd, frame.constData(), size_t(frame.size()), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) <
        0)
        Warn(QStringLiteral("BOOTP request not sent: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    else
        Note(QStringLiteral("BOOTP request %1 of %2 from 0.0.0.0:68 on %3")
                 .arg(FBootpSent)
                 .arg(BootpTries)
                 .arg(FConfig.Interface));
}

void TSimEthBoot::ReadBootpReply()
{
    while (FBootpClient.hasPendingDatagrams()) {
        const QByteArray d = FBootpClient.receiveDatagram(2048).data();
        // The size test comes before the reads of fixed offsets, which rely on it. A set FFetch
        // means a reply has been taken already, and later ones are ignored.
        if (!FInBoot || FFetch || d.size() != BootpSize || d[0] != 2 || Addr(d, 4) != FXid ||
            d.mid(28, 6) != FConfig.Mac)
            continue;
        FBootpTimer.stop();
        FBootpClient.close();
        // The reply carries the address given to the module at offset 16 and the server's at
        // offset 20.
        const QHostAddress mine(Addr(d, 16));
        const QHostAddress server(Addr(d, 20));
        Note(QStringLiteral("BOOTP reply: address %1, server %2; fetching the image")
                 .arg(mine.toString(), server.toString()));
        FFetch = std::make_unique<TSimTftpFetch>(mine, server, QStringLiteral("firmware.bin"));
        FFetch->OnDone = [this](bool ok, const QByteArray& image, const QString& reason) {
            // This callback belongs to the fetch object, so deleting that here would destroy the
            // function while it runs. The zero timer puts it off until control is back in the
            // event loop.
            QTimer::singleShot(0, this, [this] { FFetch.reset(); });
            if (!ok) {
                Leave(QStringLiteral("image not received: %1").arg(reason));
                return;
            }
            if (image.isEmpty()) {
                Leave(QStringLiteral("empty image refused"));
                return;
            }
            const QString sha =
                QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex());
            QString kept;
            if (!FConfig.ImagePath.isEmpty()) {
                // QSaveFile replaces the target only on commit, so a failed write leaves an
                // earlier image as it was. A failure here only warns, and the restart goes on.
                QSaveFile f(FConfig.ImagePath);
                if (f.open(QIODevice::WriteOnly) && f.write(image) == image.size() && f.commit())
                    kept = QStringLiteral(", kept in %1").arg(FConfig.ImagePath);
                else
                    Warn(QStringLiteral("image not kept: %1").arg(f.errorString()));
            }
            Note(QStringLiteral("firmware image of %1 bytes received, sha256 %2%3").arg(image.size()).arg(sha, kept));
            Leave(QStringLiteral("restarting with the new firmware"));
        };
        QString error;
        if (!FFetch->Start(&error))
            Leave(error);
        return; // the socket is closed: nothing more to read
    }
}

void TSimEthBoot::Leave(const QString& why)
{
    FBootpTimer.stop();
    FBootpClient.close();
    Note(why);
    // Cleared before the callback, so the state already allows a new upgrade-mode packet. Each
    // OnBootLoader(true) is answered by the false below once the round ends.
    FInBoot = false;
    if (OnBootLoader)
        OnBootLoader(false);
}
