// Many modules on TCP in one simulator process: each on its own port with its own
// register bank and name, one listening descriptor each.
#include "RtuClient.h"
#include "SimLauncher.h"
#include "util/HexText.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// The TCP ports of the modules in order, from the banner: the first module's line,
// then the others' as a range or a list.
QList<quint16> ModulePorts(const QStringList& banner, const QString& kind)
{
    QList<quint16> ports;
    const QRegularExpression first(QStringLiteral("^%1 \\S+:(\\d+), ").arg(kind));
    const QRegularExpression range(
        QStringLiteral("^%1 modules 2\\.\\.\\d+ on \\S+ ports (\\d+)\\.\\.(\\d+),").arg(kind));
    const QRegularExpression list(
        QStringLiteral("^%1 modules 2\\.\\.\\d+ on \\S+ ports ([\\d, ]+), address").arg(kind));
    for (const QString& line : banner) {
        if (const auto m = first.match(line); m.hasMatch())
            ports.append(quint16(m.captured(1).toUInt()));
        if (const auto m = range.match(line); m.hasMatch())
            for (uint p = m.captured(1).toUInt(); p <= m.captured(2).toUInt(); ++p)
                ports.append(quint16(p));
        if (const auto m = list.match(line); m.hasMatch())
            for (const QString& p : m.captured(1).split(QStringLiteral(", ")))
                ports.append(quint16(p.toUInt()));
    }
    return ports;
}

int OpenDescriptors(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::System | QDir::NoDotAndDotDot).size());
}

// One request on a fresh connection to `port`.
std::optional<QByteArray> Ask(quint16 port, const QByteArray& request)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000))
        return std::nullopt;
    TRtuClient c(s);
    return c.Transact(request);
}

QByteArray NameOf(quint16 port, quint8 address)
{
    const auto reply = Ask(port, BuildReadRequest(address, 3, 4232, 16));
    if (!reply || reply->size() != 37)
        return {};
    const QByteArray name = reply->mid(3, 32);
    return name.left(name.indexOf('\0'));
}

} // namespace

TEST(SimTcpModules, TwoHundredModulesEachWithItsOwnPortBankAndName)
{
    TSimLauncher sim;
    ASSERT_TRUE(
        sim.Start({"--model", "KAPPA-NW", "--id", "9", "--no-pty", "--tcp", "127.0.0.1:0", "--tcp-modules", "200"},
                  TSimLauncher::TTransports::AsGiven))
        << qPrintable(sim.Error());
    const QStringList banner = sim.Lines();
    const QList<quint16> ports = ModulePorts(banner, QStringLiteral("tcp"));
    ASSERT_EQ(ports.size(), 200) << qPrintable(banner.join('\n'));
    EXPECT_EQ(QSet<quint16>(ports.begin(), ports.end()).size(), 200);
    EXPECT_EQ(ports.first(), sim.Port());
    // One listening socket per module, and a handful besides.
    EXPECT_LE(OpenDescriptors(sim.Pid()), 200 + 16);

    // Module n answers on its own port under the first --id, with its own name.
    for (int n : {1, 2, 100, 200}) {
        SCOPED_TRACE(n);
        const QByteArray expected = n == 1 ? QByteArray("SIM-KAPPA-NW-9") : "SIM-KAPPA-NW-9-" + QByteArray::number(n);
        EXPECT_EQ(NameOf(ports[n - 1], 9), expected);
    }
    // Each has its own bank: a write to module 2 leaves modules 1 and 3 as they were.
    const QByteArray write = AppendCrc(BuildWriteSingleRegister(9, 4213, 4321));
    EXPECT_EQ(Ask(ports[1], BuildWriteSingleRegister(9, 4213, 4321)), write);
    const QByteArray changed = AppendCrc(QByteArray::fromHex("09030210E1"));
    const QByteArray factory = AppendCrc(QByteArray::fromHex("090302"
                                                             "01F6"));
    EXPECT_EQ(Ask(ports[1], BuildReadRequest(9, 3, 4213, 1)), changed);
    EXPECT_EQ(Ask(ports[0], BuildReadRequest(9, 3, 4213, 1)), factory);
    EXPECT_EQ(Ask(ports[2], BuildReadRequest(9, 3, 4213, 1)), factory);
    EXPECT_EQ(sim.Terminate(), 0);
}

TEST(SimTcpModules, ConsecutivePortsForRtuAndModbusTcp)
{
    // Consecutive ports from a free one; another program may hold one of the next
    // few, then the simulator says so and the test takes another start (bounded).
    TSimLauncher sim;
    quint16 rtu = 0, mbap = 0;
    bool started = false;
    for (int attempt = 0; attempt < 8 && !started; ++attempt) {
        rtu = TSimLauncher::UnusedPort();
        mbap = TSimLauncher::UnusedPort();
        if (rtu > 65000 || mbap > 65000 || qAbs(int(rtu) - int(mbap)) < 4)
            continue;
        started = sim.Start({"--model", "OMEGAX", "--no-pty", "--tcp", QStringLiteral("127.0.0.1:%1").arg(rtu),
                             "--modbus-tcp", QStringLiteral("127.0.0.1:%1").arg(mbap), "--tcp-modules", "4"},
                            TSimLauncher::TTransports::AsGiven);
        if (!started) {
            EXPECT_TRUE(sim.Error().contains("cannot listen")) << qPrintable(sim.Error());
        }
    }
    ASSERT_TRUE(started) << qPrintable(sim.Error());
    const QStringList banner = sim.Lines();
    EXPECT_EQ(ModulePorts(banner, "tcp"), (QList<quint16>{rtu, quint16(rtu + 1), quint16(rtu + 2), quint16(rtu + 3)}))
        << qPrintable(banner.join('\n'));
    EXPECT_EQ(ModulePorts(banner, "modbus-tcp"),
              (QList<quint16>{mbap, quint16(mbap + 1), quint16(mbap + 2), quint16(mbap + 3)}))
        << qPrintable(banner.join('\n'));
    // Module 3 in both framings is the same module: a coil set over RTU reads back
    // over Modbus TCP; module 4 keeps its own.
    EXPECT_TRUE(Ask(quint16(rtu + 2), BuildWriteSingleCoil(1, 1280, true)));
    auto mbapCoils = [](quint16 port) -> QByteArray {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (!s.waitForConnected(5000))
            return {};
        s.write(QByteArray::fromHex("0042 0000 0006 01 01 0500 0008"));
        QByteArray got;
        for (int i = 0; i < 50 && got.size() < 10; ++i) // each wait returns as soon as bytes come
            if (s.waitForReadyRead(200))
                got += s.readAll();
        return got;
    };
    EXPECT_EQ(mbapCoils(quint16(mbap + 2)).toHex(), QByteArray("004200000004010101"
                                                               "01"));
    EXPECT_EQ(mbapCoils(quint16(mbap + 3)).toHex(), QByteArray("004200000004010101"
                                                               "00"));
    EXPECT_EQ(sim.Terminate(), 0);
}
