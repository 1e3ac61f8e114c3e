// What the search endpoint keeps of received datagrams, on loopback only.
#include "WaitUntil.h"
#include "discovery/UdpTrx.h"
#include "log/MemoryLogPane.h"
#include "util/CoreTexts.h"

#include <QHostAddress>
#include <QUdpSocket>

#include <gtest/gtest.h>

TEST(UdpSvrLog, ALongDatagramIsLoggedByItsFirstKibAndItsLength)
{
    const QByteArray han = QByteArray("\xE6\xB1\x89"); // one character, three bytes of UTF-8
    const auto cut = [](int size) { return CoreText(TCoreText::UdpDatagramCut).arg(size); };
    struct Case {
        QByteArray data;
        QString logged;
    } cases[] = {
        {"", ""},
        {"+OK", "+OK"},
        {QByteArray(1024, 'a'), QString(1024, 'a')},
        {QByteArray(1025, 'a'), QString(1024, 'a') + cut(1025)},
        {QByteArray(65507, 'b'), QString(1024, 'b') + cut(65507)},
        // A character across the cut is left out whole, not split into a replacement.
        {QByteArray(1023, 'c') + han + "dd", QString(1023, 'c') + cut(1028)},
        {QByteArray(1021, 'c') + han + "dd", QString(1021, 'c') + QString::fromUtf8(han) + cut(1026)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TUdpSvr::LoggedText(c.data), c.logged) << c.data.size();
}

TEST(UdpSvrLog, AFloodOfBigDatagramsKeepsTheLogSmallAndTheOwnerGetsThemWhole)
{
    TMemoryLogPane pane;
    TUdpSvr svr;
    svr.CreatLogCtrl(&pane);
    svr.LocalIpSource = [] { return QStringList{QStringLiteral("127.0.0.1")}; };
    QList<qsizetype> got;
    svr.OnRead = [&](const QByteArray& data, const TUdpBinding&) { got << data.size(); };
    ASSERT_TRUE(svr.F5Bindings(0)); // a port of the system's choice: no traffic beyond loopback
    const quint16 port = svr.Binding(0).Port;
    QUdpSocket sender;
    constexpr int Datagrams = 50;
    for (int i = 0; i < Datagrams; ++i) {
        // One at a time: the socket's receive buffer holds only a few of this size.
        ASSERT_EQ(sender.writeDatagram(QByteArray(60000, 'x'), QHostAddress::LocalHost, port), 60000);
        ASSERT_TRUE(WaitUntil([&] { return got.size() == i + 1; })) << i;
    }
    EXPECT_EQ(got.first(), 60000);
    qsizetype logged = 0;
    int received = 0;
    for (const QString& line : pane.Texts()) {
        logged += line.size();
        received += line == QString(1024, 'x') + CoreText(TCoreText::UdpDatagramCut).arg(60000) ? 1 : 0;
    }
    EXPECT_EQ(received, Datagrams);
    EXPECT_LT(logged, Datagrams * 1200); // not 3 MB of text
}

TEST(UdpSvrLog, TheFullDeviceListIsWarnedOfOnce)
{
    TMemoryLogPane pane;
    TUdpTrx trx(std::make_unique<TManualTickTimer>());
    trx.CreatLogCtrl(&pane);
    for (int port = 1; port <= TDevices::MaxCount + 50; ++port)
        trx.UdpRead("198.18.0.9,0A1B2C3D4E5F,M,3", TUdpBinding{"198.18.0.1", 48899, "198.18.0.9", quint16(port), 0});
    EXPECT_EQ(trx.Devices().Count(), TDevices::MaxCount);
    const QStringList lines = pane.Texts();
    EXPECT_EQ(lines.filter(CoreText(TCoreText::DevicesFull).arg(TDevices::MaxCount)).size(), 1)
        << lines.join('\n').toStdString();
}
