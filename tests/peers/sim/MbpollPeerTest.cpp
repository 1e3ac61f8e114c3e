// mbpoll, a Modbus master we did not write, against the twin on its pseudo-terminal
// and (through a socat bridge) on its TCP endpoint.
#include "PeerTools.h"
#include "SimLauncher.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList Mbpoll(const QString& device, int address, const QStringList& what)
{
    QStringList args{"-m", "rtu", "-b", "9600", "-P", "none", "-0", "-1", "-a", QString::number(address)};
    args += what;
    args.insert(args.size(), device);
    return args;
}

// "[4232]: 	0x5349" -> {4232: "0x5349"}
QMap<int, QString> Values(const QString& output)
{
    QMap<int, QString> out;
    static const QRegularExpression line(R"(^\[(\d+)\]:\s+(\S+)\s*$)", QRegularExpression::MultilineOption);
    auto it = line.globalMatch(output);
    while (it.hasNext()) {
        const auto m = it.next();
        out.insert(m.captured(1).toInt(), m.captured(2));
    }
    return out;
}

void Exercise(const QString& device, int address, const QString& expectedName)
{
    // The device name, 16 registers.
    const TToolRun name = RunTool("mbpoll", Mbpoll(device, address, {"-r", "4232", "-c", "16", "-t", "4:hex"}));
    ASSERT_EQ(name.exitCode, 0) << qPrintable(name.output);
    QByteArray text;
    for (const QString& v : Values(name.output)) {
        const uint w = v.toUInt(nullptr, 16);
        text.append(char(w >> 8));
        text.append(char(w & 0xFF));
    }
    EXPECT_EQ(text.left(text.indexOf('\0')), expectedName.toLatin1()) << qPrintable(name.output);

    // The coils (4 on LAMDA-NW).
    const TToolRun coils = RunTool("mbpoll", Mbpoll(device, address, {"-r", "0", "-c", "4", "-t", "0"}));
    ASSERT_EQ(coils.exitCode, 0) << qPrintable(coils.output);
    EXPECT_EQ(Values(coils.output).keys(), (QList<int>{0, 1, 2, 3})) << qPrintable(coils.output);

    // A register written by mbpoll reads back.
    const TToolRun write = RunTool("mbpoll", Mbpoll(device, address, {"-r", "4213", "-t", "4"}) << "12345");
    ASSERT_EQ(write.exitCode, 0) << qPrintable(write.output);
    const TToolRun read = RunTool("mbpoll", Mbpoll(device, address, {"-r", "4213", "-t", "4"}));
    ASSERT_EQ(read.exitCode, 0) << qPrintable(read.output);
    EXPECT_EQ(Values(read.output).value(4213), "12345") << qPrintable(read.output);
}

} // namespace

TEST(MbpollPeer, ReadsNameAndCoilsAndWritesARegister)
{
    if (!HaveTool("mbpoll") || !HaveTool("socat"))
        GTEST_SKIP() << "mbpoll or socat is not installed";
    QTemporaryDir dir;
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "LAMDA-NW", "--sensors", "voltage", "--id", "1", "--id", "7", "--link",
                           dir.filePath("tty"), "--tcp", "127.0.0.1:0"},
                          TSimLauncher::TTransports::AsGiven))
        << qPrintable(sim.Error());
    {
        SCOPED_TRACE("pseudo-terminal, address 7");
        Exercise(dir.filePath("tty"), 7, "SIM-LAMDA-NW-7");
    }
    {
        SCOPED_TRACE("pseudo-terminal, address 1");
        Exercise(dir.filePath("tty"), 1, "SIM-LAMDA-NW-1");
    }
    {
        SCOPED_TRACE("TCP through socat, address 1");
        TSocatBridge bridge(dir.filePath("bridge"), sim.Port());
        ASSERT_TRUE(bridge.Ready());
        Exercise(dir.filePath("bridge"), 1, "SIM-LAMDA-NW-1");
    }
    EXPECT_EQ(sim.Terminate(), 0);
}
