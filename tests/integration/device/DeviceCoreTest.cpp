#include "device/DeviceCore.h"
#include "CoreInternals.h"
#include "RecordingView.h"
#include "WaitUntil.h"
#include "device/RequestBuilder.h"
#include "link/ModbusRtu.h"
#include "link/ProcessValues.h"
#include "log/MemoryLogPane.h"
#include "model/ModelCatalog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// A loopback peer standing in for a module: accepts one connection and keeps what
// it receives; it never answers.
class TSilentModule {
public:
    TSilentModule()
    {
        FServer.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
            FPeer = FServer.nextPendingConnection();
            QObject::connect(FPeer, &QTcpSocket::readyRead, [this] { received += FPeer->readAll(); });
        });
    }
    quint16 Port() const { return FServer.serverPort(); }
    void Drop()
    {
        if (FPeer)
            FPeer->close();
    }
    QByteArray received;

private:
    QTcpServer FServer;
    QTcpSocket* FPeer = nullptr;
};

class DeviceCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        G().Reset();
        auto send = std::make_unique<TManualTickTimer>();
        auto refresh = std::make_unique<TManualTickTimer>();
        sendTimer = send.get();
        refreshTimer = refresh.get();
        ModelCatalog::ApplyChannelFlags({});
        core = std::make_unique<TDeviceCore>(view, &pane, std::move(send), std::move(refresh));
        core->ApplyModel(11);
    }
    bool Warned(const QString& text) const { return pane.Texts().contains(text); }
    void ConnectTo(TSilentModule& module, int devId)
    {
        core->UseNetModule(QStringLiteral("127.0.0.1"), module.Port(), devId);
        ASSERT_TRUE(WaitUntil([this] { return core->ClientSocket1().IsConnected(); }));
    }

    TMemoryLogPane pane;
    TRecordingView view;
    TManualTickTimer* sendTimer = nullptr;
    TManualTickTimer* refreshTimer = nullptr;
    std::unique_ptr<TDeviceCore> core;
};

TEST_F(DeviceCoreTest, CommandsStopWithTheWarningsOfTheConnectionCheck)
{
    core->cxButtonRestartClick();
    EXPECT_TRUE(Warned(QStringLiteral("串口未打开")));
    core->UartQueryData();
    core->AbToggleSwitch1MouseDown(3);
    EXPECT_TRUE(core->Queue().IsEmpty());
    // Nothing was sent: the switch keeps showing the output as it is.
    EXPECT_FALSE(core->Io().SwitchState(3).on);
    EXPECT_TRUE(core->Io().SwitchState(3).enabled);

    core->ActionUseTcpExecute();
    pane.Clear();
    core->cxButtonRestartClick();
    EXPECT_EQ(pane.Texts().filter(QStringLiteral("设备未连接，请先搜索设备")).size(), 1);
    core->TCPQueryData();
    EXPECT_EQ(pane.Texts().filter(QStringLiteral("设备未连接，请先搜索设备")).size(), 2);
    EXPECT_TRUE(core->Queue().IsEmpty());
}

TEST_F(DeviceCoreTest, ConnectedWithoutADeviceAddressAsksForOne)
{
    TSilentModule module;
    ConnectTo(module, 0);
    core->cxButtonRestartClick();
    EXPECT_TRUE(Warned(QStringLiteral("Please select device ID first.")));
    EXPECT_TRUE(core->Queue().IsEmpty());
}

TEST_F(DeviceCoreTest, ModuleNotAmongTheSearchResultsIsNeverAskedAtAddressZero)
{
    TSilentModule module;
    core->ActionUseTcpExecute();
    G().GNetPort = module.Port();
    G().GDevId = 5;
    core->SetNetLookupText(QStringLiteral("127.0.0.1"));
    core->TCPQueryData();
    // No search result names its address: none is chosen, and the read is refused
    // rather than sent to 0, the broadcast address.
    EXPECT_EQ(G().GDevId, 0);
    EXPECT_TRUE(core->Queue().IsEmpty());
    EXPECT_TRUE(Warned(QStringLiteral("Please select device ID first.")));
    ASSERT_TRUE(WaitUntil([this] { return core->ClientSocket1().IsConnected(); }));
    EXPECT_TRUE(module.received.isEmpty());

    // Found among them: its address, and the built-in web page button.
    TCoreInternals::ClientSocket1(*core).Close();
    core->SetNetDeviceLookup(
        [](const QString& ip) { return ip == QLatin1String("127.0.0.1") ? std::optional<int>(9) : std::nullopt; });
    core->TCPQueryData();
    EXPECT_EQ(G().GDevId, 9);
    EXPECT_EQ(G().GDevIp, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(view.webpageShown, 1);
    ASSERT_TRUE(WaitUntil([&] { return module.received.size() >= 8; }));
    EXPECT_EQ(quint8(module.received[0]), 9);
}

// Whatever asks for it, no request goes to an address outside 1..253: 0 is the
// broadcast address (a write there reaches every module behind a gateway), and an
// address beyond a byte would wrap to another module's.
TEST_F(DeviceCoreTest, NoRequestGoesToAnAddressOutsideTheModulesRange)
{
    TSilentModule module;
    ConnectTo(module, 1);
    const TDataBind* command = core->Map().Entry(179);
    ASSERT_NE(command, nullptr);
    const struct {
        const char* what;
        std::function<void()> ask;
    } cases[] = {
        {"read at 0", [&] { core->QueryData(0); }},
        {"read at 254", [&] { core->QueryData(254); }},
        {"read at 256", [&] { core->QueryData(256); }},
        {"read at -1", [&] { core->QueryData(-1); }},
        {"write at 0", [&] { core->Submit(RequestBuilder::WriteRegister(*command, 0, 1)); }},
        {"batch with one at 0",
         [&] {
             std::vector<std::unique_ptr<TDataBind>> batch;
             batch.push_back(RequestBuilder::WriteRegister(*command, 1, 1));
             batch.push_back(RequestBuilder::WriteRegister(*command, 0, 1));
             core->Submit(std::move(batch));
         }},
    };
    for (const auto& c : cases) {
        pane.Clear();
        c.ask();
        EXPECT_TRUE(core->Queue().IsEmpty()) << c.what;
        EXPECT_EQ(pane.Texts().filter(QStringLiteral("Please select device ID first.")).size(), 1) << c.what;
    }
    // The same write to the module's address goes out: the silent module sees it.
    core->Submit(RequestBuilder::WriteRegister(*command, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return module.received.size() >= 8; }));
    EXPECT_EQ(module.received.left(8), AppendCrc(BuildWriteSingleRegister(1, 179, 0x0001)));
}

// Auto-refresh started on a typed module before any read: the tick that connects
// chooses its address as a read does, and the next tick polls it there.
TEST_F(DeviceCoreTest, AutoRefreshOnAModuleNotReadYetPollsItsAddress)
{
    TSilentModule module;
    core->ActionUseTcpExecute();
    G().GNetPort = module.Port();
    core->SetNetDeviceLookup(
        [](const QString& ip) { return ip == QLatin1String("127.0.0.1") ? std::optional<int>(1) : std::nullopt; });
    core->SetNetLookupText(QStringLiteral("127.0.0.1"));
    core->dxToggleSwitch1Click(true);
    refreshTimer->Fire(); // connects
    EXPECT_EQ(G().GDevId, 1);
    ASSERT_TRUE(WaitUntil([this] { return core->ClientSocket1().IsConnected(); }));
    refreshTimer->Fire(); // polls
    EXPECT_TRUE(core->AutoRefresh());
    ASSERT_FALSE(core->Queue().IsEmpty());
    sendTimer->Fire(); // the send timer takes what the tick queued
    ASSERT_TRUE(WaitUntil([&] { return module.received.size() >= 8; }));
    EXPECT_EQ(quint8(module.received[0]), 1);

    // With nothing chosen the tick warns and switches auto-refresh off.
    core->ActionUseUartExecute();
    core->ActionUseTcpExecute();
    core->SetNetLookupText(QString());
    G().GDevId = 0;
    core->dxToggleSwitch1Click(true);
    refreshTimer->Fire();
    EXPECT_FALSE(core->AutoRefresh());
    EXPECT_TRUE(Warned(QStringLiteral("设备未连接，请先搜索设备")));
}

// A full read that the module leaves unanswered ends with FullReadFailed; one the user
// ends (a mode change) before any time-out does not.
TEST_F(DeviceCoreTest, AFullReadLeftUnansweredSaysSo)
{
    TSilentModule module;
    ConnectTo(module, 1);
    QList<QPair<int, int>> failed;
    QObject::connect(core.get(), &TDeviceCore::FullReadFailed, [&](int unanswered, int requests) {
        failed.append({unanswered, requests});
    });
    core->QueryData(1);
    const int requests = core->Queue().Count();
    ASSERT_GT(requests, 10);
    // Three waiting ticks per request; the queue gives up after a few in a row.
    for (int i = 0; i < 4 * requests && !core->Queue().IsEmpty(); ++i)
        sendTimer->Fire();
    EXPECT_TRUE(core->Queue().IsEmpty());
    EXPECT_GT(core->Queue().TimedOutTotal(), 0);
    ASSERT_TRUE(WaitUntil([&] { return !failed.isEmpty(); }));
    EXPECT_EQ(failed, (QList<QPair<int, int>>{{requests, requests}}));

    ASSERT_TRUE(WaitUntil([this] { return core->ClientSocket1().IsConnected(); }));
    core->QueryData(1);
    core->ActionUseUartExecute(); // the user ends it before any time-out
    EXPECT_TRUE(core->Queue().IsEmpty());
    QCoreApplication::processEvents(); // the end is told from the event loop
    EXPECT_EQ(failed.size(), 1);
}

TEST_F(DeviceCoreTest, ACommandAfterALostConnectionReachesTheChosenModuleAtItsAddress)
{
    TSilentModule module;
    ConnectTo(module, 7);
    module.Drop();
    ASSERT_TRUE(WaitUntil([this] { return !core->ClientSocket1().IsConnected(); }));
    core->cxButtonRestartClick();
    EXPECT_EQ(G().GDevId, 7);
    ASSERT_TRUE(WaitUntil([&] { return module.received.size() >= 8; }));
    EXPECT_EQ(module.received.right(8), AppendCrc(BuildWriteSingleRegister(7, 179, 0x0001)));
}

TEST_F(DeviceCoreTest, TcpRequestsCarryTheirCrcAndADisconnectDropsThemAll)
{
    TSilentModule module;
    ConnectTo(module, 1);
    core->QueryData(1);
    ASSERT_GT(core->Queue().Count(), 10);
    ASSERT_TRUE(WaitUntil([&] { return module.received.size() >= 8; }));
    EXPECT_EQ(module.received.left(6), BuildReadRequest(1, 3, 4232, 16));
    EXPECT_EQ(module.received.left(8), AppendCrc(module.received.left(6)));
    EXPECT_EQ(view.progressVisible.last(), true);
    EXPECT_EQ(view.netConnected, QList<bool>{true});
    const int pending = core->Queue().Count();
    QStringList lost;
    QObject::connect(core.get(), &TDeviceCore::ConnectionLost, [&](const QString& text) { lost.append(text); });
    module.Drop();
    ASSERT_TRUE(WaitUntil([&] { return core->Queue().IsEmpty(); }));
    // Every dropped request is a failure the log, the window and the caller are told of.
    const QString line = QStringLiteral("连接已断开，%1 个请求未应答").arg(pending);
    EXPECT_EQ(lost, QStringList{line});
    EXPECT_EQ(pane.Texts().filter(line).size(), 1);
    EXPECT_EQ(pane.Lines()[pane.Texts().indexOf(line)].colour, TLogColour::Red);
    EXPECT_EQ(core->Queue().LostTotal(), pending);
    EXPECT_EQ(view.netConnected, (QList<bool>{true, false}));
    EXPECT_EQ(view.progressVisible.last(), false);

    // Closing it ourselves is no loss.
    ConnectTo(module, 1);
    core->QueryData(1);
    core->ActionUseUartExecute();
    core->ActionUseTcpExecute();
    EXPECT_EQ(lost.size(), 1);
    EXPECT_EQ(view.netConnected, (QList<bool>{true, false, true, false}));
}

TEST_F(DeviceCoreTest, RawFrameConsole)
{
    core->SendRawFrame(QStringLiteral("01 0G"), false);
    EXPECT_TRUE(Warned(QStringLiteral("输入的字符不合理！")));
    const qint64 lines = pane.LineCount();
    core->SendRawFrame(QStringLiteral(" \r\n "), true);
    EXPECT_EQ(pane.LineCount(), lines); // an empty box sends and shows nothing

    TSilentModule module;
    ConnectTo(module, 1);
    core->SendRawFrame(QStringLiteral("01 03 00\r\n00 00 01"), true);
    ASSERT_TRUE(WaitUntil([&] { return module.received.size() >= 8; }));
    EXPECT_EQ(module.received, QByteArray::fromHex("010300000001840a"));
    module.received.clear();
    core->SendRawFrame(QStringLiteral("0103000"), false); // a lone last digit counts as a zero byte
    ASSERT_TRUE(WaitUntil([&] { return module.received.size() >= 4; }));
    EXPECT_EQ(module.received, QByteArray::fromHex("01030000"));
}

TEST_F(DeviceCoreTest, DeviceAddressEntry)
{
    core->cxTextEditUartPropertiesChange(QStringLiteral("12"));
    EXPECT_EQ(G().GDevId, 12);
    core->cxTextEditUartPropertiesChange(QString());
    EXPECT_EQ(G().GDevId, 0);
    core->cxTextEditUartPropertiesChange(QStringLiteral("300"));
    EXPECT_TRUE(Warned(QStringLiteral("输入的数字超出了范围（1-253）！")));
    EXPECT_EQ(G().GDevId, 0); // no module is reached at 300 & 0xFF
    core->cxTextEditUartPropertiesChange(QStringLiteral("7x"));
    EXPECT_EQ(G().GDevId, 0);
    core->cxLookupUartSearchPropertiesChange(QStringLiteral("253"));
    EXPECT_EQ(G().GDevId, 253);

    core->cxLookupUartSearchKeyPress(QLatin1Char('5'));
    EXPECT_EQ(view.addressLookupShown.last(), false);
    EXPECT_EQ(view.addressTexts.last(), QStringLiteral("5"));
    EXPECT_EQ(view.deviceCounts.last(), QStringLiteral("0"));
    EXPECT_EQ(G().GDevId, 5);
    core->cxLookupUartSearchKeyPress(QLatin1Char('x')); // any other key only switches
    EXPECT_EQ(view.addressTexts.size(), 1);
    EXPECT_EQ(G().GDevId, 5);
}

// A key typed into the scan list's box moves to the address text box; only a digit
// also empties the list and resets the count.
TEST_F(DeviceCoreTest, OnlyADigitTypedIntoTheScanListEmptiesIt)
{
    struct TrCase {
        QChar key;
        bool digit;
    };
    const TrCase cases[] = {{QLatin1Char('a'), false},
                            {QLatin1Char(' '), false},
                            {QLatin1Char('-'), false},
                            {QChar(0x0663), false}, // ARABIC-INDIC DIGIT THREE: no address digit
                            {QLatin1Char('7'), true}};
    for (const TrCase& c : cases) {
        G().GSerialMode = smSearch;
        for (const quint8 address : {3, 9}) {
            QByteArray f("\x00\x03\x20", 3);
            f[0] = char(address);
            f.append(QByteArray("NAME").leftJustified(32, '\0'));
            const auto reply = AcceptResponse(AppendCrc(f));
            ASSERT_TRUE(reply.has_value());
            TCoreInternals::Dispatcher(*core).ReceiveDataAndShow(nullptr, *reply);
        }
        ASSERT_EQ(core->ClientDataSet1().RecordCount(), 2);
        G().GDevId = 9;
        view.deviceCounts.clear();
        view.addressTexts.clear();
        const int listChanges = view.scanListChanges;

        core->cxLookupUartSearchKeyPress(c.key);
        const QString key(c.key);
        EXPECT_EQ(view.addressLookupShown.last(), false) << qPrintable(key);
        EXPECT_EQ(core->ClientDataSet1().RecordCount(), c.digit ? 0 : 2) << qPrintable(key);
        EXPECT_EQ(view.deviceCounts, c.digit ? QStringList{"0"} : QStringList{}) << qPrintable(key);
        EXPECT_EQ(view.scanListChanges, listChanges + (c.digit ? 1 : 0)) << qPrintable(key);
        EXPECT_EQ(view.addressTexts, c.digit ? QStringList{key} : QStringList{}) << qPrintable(key);
        EXPECT_EQ(G().GDevId, c.digit ? 7 : 9) << qPrintable(key);
    }
}

TEST_F(DeviceCoreTest, TcpPortBox)
{
    core->dxBarEditTcpSPortChange(QStringLiteral("502"));
    EXPECT_EQ(G().GNetPort, 502);
    for (const char* t : {"70000", "", "abc", "99999999999999"}) {
        core->dxBarEditTcpSPortChange(QLatin1String(t));
        EXPECT_EQ(G().GNetPort, 502) << t;
    }
}

TEST_F(DeviceCoreTest, ModbusAddressChange)
{
    TSilentModule module;
    ConnectTo(module, 4);
    auto answer = [](const char* a) { return [a] { return std::optional<QString>(QLatin1String(a)); }; };
    core->cxButtonModbusClick([] { return std::nullopt; }); // cancelled
    core->cxButtonModbusClick(answer("254"));
    core->cxButtonModbusClick(answer("0009"));
    EXPECT_EQ(pane.Texts().filter(QStringLiteral("输入的数字超出了范围（1-253）！")).size(), 2);
    core->cxButtonModbusClick(answer("abc"));
    EXPECT_TRUE(Warned(QStringLiteral("输入的字符不合理！")));
    EXPECT_TRUE(core->Queue().IsEmpty());

    core->cxButtonModbusClick(answer("9"));
    ASSERT_EQ(core->Queue().Count(), 2);
    EXPECT_EQ(core->Queue().Head()->ToSendBuf, QByteArray::fromHex("040600b10009"));
    EXPECT_EQ(G().GDevId, 0);
    EXPECT_EQ(view.addressBoxesCleared, 1);
    EXPECT_EQ(view.deviceCounts.last(), QStringLiteral("0"));
    EXPECT_EQ(core->Queue().Head()->Status, osUnExecuted); // they go out from the next tick
    sendTimer->Fire();
    // Received before the time-out drops the connection it came on.
    ASSERT_TRUE(WaitUntil([&] { return module.received.size() >= 8; }));
    sendTimer->Fire();
    sendTimer->Fire();
    sendTimer->Fire();
    sendTimer->Fire();
    ASSERT_TRUE(WaitUntil([&] { return module.received.size() >= 16; }));
    EXPECT_EQ(module.received.mid(8, 6), QByteArray::fromHex("040600b30001"));
}

TEST_F(DeviceCoreTest, AutoRefresh)
{
    core->dxToggleSwitch1Click(true);
    EXPECT_TRUE(refreshTimer->Enabled());
    refreshTimer->Fire(); // serial port closed
    EXPECT_TRUE(Warned(QStringLiteral("串口未打开")));
    EXPECT_FALSE(refreshTimer->Enabled());
    EXPECT_EQ(view.autoRefresh.last(), false);

    TSilentModule module;
    ConnectTo(module, 0);
    core->dxToggleSwitch1Click(true);
    refreshTimer->Fire();
    EXPECT_TRUE(Warned(QStringLiteral("请选择设备ID")));
    EXPECT_FALSE(core->AutoRefresh());

    G().GDevId = 1;
    core->dxToggleSwitch1Click(true);
    refreshTimer->Fire();
    ASSERT_EQ(core->Queue().Count(), 4); // clock, inputs, outputs, DI report switch
    EXPECT_TRUE(core->Queue().Head()->IsRefresh);
    EXPECT_EQ(core->Queue().Head()->Status, osUnExecuted); // the send timer takes them
    refreshTimer->Fire();
    EXPECT_EQ(core->Queue().Count(), 4); // nothing added while requests wait

    // Six time-outs in a row give up and turn the refresh off.
    refreshTimer->Fire();
    for (int i = 0; i < 16; ++i)
        sendTimer->Fire();
    EXPECT_TRUE(core->Queue().IsEmpty());
    refreshTimer->Fire();
    for (int i = 0; i < 8; ++i)
        sendTimer->Fire();
    EXPECT_FALSE(core->AutoRefresh());
    EXPECT_FALSE(refreshTimer->Enabled());
    EXPECT_EQ(view.autoRefresh.last(), false);
}

TEST_F(DeviceCoreTest, SwitchingToNetworkModeDropsRequestsAndStopsTheRefresh)
{
    TSilentModule module;
    ConnectTo(module, 1);
    core->dxToggleSwitch1Click(true);
    refreshTimer->Fire();
    ASSERT_FALSE(core->Queue().IsEmpty());
    core->ActionUseUartExecute();
    EXPECT_TRUE(core->Queue().IsEmpty());
    EXPECT_FALSE(core->AutoRefresh());
    EXPECT_TRUE(G().GUseUart);
    EXPECT_FALSE(core->ClientSocket1().Active());
    EXPECT_EQ(view.modes.last(), true);
}

} // namespace
