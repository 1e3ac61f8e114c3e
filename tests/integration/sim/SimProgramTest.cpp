// The vekio-sim program as a user runs it: banner, link, signals, state file, log.
#include "RtuClient.h"
#include "SimLauncher.h"
#include "TestPaths.h"
#include "util/HexText.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the vekio-sim executable as a child process and checks what shows from outside: exit codes,
// printed text, the symbolic link, the state file and replies over TCP. Runs expected to end by
// themselves go through RunToEnd, while those that must stay up are held by a TSimLauncher.
// Arguments with port 0 leave the choice of a free port to the system, so the real one is read
// from Port() after Start. Requests then go through Connect and a TRtuClient on the same socket.
bool Connect(QTcpSocket& s, quint16 port)
{
    s.connectToHost(QHostAddress::LocalHost, port);
    return s.waitForConnected(5000);
}

struct TRun {
    int exitCode;
    QString output;
};

// Exit code -1 with empty output stands for a run still going after 15 seconds. A simulator that
// starts where it had to refuse thus fails the caller's exit code check instead of hanging the
// test.
TRun RunToEnd(const QStringList& args)
{
    QProcess p;
    // With both streams merged, callers find a message whether it went to standard output or
    // standard error.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(ProgramPath("vekio-sim"), args);
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished();
        return {-1, QString()};
    }
    return {p.exitCode(), QString::fromLocal8Bit(p.readAll())};
}

} // namespace

TEST(SimProgram, HelpAndMistakes)
{
    const TRun help = RunToEnd({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.output.contains("Examples:"));
    EXPECT_TRUE(help.output.contains("--tcp [HOST][:PORT]"));
    for (const char* option : {"--max-regs N", "--max-bits N", "--refuse-gaps", "--fill-gaps", "--bus-endpoints N",
                               "--modbus-tcp [HOST][:PORT]", "--tcp-modules COUNT"})
        EXPECT_TRUE(help.output.contains(QLatin1String(option))) << option;
    // A wrong argument ends with code 2; the file and port conflicts further down expect 1.
    const TRun wrong = RunToEnd({"--model", "ZETA"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.output.contains("unknown model \"ZETA\"")) << qPrintable(wrong.output);
    const TRun list = RunToEnd({"--list-models"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_TRUE(list.output.contains("19      OMEGAX"));
}

TEST(SimProgram, ServesTheLineAndTcpThenCleansUpOnSigterm)
{
    QTemporaryDir dir;
    const QString link = dir.filePath("vekio-tty");
    TSimLauncher sim;
    // Both addresses belong to the serial line, but the banner is expected to offer only address
    // 1, the first --id, on TCP.
    ASSERT_TRUE(sim.Start({"--model", "LAMDA-NW", "--sensors", "voltage", "--id", "1", "--id", "7", "--link", link,
                           "--tcp", "127.0.0.1:0"},
                          TSimLauncher::TTransports::AsGiven))
        << qPrintable(sim.Error());
    const QString banner = sim.Lines().join('\n');
    EXPECT_TRUE(banner.contains("LAMDA-NW (model 13), sensors voltage")) << qPrintable(banner);
    EXPECT_TRUE(banner.contains("module 7: \"SIM-LAMDA-NW-7\""));
    EXPECT_TRUE(banner.contains(QStringLiteral("(link %1), addresses 1, 7").arg(link))) << qPrintable(banner);
    EXPECT_TRUE(banner.contains("address 1 (RTU frames with CRC, no MBAP header)"));
    ASSERT_TRUE(sim.PtyPath().startsWith("/dev/pts/")) << qPrintable(banner);
    ASSERT_NE(sim.Port(), 0);
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), sim.PtyPath());

    QTcpSocket s;
    ASSERT_TRUE(Connect(s, sim.Port()));
    TRtuClient c(s);
    // The reply starts with address, function and byte count, so the text begins at offset 3;
    // "SIM-LAMDA-NW-1" is 14 characters of the 32 bytes read.
    const auto name = c.Transact(BuildReadRequest(1, 3, 4232, 16));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->mid(3, 14), QByteArray("SIM-LAMDA-NW-1"));

    EXPECT_EQ(sim.Terminate(), 0);
    // exists() follows a link and is false for a dangling one too, so only isSymLink() shows that
    // the link itself is gone.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(link));
}

TEST(SimProgram, RefusesToClobberAFileOrShareAPort)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("precious");
    {
        // The inner block closes the file, so "keep" is on disk before the simulator meets it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    const TRun clobber = RunToEnd({"--link", file});
    EXPECT_EQ(clobber.exitCode, 1);
    EXPECT_TRUE(clobber.output.contains("is not a symbolic link")) << qPrintable(clobber.output);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "keep");

    // The server keeps listening during the whole run, and --no-pty leaves the port as the only
    // thing to fail on.
    QTcpServer busy;
    ASSERT_TRUE(busy.listen(QHostAddress::LocalHost, 0));
    const TRun shared = RunToEnd({"--no-pty", "--tcp", QStringLiteral("127.0.0.1:%1").arg(busy.serverPort())});
    EXPECT_EQ(shared.exitCode, 1);
    EXPECT_TRUE(shared.output.contains("cannot listen")) << qPrintable(shared.output);
}

// A second simulator never takes or deletes the link of a running one, whether its
// own start would fail anyway (the same TCP port) or not.
TEST(SimProgram, LinkOfARunningSimulatorStaysItsOwn)
{
    QTemporaryDir dir;
    const QString link = dir.filePath("vekio-tty");
    TSimLauncher first;
    ASSERT_TRUE(first.Start({"--link", link, "--tcp", "127.0.0.1:0"}, TSimLauncher::TTransports::AsGiven))
        << qPrintable(first.Error());
    ASSERT_EQ(QFileInfo(link).symLinkTarget(), first.PtyPath());
    // The refusal must name this process id, which proves that the holder was really looked up.
    const QString holder = QString::number(first.Process().processId());

    const QList<QStringList> seconds = {
        {"--link", link, "--tcp", QStringLiteral("127.0.0.1:%1").arg(first.Port())},
        {"--link", link},
    };
    for (const QStringList& args : seconds) {
        const TRun second = RunToEnd(args);
        // Both argument lists must end with the complaint about the link, so it takes precedence
        // over the busy port in the first list.
        EXPECT_EQ(second.exitCode, 2) << qPrintable(second.output);
        EXPECT_TRUE(second.output.contains(
            QStringLiteral("points to %1, a pseudo-terminal in use (process %2)").arg(first.PtyPath(), holder)))
            << qPrintable(second.output);
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), first.PtyPath()) << qPrintable(args.join(' '));
    }
    // A link someone pointed elsewhere meanwhile is not the first one's to remove.
    const QString other = dir.filePath("other");
    // The target "other" is never created: symLinkTarget() reads the link itself and needs no
    // existing file behind it.
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(other, link));
    EXPECT_EQ(first.Terminate(), 0);
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), other);

    // A link left by a run that has ended (its terminal is gone) is taken over.
    int gone = 9999;
    // Counts up to the first terminal number not in use: if /dev/pts/9999 exists, 10000 is tried
    // next.
    while (QFileInfo::exists(QStringLiteral("/dev/pts/%1").arg(gone)))
        ++gone;
    // QFile::link does not overwrite, so the old link has to go first.
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/pts/%1").arg(gone), link));
    TSimLauncher next;
    ASSERT_TRUE(next.Start({"--link", link}, TSimLauncher::TTransports::AsGiven)) << qPrintable(next.Error());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), next.PtyPath());
    EXPECT_EQ(next.Terminate(), 0);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

TEST(SimProgram, StateFileKeepsWritesAcrossRuns)
{
    QTemporaryDir dir;
    const QString state = dir.filePath("state.json");
    // Both runs get the same arguments, so what the second one knows beyond them can only come
    // from the state file.
    const QStringList args{"--model", "KAPPA-CM", "--id", "3", "--no-pty", "--tcp", "127.0.0.1:0", "--state", state};
    {
        TSimLauncher sim;
        ASSERT_TRUE(sim.Start(args, TSimLauncher::TTransports::AsGiven)) << qPrintable(sim.Error());
        QTcpSocket s;
        ASSERT_TRUE(Connect(s, sim.Port()));
        TRtuClient c(s);
        QByteArray name("pump house");
        // Fills the name up to 32 bytes, the 16 registers of the field: "pump house" has 10 bytes,
        // so 22 zeros follow.
        name.append(QByteArray(32 - name.size(), '\0'));
        ASSERT_TRUE(c.Transact(BuildWriteMultipleRegisters(3, 4232, name)));
        ASSERT_TRUE(c.Transact(BuildWriteSingleCoil(3, 6, true)));
        // The first process has to end before the second one opens the same state file.
        EXPECT_EQ(sim.Terminate(), 0);
    }
    TSimLauncher again;
    ASSERT_TRUE(again.Start(args, TSimLauncher::TTransports::AsGiven)) << qPrintable(again.Error());
    EXPECT_TRUE(again.Lines().join('\n').contains("module 3: \"pump house\""));
    QTcpSocket s;
    ASSERT_TRUE(Connect(s, again.Port()));
    TRtuClient c(s);
    const auto coils = c.Transact(BuildReadRequest(3, 1, 0, 8));
    ASSERT_TRUE(coils);
    // Coils are packed lowest first, so coil 6 is bit 6, 0x40; equality also shows that the other
    // seven are off.
    EXPECT_EQ(quint8(coils->at(3)), 0x40);
    EXPECT_EQ(again.Terminate(), 0);
}

TEST(SimProgram, VerboseLogsEachRequestAndReply)
{
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "SIGMA-NW", "--no-pty", "--tcp", "127.0.0.1:0", "-v"},
                          TSimLauncher::TTransports::AsGiven))
        << qPrintable(sim.Error());
    QTcpSocket s;
    ASSERT_TRUE(Connect(s, sim.Port()));
    TRtuClient c(s);
    ASSERT_TRUE(c.Transact(BuildReadRequest(1, 3, 177, 1)));
    // The reply line is written when the reply leaves; wait (bounded) until it shows.
    QDeadlineTimer deadline(5000);
    while (!sim.Lines().join('\n').contains("01 03 02 00 01") && !deadline.hasExpired())
        sim.Lines(50);
    const QStringList lines = sim.Lines();
    // indexOf compares whole lines, so the frame must stand alone on its line, CRC included. The
    // head is the line before it, which is why the index must be above 0.
    const qsizetype rx = lines.indexOf(BytesToHex(AppendCrc(BuildReadRequest(1, 3, 177, 1))));
    ASSERT_GT(rx, 0) << qPrintable(lines.join('\n'));
    // A head holds the direction, the client's address and port, and the time down to
    // milliseconds.
    static const QRegularExpression head(R"(^>\[(Rx <-|Tx ->)\]\[127\.0\.0\.1:\d+\]\[\d\d:\d\d:\d\d:\d\d\d\]$)");
    EXPECT_TRUE(head.match(lines[rx - 1]).hasMatch()) << qPrintable(lines[rx - 1]);
    EXPECT_TRUE(lines[rx - 1].startsWith(">[Rx <-]"));
    // Looking for an index above rx proves the order, reply after request, and keeps lines[tx - 1]
    // in range.
    const qsizetype tx = lines.indexOf(BytesToHex(AppendCrc(QByteArray::fromHex("0103020001"))));
    ASSERT_GT(tx, rx) << qPrintable(lines.join('\n'));
    EXPECT_TRUE(lines[tx - 1].startsWith(">[Tx ->]"));
    EXPECT_EQ(sim.Terminate(), 0);
}
