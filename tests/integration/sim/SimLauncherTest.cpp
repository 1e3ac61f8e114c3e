// The launcher every test and benchmark starts vekio-sim with: runs side by side do
// not share a line or a port, the wait for "ready" is bounded, and the simulator
// does not outlive a test that is killed.
#include "SimLauncher.h"
#include "RtuClient.h"
#include "WaitUntil.h"
#include "link/ModbusRtu.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace {

// A process that exists and has not ended (a zombie has ended).
bool Alive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0 || close + 2 >= text.size())
        return false;
    const char state = text.at(close + 2);
    return state != 'Z' && state != 'X';
}

std::optional<QByteArray> ReadOverSerial(const QString& path, quint8 id)
{
    QSerialPort port;
    port.setPortName(path);
    port.setBaudRate(115200);
    if (!port.open(QIODevice::ReadWrite))
        return std::nullopt;
    return TRtuClient(port).Transact(BuildReadRequest(id, 3, 177, 1), 2000);
}

std::optional<QByteArray> ReadOverTcp(quint16 port, quint8 id)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000))
        return std::nullopt;
    return TRtuClient(s).Transact(BuildReadRequest(id, 3, 177, 1), 2000);
}

} // namespace

TEST(SimLauncher, RunsSideBySideOnTheirOwnLinesAndPorts)
{
    TSimLauncher a, b;
    ASSERT_TRUE(a.Start({"--model", "KAPPA-NW", "--id", "3"})) << qPrintable(a.Error());
    ASSERT_TRUE(b.Start({"--model", "KAPPA-NW", "--id", "9"})) << qPrintable(b.Error());
    EXPECT_NE(a.Link(), b.Link());
    EXPECT_NE(a.PtyPath(), b.PtyPath());
    ASSERT_NE(a.Port(), 0);
    ASSERT_NE(b.Port(), 0);
    EXPECT_NE(a.Port(), b.Port());
    EXPECT_EQ(QFileInfo(a.Link()).symLinkTarget(), a.PtyPath());

    // Each line and each port leads to its own simulator: module 3 answers on a's,
    // module 9 on b's, and neither on the other's.
    for (auto* s : {&a, &b}) {
        const quint8 own = s == &a ? 3 : 9, other = s == &a ? 9 : 3;
        SCOPED_TRACE(int(own));
        const auto serial = ReadOverSerial(s->Link(), own);
        ASSERT_TRUE(serial);
        EXPECT_EQ(quint8(serial->at(0)), own);
        const auto tcp = ReadOverTcp(s->Port(), own);
        ASSERT_TRUE(tcp);
        EXPECT_EQ(quint8(tcp->at(0)), own);
        EXPECT_FALSE(ReadOverSerial(s->Link(), other));
    }
}

TEST(SimLauncher, StopsWaitingForAProgramThatNeverGetsReadyAndEndsIt)
{
    // A program that neither prints "ready" nor ends.
    TSimLauncher silent(QStringLiteral("sleep"));
    EXPECT_FALSE(silent.Start({"600"}, TSimLauncher::TTransports::AsGiven, 300));
    EXPECT_TRUE(silent.Error().contains("not ready within 300 ms")) << qPrintable(silent.Error());
    EXPECT_FALSE(silent.IsRunning());

    // One that ends at once says why.
    TSimLauncher wrong;
    EXPECT_FALSE(wrong.Start({"--model", "ZETA"}));
    EXPECT_TRUE(wrong.Error().contains("unknown model \"ZETA\"")) << qPrintable(wrong.Error());
    EXPECT_FALSE(wrong.IsRunning());
}

TEST(SimLauncher, TheSimulatorEndsWithATestThatIsKilled)
{
    // The killed "test" is a child run of this test (it writes its simulator's pid
    // where the environment says, then kills itself); this run checks the pid.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    if (qEnvironmentVariableIsEmpty("VEKIO_LAUNCHER_PID_FILE"))
        qputenv("VEKIO_LAUNCHER_PID_FILE", dir.filePath(QStringLiteral("pid")).toLocal8Bit());
    const QString pidFile = qEnvironmentVariable("VEKIO_LAUNCHER_PID_FILE");
    EXPECT_EXIT(
        {
            TSimLauncher sim;
            if (sim.Start({"--model", "KAPPA-NW"})) {
                QFile f(pidFile);
                if (f.open(QIODevice::WriteOnly))
                    f.write(QByteArray::number(sim.Pid()));
            }
            raise(SIGKILL);
        },
        testing::KilledBySignal(SIGKILL), "");
    qunsetenv("VEKIO_LAUNCHER_PID_FILE");

    QFile f(pidFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the child run did not start its simulator";
    const qint64 pid = f.readAll().toLongLong();
    ASSERT_GT(pid, 0);
    const bool ended = WaitUntil([pid] { return !Alive(pid); }, 10000);
    if (!ended)
        ::kill(pid_t(pid), SIGKILL); // ours, left behind by the fault under test
    EXPECT_TRUE(ended) << "vekio-sim " << pid << " outlived its killed test";
}
