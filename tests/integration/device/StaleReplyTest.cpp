#include "CoreHarness.h"
#include "Oracle.h"
#include "PtyPair.h"
#include "util/HexText.h"

#include <QEventLoop>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// A gateway between the core and a module that sends every reply twice, the copy
// 5 ms after the original (loopback only).
class TDuplicatingPeer {
public:
    explicit TDuplicatingPeer(quint16 modulePort) : FModulePort(modulePort)
    {
        FServer.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* client = FServer.nextPendingConnection())
                Join(client);
        });
    }
    quint16 Port() const { return FServer.serverPort(); }

private:
    void Join(QTcpSocket* client)
    {
        auto* module = new QTcpSocket(client);
        module->connectToHost(QHostAddress::LocalHost, FModulePort);
        // Small writes go out at once rather than wait for the peer's delayed ACK.
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        module->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QObject::connect(client, &QTcpSocket::readyRead, module,
                         [client, module] { module->write(client->readAll()); });
        QObject::connect(module, &QTcpSocket::readyRead, client, [client, module] {
            const QByteArray reply = module->readAll();
            // Written through at once, as a gateway on its own host would.
            client->write(reply);
            client->flush();
            QTimer::singleShot(5, client, [c = QPointer<QTcpSocket>(client), reply] {
                if (c && c->state() == QAbstractSocket::ConnectedState) {
                    c->write(reply);
                    c->flush();
                }
            });
        });
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }

    QTcpServer FServer;
    quint16 FModulePort;
};

// Until the queue runs empty, with an event loop that never sleeps: the timers of
// the gateway and of the core fire on time, as in the window.
bool WaitIdleLive(TDeviceCore& core, int ms)
{
    if (core.Queue().IsEmpty())
        return true;
    QEventLoop loop;
    QObject::connect(&core, &TDeviceCore::QueueIdle, &loop, &QEventLoop::quit);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return core.Queue().IsEmpty();
}

void ClearRows(TDeviceCore& core)
{
    for (const auto& row : core.Grid().Rows())
        for (int i = 0; i < row->EditorCount(); ++i)
            row->SetValue(i, QString());
}

// Rows that show a value show the module's value. Counts the rows the module's
// registers give a non-empty value, and how many of them show one.
struct TRowCount {
    int known = 0;
    int filled = 0;
};
TRowCount CheckRowsAgainstModule(TDeviceCore& core, TSimLauncher& sim, int model)
{
    sim.Stop();
    const QMap<quint16, quint16> regs = sim.Settings(model, 1);
    EXPECT_FALSE(regs.isEmpty());
    TRowCount n;
    for (const auto& row : core.Grid().Rows()) {
        if (!row->Visible() || !row->Binding())
            continue;
        const auto expected = ExpectedRow(*row->Binding(), regs);
        const auto empty = [](const QString& v) { return v.isEmpty(); };
        if (!expected || std::all_of(expected->begin(), expected->end(), empty))
            continue; // nothing to tell a read row from an unread one
        ++n.known;
        const QStringList values = row->Values().mid(0, expected->size());
        if (std::all_of(values.begin(), values.end(), empty))
            continue;
        ++n.filled;
        EXPECT_EQ(values, *expected) << row->Name().toStdString();
    }
    return n;
}

} // namespace

// Every reply comes twice: the copy is never taken for the next request's answer.
TEST(StaleReplyTest, DuplicatedRepliesAreNeverTakenForTheNextRequest)
{
    CoreHarness h(17);
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(h.SimArgs(), TSimLauncher::TTransports::TcpOnly)) << sim.Error().toStdString();
    TDuplicatingPeer peer(sim.Port());
    ASSERT_TRUE(h.UseTcp(peer.Port()));

    ClearRows(*h.Core);
    h.Core->dxBarLargeButtonQueryClick();
    ASSERT_TRUE(WaitIdleLive(*h.Core, 120000));
    EXPECT_EQ(h.Core->Queue().TimedOutTotal(), 0);
    EXPECT_EQ(h.Core->ExceptionTotal(), 0);
    const TRowCount n = CheckRowsAgainstModule(*h.Core, sim, 17);
    EXPECT_GT(n.known, 10);
    EXPECT_EQ(n.filled, n.known); // the duplicates cost nothing
}

// Every reply comes just after its request was given up (at a quarter of the real
// pacing): it never lands on the next request.
TEST(StaleReplyTest, RepliesLaterThanTheTimeOutAreNeverTakenForTheNextRequest)
{
    CoreHarness h(13, std::make_unique<TFastTickTimer>());
    TSimLauncher sim;
    // Ticks come every 375 ms: a request is given up 1125 ms after it went out and
    // the next one goes out at 1500 ms, before this reply.
    ASSERT_TRUE(sim.Start(h.SimArgs({"--delay", "1600"}), TSimLauncher::TTransports::TcpOnly)) << sim.Error().toStdString();
    ASSERT_TRUE(h.UseTcp(sim.Port()));

    ClearRows(*h.Core);
    h.Core->dxBarLargeButtonQueryClick();
    ASSERT_TRUE(h.WaitIdle(120000));
    EXPECT_GT(h.Core->Queue().TimedOutTotal(), 0);
    CheckRowsAgainstModule(*h.Core, sim, 13);
    EXPECT_EQ(h.View.labels.value("cxLabel3"), QString()); // the name reply never landed anywhere
}

// After a time-out on a serial line the next request goes out only once the line has
// been silent for as long as the longest reply takes at its baud rate: a late reply
// still arriving is over (and shown) before then.
TEST(StaleReplyTest, AfterASerialTimeOutTheNextRequestWaitsForLineSilence)
{
    auto timer = std::make_unique<TManualTickTimer>();
    TManualTickTimer* tick = timer.get();
    CoreHarness h(11, std::move(timer));
    TPtyPair line;
    ASSERT_TRUE(line.IsOpen());
    ASSERT_TRUE(h.UseSerial(line.SlavePath(), 1, QStringLiteral("9600")));
    const int quietMs = TRequestQueue::BaudTimeMs(9600, TRtuReassembler::MaxFrameLength);

    h.Core->QueryData(1); // the device name goes out at once
    ASSERT_EQ(line.Read(8), AppendCrc(BuildReadRequest(1, 3, 4232, 16)));
    for (int i = 0; i < 3; ++i)
        tick->Fire();
    ASSERT_EQ(h.Pane.Texts().filter(QStringLiteral("数据超时")).size(), 1);
    const TDataBind* next = h.Core->Queue().Head();
    ASSERT_EQ(next->Status, osUnExecuted);

    // The late reply begins to arrive: the next request waits.
    const QByteArray late = AppendCrc(QByteArray::fromHex("010320") + QByteArray(32, 'N'));
    ASSERT_TRUE(line.Write(late.left(10)));
    ASSERT_TRUE(WaitUntil([&] { return h.Core->MyComm().ReceivedBytes() == 10; }, 5000));
    tick->Fire();
    EXPECT_EQ(next->Status, osUnExecuted);
    ASSERT_TRUE(line.Write(late.mid(10)));
    ASSERT_TRUE(WaitUntil([&] { return h.Core->MyComm().ReceivedBytes() == late.size(); }, 5000));

    // Ticks until it goes out: it goes out only after the silence.
    bool sentEarly = false;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const qint64 silent = h.Core->MyComm().SilentMs();
            tick->Fire();
            sentEarly |= next->Status == osWaitResult && silent < quietMs;
            return next->Status == osWaitResult;
        },
        10000));
    EXPECT_FALSE(sentEarly);
    EXPECT_EQ(line.Read(8), AppendCrc(next->ToSendBuf));
    EXPECT_EQ(h.Pane.Texts().filter(BytesToHex(late)).size(), 1); // shown, taken for nothing
    EXPECT_TRUE(h.Core->Grid().Row(QStringLiteral("cxMultiEditorRowDevname"))->Value(0).isEmpty());
}
