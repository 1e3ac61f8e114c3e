#include <gtest/gtest.h>

#include "NetNs.h"
#include "WaitUntil.h"
#include "firmware/FwUpSession.h"
#include "firmware/FwUpSvr.h"
#include "firmware/TftpPacket.h"
#include "firmware/TftpSvr.h"
#include "log/MemoryLogPane.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <fcntl.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

// The upgrade server's bindings in two namespaces joined by two veth pairs.
namespace {

// Records what the server passes on.
class TRecorder : public IObserver_FwUp {
public:
    void HandleBootpPkt(const TBootpPacket& p, const TFwBinding& b) override
    {
        Packets.append(p);
        Bindings.append(b);
    }
    void HandleTftpTransferComplete(bool, const TFwPeerInfo&) override {}
    void HandleReadFile(const TFwPeerInfo&, bool&, std::unique_ptr<QIODevice>&) override {}
    void HandleTftpUdpRead(const QByteArray&, const TFwBinding&) override {}
    void ParamInit(const QString&, const QString&, const QString&, const QString&, int) override {}
    bool StartUp(const QString&, const QString&, const QString&, const QString&, int) override { return true; }
    QString GetDevIp() const override { return QStringLiteral("198.18.9.9"); }
    bool bEnable() const override { return true; }
    void SetbEnable(bool) override {}
    QList<TBootpPacket> Packets;
    QList<TFwBinding> Bindings;
};

// A socket made in the module namespace (it stays there), the thread back in the tool's.
std::unique_ptr<QUdpSocket> ModuleSocket(TNetNs& ns, const QHostAddress& address, quint16 port,
                                         const QString& device = QString())
{
    const int fd = ::open(QStringLiteral("/var/run/netns/%1").arg(ns.ModuleNs()).toLocal8Bit().constData(), O_RDONLY);
    if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) {
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    ::close(fd);
    auto s = std::make_unique<QUdpSocket>();
    const bool ok = s->bind(address, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
    if (ok && !device.isEmpty()) {
        const QByteArray name = device.toLocal8Bit();
        ::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_BINDTODEVICE, name.constData(), socklen_t(name.size()));
    }
    ns.EnterTool();
    return ok ? std::move(s) : nullptr;
}

QByteArray BootpRequest(quint8 flagsHigh = 0, int size = TBootpPacket::Size)
{
    QByteArray b(size, '\0');
    b[0] = 1;
    b[1] = 1;
    b[2] = 6;
    b[10] = char(flagsHigh);
    b.replace(28, 6, QByteArray::fromHex("001A2B3C4D5E"));
    return b;
}

} // namespace

TEST(FwUpSvrNetNs, BroadcastRequestsNameTheirBindingAndRepliesLeaveOnEachAdapter)
{
    TNetNs ns(2);
    NETNS_OR_SKIP(ns);
    TMemoryLogPane pane;
    TFwUpSvr svr;
    svr.CreatLogCtrl(&pane);
    ASSERT_TRUE(svr.StartServer()) << svr.LastError().toStdString();
    EXPECT_EQ(svr.IpList(), (QStringList{ns.ToolIp(0), ns.ToolIp(1)}));
    TRecorder rec;
    svr.RegisterObserver(&rec);

    // A boot loader on the second network broadcasts; then a padded and a flagged request.
    auto sender = ModuleSocket(ns, QHostAddress(ns.ModuleIp(1)), 0, ns.ModuleIf(1));
    ASSERT_TRUE(sender);
    for (const QByteArray& d : {BootpRequest(), BootpRequest(0, 548), BootpRequest(0x80)})
        sender->writeDatagram(d, QHostAddress::Broadcast, 67);
    ASSERT_TRUE(WaitUntil([&] { return pane.Texts().join('\n').count("[BOOTP] " + ns.ToolIp(1) + ":67 <- ") == 3; }))
        << pane.Texts().join('\n').toStdString();
    ASSERT_EQ(rec.Bindings.size(), 1); // only the plain request is passed on
    EXPECT_EQ(rec.Bindings[0].Index, 1);
    EXPECT_EQ(rec.Bindings[0].LocalIp, ns.ToolIp(1));
    EXPECT_EQ(rec.Bindings[0].PeerIp, ns.ModuleIp(1));

    // A reply without a valid binding goes out once on each adapter, in order.
    auto listener = ModuleSocket(ns, QHostAddress::AnyIPv4, 68);
    ASSERT_TRUE(listener);
    svr.RespondBootp(BootpRequest(), TBootpPacket::Size, -1);
    QList<QHostAddress> from;
    ASSERT_TRUE(WaitUntil([&] {
        while (listener->hasPendingDatagrams())
            from.append(listener->receiveDatagram().senderAddress());
        return from.size() >= 2;
    }));
    EXPECT_EQ(from, (QList<QHostAddress>{QHostAddress(ns.ToolIp(0)), QHostAddress(ns.ToolIp(1))}));
    // With a valid index, only that adapter.
    svr.RespondBootp(BootpRequest(), TBootpPacket::Size, 1);
    from.clear();
    ASSERT_TRUE(WaitUntil([&] {
        while (listener->hasPendingDatagrams())
            from.append(listener->receiveDatagram().senderAddress());
        return !from.isEmpty();
    }));
    EXPECT_FALSE(WaitUntil([&] { return listener->hasPendingDatagrams(); }, 300));
    EXPECT_EQ(from, QList<QHostAddress>{QHostAddress(ns.ToolIp(1))});

    // Unchanged addresses: a second start does not check the ports again (a check would
    // find them held, by us).
    EXPECT_TRUE(svr.StartServer()) << svr.LastError().toStdString();
    svr.UnregisterObserver(&rec);
}

TEST(FwUpSvrNetNs, ClosingTheDialogEndsItsTransferWithAnErrorThenTheServersStop)
{
    TNetNs ns;
    NETNS_OR_SKIP(ns);
    QTemporaryDir dir;
    const QString image = dir.filePath("fw.bin");
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("OMGX" + QByteArray(100000, 'q'));
    }
    TFwUpSvr svr;
    auto session = std::make_unique<TFwUpSession>(&svr);
    // The "module" is a socket of the test on the tool side's own address. It may read
    // once its BOOTP request got the answer: the request as the server passes it on.
    ASSERT_TRUE(session->Start(image, "001A2B3C4D5E", ns.ToolIp(), ns.ToolIp(), 0)) << svr.LastError().toStdString();
    QByteArray request = BootpRequest();
    request.replace(44, 4, "OMGX");
    svr.NotifyBootpPkt(*AcceptBootpRequest(request), {ns.ToolIp(), 67, "0.0.0.0", 68, 0});
    ASSERT_TRUE(session->StepCaption(0).contains("升级成功")) << session->StepCaption(0).toStdString();
    QUdpSocket client;
    ASSERT_TRUE(client.bind(QHostAddress(ns.ToolIp()), 0));
    client.writeDatagram(TftpRequest(tfRrq, "x", "octet", {}), QHostAddress(ns.ToolIp()), 69);
    ASSERT_TRUE(WaitUntil([&] { return client.hasPendingDatagrams(); }));
    EXPECT_EQ(TftpOpcode(client.receiveDatagram().data()), tfData);
    ASSERT_EQ(svr.Tftp()->TransferCount(), 1);

    session->Close();
    ASSERT_TRUE(WaitUntil([&] { return client.hasPendingDatagrams(); }));
    const auto error = ParseTftpError(client.receiveDatagram().data());
    ASSERT_TRUE(error);
    EXPECT_EQ(svr.Tftp()->TransferCount(), 0);
    EXPECT_FALSE(svr.GetbServerActive());
    EXPECT_EQ(svr.ObserverCount(), 0);
}
