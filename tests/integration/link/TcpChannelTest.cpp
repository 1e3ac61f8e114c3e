// The TCP channel against a loopback server that plays the module.
#include "link/TcpChannel.h"
#include "link/ModbusRtu.h"
#include "log/MemoryLogPane.h"
#include "util/DelayMs.h"
#include "util/HexText.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <arpa/inet.h>
#include <cerrno>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QByteArray Hex(const char* text)
{
    QByteArray out;
    EXPECT_TRUE(HexToBytes(QString::fromLatin1(text), out));
    return out;
}

const QByteArray kRead = Hex("01 03 02 00 2A 39 9B");
const QByteArray kEcho = AppendCrc(Hex("01 10 00 0A 00 02"));

class TcpChannel : public ::testing::Test {
protected:
    void SetUp() override
    {
        log.HeadFilter = TsetHeadType{htLineType, htWhois, htTime};
        channel.SetLogCtrl(&log);
        channel.SetOnRcvModbus([this](QObject*, const TrModbusRtuRcv& r) { delivered.append(r); });
        channel.SetOnDisconnect([this] { ++disconnects; });
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    }

    // Connects the channel and returns the server's side of the connection.
    QTcpSocket* ConnectPeer()
    {
        channel.Connect("127.0.0.1", server.serverPort());
        if (!QTest::qWaitFor([this] { return channel.IsConnected() && server.hasPendingConnections(); }, 5000))
            return nullptr;
        return server.nextPendingConnection();
    }
    QStringList Messages() const
    {
        QStringList out;
        const QStringList all = pane.Texts();
        for (qsizetype i = 1; i < all.size(); i += 2)
            out.append(all[i]);
        return out;
    }

    TMemoryLogPane pane;
    TRichEditCtrl log{&pane, QString()};
    TTcpChannel channel;
    QTcpServer server;
    QList<TrModbusRtuRcv> delivered;
    int disconnects = 0;
};

} // namespace

TEST_F(TcpChannel, ConnectLogsThePeerAndSendsFrames)
{
    QTcpSocket* peer = ConnectPeer();
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(Messages().value(0), QStringLiteral("已连接:127.0.0.1"));
    EXPECT_TRUE(pane.Texts().value(0).startsWith(">[Hint]"));

    const QByteArray request = AppendCrc(BuildReadRequest(1, 3, 0, 1));
    ASSERT_TRUE(channel.SendFrame(request));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->bytesAvailable() >= request.size(); }, 5000));
    EXPECT_EQ(peer->readAll(), request);
    EXPECT_EQ(Messages().value(1), BytesToHex(request));
}

TEST_F(TcpChannel, ReplyArrivingByteByByteIsOneFrame)
{
    QTcpSocket* peer = ConnectPeer();
    ASSERT_NE(peer, nullptr);
    int reads = 0;
    QObject::connect(channel.Socket(), &QTcpSocket::readyRead, [&] { ++reads; });
    pane.Clear();
    for (qsizetype i = 0; i < kRead.size(); ++i) {
        EXPECT_TRUE(delivered.isEmpty()) << i;
        peer->write(kRead.mid(i, 1));
        // Each byte is its own read event on the channel's side.
        ASSERT_TRUE(QTest::qWaitFor([&] { return reads == i + 1; }, 5000)) << i;
    }
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0].Value, Hex("00 2A"));
    EXPECT_EQ(Messages(), QStringList{BytesToHex(kRead)});
    EXPECT_EQ(pane.Lines()[1].colour, TLogColour::Green);
}

TEST_F(TcpChannel, TwoRepliesInOneWriteAreBothDelivered)
{
    QTcpSocket* peer = ConnectPeer();
    ASSERT_NE(peer, nullptr);
    pane.Clear();
    const QByteArray noise = Hex("AA BB CC DD EE FF"); // before a frame: shown, then dropped
    peer->write(noise + kRead + kEcho);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() == 2; }, 5000));
    EXPECT_EQ(delivered[0].FunCode, 3);
    EXPECT_EQ(delivered[1].FunCode, 16);
    EXPECT_EQ(delivered[1].Value, Hex("0A 00 02"));
    EXPECT_EQ(Messages(), (QStringList{BytesToHex(noise), BytesToHex(kRead), BytesToHex(kEcho)}));
}

TEST_F(TcpChannel, StaleBytesAreHandedOutBeforeTheNextRequest)
{
    QTcpSocket* peer = ConnectPeer();
    ASSERT_NE(peer, nullptr);
    int reads = 0;
    QObject::connect(channel.Socket(), &QTcpSocket::readyRead, [&] { ++reads; });
    pane.Clear();
    // A read reply cut short: its header promises more bytes than ever come.
    peer->write(Hex("01 03 04 00 01 00"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads == 1; }, 5000));
    EXPECT_TRUE(Messages().isEmpty());
    ASSERT_TRUE(channel.SendFrame(AppendCrc(BuildReadRequest(1, 3, 0, 1))));
    EXPECT_EQ(Messages().value(0), "01 03 04 00 01 00 ");
    peer->write(kRead);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() == 1; }, 5000));
    EXPECT_EQ(delivered[0].Value, Hex("00 2A"));
}

TEST_F(TcpChannel, RepliesWithoutAKnownLengthReachTheLogAfterASilence)
{
    QTcpSocket* peer = ConnectPeer();
    ASSERT_NE(peer, nullptr);
    // A report-slave-id reply (function 0x11, typed in the console) and a read reply
    // with a broken CRC: neither can be cut out by length, and no request follows.
    const QByteArray slaveId = AppendCrc(Hex("01 11 05 56 45 4B FF 01"));
    QByteArray broken = kRead;
    broken[broken.size() - 1] = char(broken[broken.size() - 1] ^ 0x5A);
    pane.Clear();
    peer->write(slaveId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() == 1; }, 5000));
    EXPECT_EQ(delivered[0].FunCode, 0x11);
    EXPECT_EQ(delivered[0].Frame, slaveId);
    EXPECT_EQ(Messages(), QStringList{BytesToHex(slaveId)});
    peer->write(broken);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Messages().size() == 2; }, 5000));
    EXPECT_EQ(Messages().last(), BytesToHex(broken));
    EXPECT_EQ(delivered.size(), 1);
}

// A loopback listener whose accept queue is full: a connection attempt to it gets
// no answer and stays under way, as towards an unreachable module.
class TFullListener {
public:
    TFullListener()
    {
        FFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (FFd < 0 || ::bind(FFd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(FFd, 0) != 0 ||
            ::getsockname(FFd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        FPort = ntohs(a.sin_port);
        // Never accepted: the first connection fills the queue.
        FFiller.connectToHost(QHostAddress::LocalHost, FPort);
        FFiller.waitForConnected(5000);
    }
    ~TFullListener()
    {
        FFiller.abort();
        if (FFd >= 0)
            ::close(FFd);
    }
    quint16 Port() const { return FPort; }

private:
    int FFd = -1;
    quint16 FPort = 0;
    QTcpSocket FFiller;
};

TEST_F(TcpChannel, AnAttemptUnderWayIsNotRestartedAndItsTimeOutIsLoggedOnce)
{
    TFullListener unreachable;
    ASSERT_NE(unreachable.Port(), 0);
    int restarts = 0;
    QObject::connect(channel.Socket(), &QAbstractSocket::stateChanged,
                     [&](QAbstractSocket::SocketState s) { restarts += s == QAbstractSocket::UnconnectedState; });
    channel.Connect("127.0.0.1", unreachable.Port());
    ASSERT_TRUE(channel.Active());
    ASSERT_FALSE(channel.IsConnected()) << "the accept queue did not fill";
    // What the auto-refresh and every command do while it is under way.
    for (int i = 0; i < 3; ++i)
        channel.Connect("127.0.0.1", unreachable.Port());
    EXPECT_EQ(restarts, 0);
    EXPECT_TRUE(Messages().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !channel.Active(); }, 3 * TTcpChannel::ConnectTimeoutMs));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("错误:%1").arg(ETIMEDOUT)});
    EXPECT_EQ(disconnects, 0);
}

TEST_F(TcpChannel, RefusedConnectionIsAWarningWithTheErrorNumber)
{
    const quint16 port = server.serverPort();
    server.close(); // nothing listens there any more
    channel.Connect("127.0.0.1", port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Messages().isEmpty(); }, 5000));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("错误:%1").arg(ECONNREFUSED)});
    EXPECT_EQ(pane.Lines()[1].colour, TLogColour::Red);
    EXPECT_FALSE(channel.Active());
    EXPECT_FALSE(channel.SendFrame(kRead));
    EXPECT_EQ(Messages().last(), "Send failure !");
}

TEST_F(TcpChannel, PeerCloseIsADisconnectWithoutWarning)
{
    QPointer<QTcpSocket> peer = ConnectPeer();
    ASSERT_NE(peer, nullptr);
    pane.Clear();
    peer->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return disconnects == 1; }, 5000));
    EXPECT_FALSE(channel.Active());
    EXPECT_EQ(pane.LineCount(), 0);

    // The next command connects again.
    QTcpSocket* again = ConnectPeer();
    ASSERT_NE(again, nullptr);
    again->write(kRead);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() == 1; }, 5000));
}

// A gateway that sends a reply twice: the copy comes in the same write, or while the
// receiver of the reply waits in a nested event loop (as the core's pause after a
// read reply does) and the socket signals nothing for it. Before the next request
// goes out the copy is handed out, never left to be taken for that request's reply.
TEST_F(TcpChannel, ACopyOfAReplyIsHandedOutBeforeTheNextRequestGoesOut)
{
    enum TWhen { SameWrite, WhileTheReceiverWaits };
    for (const TWhen when : {SameWrite, WhileTheReceiverWaits}) {
        SCOPED_TRACE(when == SameWrite ? "same write" : "while the receiver waits");
        delivered.clear();
        QPointer<QTcpSocket> peer = ConnectPeer();
        ASSERT_NE(peer, nullptr);
        int deliveredAtSend = -1;
        bool held = false;
        channel.SetOnRcvModbus([&](QObject*, const TrModbusRtuRcv& r) {
            delivered.append(r);
            if (delivered.size() != 1)
                return;
            if (when == WhileTheReceiverWaits) {
                peer->write(kRead);
                held = WaitUntilMs([&] { return channel.Socket()->bytesAvailable() >= kRead.size(); }, 5000);
            } else {
                held = WaitUntilMs([&] { return channel.SilentMs() >= TTcpChannel::ReplyGuardMs; }, 5000);
            }
            // What the queue does before the next request: ask until the link lets it go.
            if (!WaitUntilMs([&] { return channel.SendHoldMs(AppendCrc(BuildReadRequest(1, 3, 7, 1))) == 0; }, 5000))
                return;
            deliveredAtSend = int(delivered.size());
            channel.SendFrame(AppendCrc(BuildReadRequest(1, 3, 7, 1)));
        });
        peer->write(when == SameWrite ? kRead + kRead : kRead);
        ASSERT_TRUE(QTest::qWaitFor([&] { return deliveredAtSend >= 0; }, 10000)) << "the next request never went out";
        EXPECT_TRUE(held);
        EXPECT_EQ(deliveredAtSend, 2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return peer->bytesAvailable() >= 8; }, 5000));
        EXPECT_EQ(peer->readAll(), AppendCrc(BuildReadRequest(1, 3, 7, 1)));
        EXPECT_EQ(delivered.size(), 2);
        channel.Close();
    }
}
