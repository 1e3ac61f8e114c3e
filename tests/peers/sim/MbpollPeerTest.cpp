// mbpoll, a Modbus master we did not write, against the twin on its pseudo-terminal
// and (through a socat bridge) on its TCP endpoint.
#include "PeerTools.h"
#include "SimLauncher.h"

#include "link/ModbusRtu.h"
#include "util/HexText.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Runs the mbpoll program against a simulator and checks its exit code and printed values. One
// helper builds the command line and another turns the output into a map from address to value, on
// which the exercises and the table of read limits rest. The last test also listens on a second
// bus endpoint while mbpoll uses the first, and compares the bytes heard there, and those in the
// simulator's log, with frames put together in the test. Tests skip themselves when a tool they
// need is not installed.
QStringList Mbpoll(const QString& device, int address, const QStringList& what)
{
    // With -0 the references count from 0 as on the wire, so 4232 here is the register 4232 of the
    // simulator; -1 polls once and lets the program end.
    QStringList args{"-m", "rtu", "-b", "9600", "-P", "none", "-0", "-1", "-a", QString::number(address)};
    args += what;
    // The device follows the options. A caller that wants to write appends the value after it,
    // which is what turns the call from a read into a write.
    args.insert(args.size(), device);
    return args;
}

// "[4232]: 	0x5349" -> {4232: "0x5349"}
QMap<int, QString> Values(const QString& output)
{
    QMap<int, QString> out;
    // Multiline mode lets the anchors match at each line, so banners and error messages around the
    // values are passed over. Output without a value line gives an empty map, which the refusal
    // checks rely on.
    static const QRegularExpression line(R"(^\[(\d+)\]:\s+(\S+)\s*$)", QRegularExpression::MultilineOption);
    auto it = line.globalMatch(output);
    while (it.hasNext()) {
        const auto m = it.next();
        out.insert(m.captured(1).toInt(), m.captured(2));
    }
    return out;
}

// Works on any path that behaves like a serial port, so the pseudo-terminal and the socat bridge
// go through the same steps. The expected name ends in the module's address, which shows that the
// right module answered.
void Exercise(const QString& device, int address, const QString& expectedName)
{
    // The device name, 16 registers.
    const TToolRun name = RunTool("mbpoll", Mbpoll(device, address, {"-r", "4232", "-c", "16", "-t", "4:hex"}));
    ASSERT_EQ(name.exitCode, 0) << qPrintable(name.output);
    QByteArray text;
    // The map iterates by ascending address, so the characters come out in register order. Each
    // word holds two of them, high byte first: 0x5349 gives 'S' and 'I'.
    for (const QString& v : Values(name.output)) {
        const uint w = v.toUInt(nullptr, 16);
        text.append(char(w >> 8));
        text.append(char(w & 0xFF));
    }
    EXPECT_EQ(text.left(text.indexOf('\0')), expectedName.toLatin1()) << qPrintable(name.output);

    // The coils (4 on LAMDA-NW).
    const TToolRun coils = RunTool("mbpoll", Mbpoll(device, address, {"-r", "0", "-c", "4", "-t", "0"}));
    ASSERT_EQ(coils.exitCode, 0) << qPrintable(coils.output);
    // The addresses are compared, not the states of the coils.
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
    // Two modules share one simulator, on the pseudo-terminal and on TCP at the same time, with
    // port 0 leaving the choice of port to the system.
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

// Modules that refuse long or merged reads, and one that reads holes as 0, as mbpoll
// sees them on the line. LAMDA-NW: 174..182 and 183..184 mapped, 185..198 a hole,
// 199..202 mapped, 203..214 a hole, 215..218 mapped; 4 coils.
TEST(MbpollPeer, ReadLimitsAndHoles)
{
    if (!HaveTool("mbpoll"))
        GTEST_SKIP() << "mbpoll is not installed";
    const QString value = QStringLiteral("Illegal data value"), address = QStringLiteral("Illegal data address");
    // One mbpoll call and its outcome. The values are samples to look up, not the full list; the
    // number of values printed is checked apart from them.
    struct Read {
        const char* what;
        QStringList read; // mbpoll's -t, -r and -c
        QString refused;  // mbpoll's words for the exception; empty: answered
        QMap<int, QString> values;
    };
    // One simulator start and the reads made on it. A read of 16 from 201 ends at 216 and so spans
    // the hole 203..214: refused or filled with 0 depending on the options. A read of 17 from 183
    // also crosses a hole but must be refused for its length, so the limit of 16 takes precedence.
    // Filling does not help a read that starts in a hole, as 185..198 does.
    struct Sim {
        QStringList args;
        QList<Read> reads;
    } sims[] = {
        {{"--max-regs", "16", "--refuse-gaps"},
         {
             {"inside the limit and mapped",
              {"-t", "4:hex", "-r", "174", "-c", "9"},
              {},
              {{174, "0x0025"}, {175, "0x8003"}, {182, "0x0001"}}},
             {"the limit exactly", {"-t", "4:hex", "-r", "4232", "-c", "16"}, {}, {{4232, "0x5349"}, {4247, "0x0000"}}},
             {"one register over the limit", {"-t", "4:hex", "-r", "4232", "-c", "17"}, value, {}},
             {"a mapped range exactly",
              {"-t", "4:hex", "-r", "199", "-c", "4"},
              {},
              {{199, "0x03E8"}, {201, "0x03E8"}}},
             {"across a hole", {"-t", "4:hex", "-r", "201", "-c", "16"}, address, {}},
             {"coils inside the bit limit", {"-t", "0", "-r", "0", "-c", "4"}, {}, {{0, "0"}, {3, "0"}}},
         }},
        {{"--max-regs", "16", "--fill-gaps"},
         {
             {"across a hole read as 0",
              {"-t", "4:hex", "-r", "201", "-c", "16"},
              {},
              {{201, "0x03E8"}, {205, "0x0000"}, {215, "0x03E8"}}},
             {"over the limit", {"-t", "4:hex", "-r", "183", "-c", "17"}, value, {}},
             {"starting in a hole", {"-t", "4:hex", "-r", "185", "-c", "14"}, address, {}},
         }},
        {{"--max-regs", "16", "--max-bits", "2"},
         {
             {"coils over the bit limit", {"-t", "0", "-r", "0", "-c", "3"}, value, {}},
             {"coils inside it", {"-t", "0", "-r", "0", "-c", "2"}, {}, {{0, "0"}, {1, "0"}}},
         }},
        {{},
         {
             {"without a limit", {"-t", "4:hex", "-r", "4181", "-c", "33"}, {}, {{4181, "0x3139"}, {4213, "0x01F6"}}},
             {"holes are refused by default", {"-t", "4:hex", "-r", "201", "-c", "16"}, address, {}},
         }},
    };
    for (const Sim& s : sims) {
        SCOPED_TRACE(s.args.join(' ').toStdString());
        QTemporaryDir dir;
        TSimLauncher sim;
        ASSERT_TRUE(sim.Start(QStringList{"--model", "LAMDA-NW", "--link", dir.filePath("tty")} + s.args,
                              TSimLauncher::TTransports::AsGiven))
            << qPrintable(sim.Error());
        for (const Read& r : s.reads) {
            SCOPED_TRACE(r.what);
            // No --id is passed to these simulators, so the module is addressed as 1.
            const TToolRun run = RunTool("mbpoll", Mbpoll(dir.filePath("tty"), 1, r.read));
            if (r.refused.isEmpty()) {
                ASSERT_EQ(run.exitCode, 0) << qPrintable(run.output);
                const QMap<int, QString> got = Values(run.output);
                // The count is taken from the last argument, so each row has to end with its -c
                // value.
                EXPECT_EQ(got.size(), r.read.last().toInt()) << qPrintable(run.output);
                for (auto it = r.values.cbegin(); it != r.values.cend(); ++it)
                    EXPECT_EQ(got.value(it.key()), it.value()) << it.key() << "\n" << qPrintable(run.output);
            } else {
                EXPECT_NE(run.exitCode, 0) << qPrintable(run.output);
                EXPECT_TRUE(run.output.contains(r.refused)) << qPrintable(run.output);
                // A refused read must not print part of the range either.
                EXPECT_TRUE(Values(run.output).isEmpty()) << qPrintable(run.output);
            }
        }
        EXPECT_EQ(sim.Terminate(), 0);
    }
}

namespace {

// What the simulator's log says crossed the line: every request (Rx) and reply (Tx)
// in order, after waiting (bounded) until `frames` of them are there.
QByteArray LoggedTraffic(TSimLauncher& sim, int frames)
{
    QByteArray bytes;
    // Ten seconds at most. When they run out, the frames found so far are returned and the
    // caller's comparison shows what is missing.
    const QDeadlineTimer deadline(10000);
    for (;;) {
        const QStringList lines = sim.Lines();
        // Each pass scans the log again from its start, so the result is rebuilt rather than added
        // to; otherwise frames would be counted twice.
        bytes.clear();
        int seen = 0;
        // A frame takes two lines, a header and then its hex bytes. A header that is still the
        // last line is left for the next pass.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            if (!lines[i].startsWith(">[Rx <-]") && !lines[i].startsWith(">[Tx ->]"))
                continue;
            QByteArray frame;
            EXPECT_TRUE(HexToBytes(lines[i + 1].trimmed(), frame)) << qPrintable(lines[i + 1]);
            bytes += frame;
            ++seen;
        }
        if (seen >= frames || deadline.hasExpired())
            return bytes;
        sim.Lines(200); // wait for more output, not a fixed pause
    }
}

// Reads the endpoint until `size` bytes have come or the deadline passes.
QByteArray ReadEndpoint(int fd, qsizetype size, int timeoutMs = 10000)
{
    QByteArray bytes;
    // At the deadline the bytes read so far are returned. The last read may also bring more than
    // size, and surplus bytes are kept so that unexpected traffic fails the comparison.
    const QDeadlineTimer deadline(timeoutMs);
    while (bytes.size() < size && !deadline.hasExpired()) {
        pollfd p{fd, POLLIN, 0};
        // The wait is at least 1 ms, so a remainder rounded down to 0 does not make the loop spin.
        // A timeout or an interrupted call goes back to the deadline check.
        if (::poll(&p, 1, int(qMax<qint64>(1, deadline.remainingTime()))) <= 0)
            continue;
        char buf[512];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            bytes.append(buf, int(n));
    }
    return bytes;
}

} // namespace

// mbpoll masters the bus on endpoint 1; a plain reader on endpoint 2 hears its
// requests and the modules' replies byte for byte, in order, in line time.
TEST(MbpollPeer, AMonitorOnTheBusHearsEveryByte)
{
    if (!HaveTool("mbpoll"))
        GTEST_SKIP() << "mbpoll is not installed";
    QTemporaryDir dir;
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "LAMDA-NW", "--id", "1", "--id", "7", "--link", dir.filePath("bus"),
                           "--bus-endpoints", "2", "--baud", "9600", "-v"},
                          TSimLauncher::TTransports::AsGiven))
        << qPrintable(sim.Error());
    // Opened before the first request so that nothing on the line is missed. O_NONBLOCK keeps a
    // read from hanging past the deadline, and O_NOCTTY keeps the terminal from becoming the
    // test's controlling one.
    const int monitor = ::open(QFile::encodeName(dir.filePath("bus-2")).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(monitor, 0);
    const QString master = dir.filePath("bus-1");
    EXPECT_EQ(sim.Link(), master) << "the launcher opens the first endpoint";

    // Takes a frame without its checksum, as hex text, and adds the CRC.
    auto frame = [](const char* hex) {
        QByteArray b;
        HexToBytes(QString::fromLatin1(hex), b);
        return AppendCrc(b);
    };
    // The byte count 0x20 is 32 for 16 registers: 14 characters of the name and 18 zero bytes of
    // padding.
    QByteArray name = frame("07 03 20 53 49 4D 2D 4C 41 4D 44 41 2D 4E 57 2D 37" + QByteArray(" 00").repeated(18));
    // The steps depend on their order: the second writes 12345, which is 0x3039, and the third
    // expects 30 39 back. A single register write is echoed, so its request and reply are the same
    // frame. The last step runs one register past the name and gets function 3 with the high bit
    // set, 0x83, and exception code 2.
    struct Step {
        QStringList args;
        QString value; // written; empty: a read
        QByteArray request, reply;
        bool ok;
    } steps[] = {
        {{"-a", "7", "-t", "4:hex", "-r", "4232", "-c", "16"},
         {},
         AppendCrc(BuildReadRequest(7, 3, 4232, 16)),
         name,
         true},
        {{"-a", "1", "-t", "4", "-r", "4213"},
         "12345",
         AppendCrc(BuildWriteSingleRegister(1, 4213, 12345)),
         AppendCrc(BuildWriteSingleRegister(1, 4213, 12345)),
         true},
        {{"-a", "1", "-t", "4", "-r", "4213"},
         {},
         AppendCrc(BuildReadRequest(1, 3, 4213, 1)),
         frame("01 03 02 30 39"),
         true},
        {{"-a", "1", "-t", "0", "-r", "0", "-c", "4"},
         {},
         AppendCrc(BuildReadRequest(1, 1, 0, 4)),
         frame("01 01 01 00"),
         true},
        {{"-a", "1", "-t", "4", "-r", "4232", "-c", "17"},
         {},
         AppendCrc(BuildReadRequest(1, 3, 4232, 17)),
         frame("01 83 02"),
         false},
    };
    QByteArray expected;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.args.join(' ').toStdString());
        QStringList args = QStringList{"-m", "rtu", "-b", "9600", "-P", "none", "-0", "-1"} + s.args;
        args.append(master);
        if (!s.value.isEmpty())
            args.append(s.value);
        // Each call ends before the next one starts, so the line carries request and reply
        // strictly in turn, the order in which expected is built.
        const TToolRun run = RunTool("mbpoll", args);
        EXPECT_EQ(run.exitCode == 0, s.ok) << qPrintable(run.output);
        expected += s.request + s.reply;
    }
    // Nothing has been read from the monitor until now; the 103 bytes of the five exchanges, 40 of
    // requests and 63 of replies, have been waiting in its endpoint.
    const QByteArray heard = ReadEndpoint(monitor, expected.size());
    ::close(monitor);
    // Compared as hex text so that a failure prints readable frames.
    EXPECT_EQ(BytesToHex(heard), BytesToHex(expected));
    // The simulator's own record of the line agrees.
    EXPECT_EQ(BytesToHex(LoggedTraffic(sim, 2 * int(std::size(steps)))), BytesToHex(expected));
    EXPECT_EQ(sim.Terminate(), 0);
}
