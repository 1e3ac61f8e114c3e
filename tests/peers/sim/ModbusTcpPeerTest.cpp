// Modbus TCP masters we did not write, mbpoll and libmodbus's TCP client, against
// the twin's Modbus TCP endpoint (MBAP header, unit id = the module's address).
#include "PeerTools.h"
#include "SimLauncher.h"

#include <QRegularExpression>
#include <cerrno>
#include <gtest/gtest.h>
#include <modbus.h>

namespace {

// Checks the simulator's Modbus TCP endpoint with two independent masters, the mbpoll program and
// libmodbus's TCP client. The simulator is started on a port the system picks, and that port is
// read from the banner line matched by this pattern; both tests then connect to it on the loopback
// address. They cover reads, writes read back, refusals that arrive as exceptions, and unit ids
// that must stay unanswered.
QRegularExpression ModbusTcpLine()
{
    return QRegularExpression(QStringLiteral("^modbus-tcp \\S+:(\\d+), unit id (\\d+)"),
                              QRegularExpression::MultilineOption);
}

// Starts the simulator with a Modbus TCP endpoint; its port from the banner.
quint16 StartWithModbusTcp(TSimLauncher& sim, const QStringList& args)
{
    // Returns 0 both when the start fails and when no banner line is found. No endpoint can be
    // listening on port 0, so the callers need just one check.
    if (!sim.Start(args + QStringList{"--no-pty", "--modbus-tcp", "127.0.0.1:0"}, TSimLauncher::TTransports::AsGiven))
        return 0;
    const auto m = ModbusTcpLine().match(sim.Lines().join('\n'));
    return m.hasMatch() ? quint16(m.captured(1).toUInt()) : 0;
}

// Maps address to printed value, sorted by address, from lines such as "[4213]: 12345". Other
// output is skipped, so a call that got no data gives an empty map.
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

struct TTcpModbus {
    modbus_t* ctx = nullptr;
    // Leaves ctx null if the unit id is refused or the connection fails, which callers check
    // before use. Tests that expect silence pass a short response time to keep the wait brief.
    TTcpModbus(quint16 port, int unit, int responseMs = 2000)
    {
        ctx = modbus_new_tcp("127.0.0.1", port);
        if (ctx && (modbus_set_slave(ctx, unit) != 0 || modbus_connect(ctx) != 0)) {
            modbus_free(ctx);
            ctx = nullptr;
        }
        if (ctx)
            modbus_set_response_timeout(ctx, responseMs / 1000, (responseMs % 1000) * 1000);
    }
    ~TTcpModbus()
    {
        if (ctx) {
            modbus_close(ctx);
            modbus_free(ctx);
        }
    }
};

} // namespace

TEST(ModbusTcpPeer, MbpollReadsAndWrites)
{
    if (!HaveTool("mbpoll"))
        GTEST_SKIP() << "mbpoll is not installed";
    TSimLauncher sim;
    const quint16 port = StartWithModbusTcp(sim, {"--model", "LAMDA-NW", "--sensors", "voltage", "--id", "7"});
    ASSERT_NE(port, 0) << qPrintable(sim.Error() + sim.Output());
    // A value given here goes after the host and makes the call a write; without one it is a read.
    auto mbpoll = [&](int unit, const QStringList& what, const QString& value = {}) {
        // The 2 s timeout comes before the caller's options, so a later -o in them replaces it.
        QStringList args{"-m", "tcp", "-p", QString::number(port), "-a", QString::number(unit), "-0", "-1", "-o", "2"};
        args += what;
        args.append("127.0.0.1");
        if (!value.isEmpty())
            args.append(value);
        return RunTool("mbpoll", args);
    };
    // The device name, 16 registers.
    const TToolRun name = mbpoll(7, {"-t", "4:hex", "-r", "4232", "-c", "16"});
    ASSERT_EQ(name.exitCode, 0) << qPrintable(name.output);
    QByteArray text;
    // Ascending addresses put the characters in order, two to a word with the high byte first.
    for (const QString& v : Values(name.output)) {
        const uint w = v.toUInt(nullptr, 16);
        text.append(char(w >> 8));
        text.append(char(w & 0xFF));
    }
    EXPECT_EQ(text.left(text.indexOf('\0')), QByteArray("SIM-LAMDA-NW-7")) << qPrintable(name.output);
    // Coils, a register written and read back.
    const TToolRun coils = mbpoll(7, {"-t", "0", "-r", "0", "-c", "4"});
    ASSERT_EQ(coils.exitCode, 0) << qPrintable(coils.output);
    EXPECT_EQ(Values(coils.output).keys(), (QList<int>{0, 1, 2, 3})) << qPrintable(coils.output);
    const TToolRun write = mbpoll(7, {"-t", "4", "-r", "4213"}, "12345");
    ASSERT_EQ(write.exitCode, 0) << qPrintable(write.output);
    const TToolRun back = mbpoll(7, {"-t", "4", "-r", "4213"});
    ASSERT_EQ(back.exitCode, 0) << qPrintable(back.output);
    EXPECT_EQ(Values(back.output).value(4213), "12345") << qPrintable(back.output);
    // A hole is refused with its exception; another unit id gets no answer.
    const TToolRun hole = mbpoll(7, {"-t", "4", "-r", "4232", "-c", "17"});
    // Seventeen registers from 4232 reach one past the 16 of the name, and the read is refused as
    // a whole.
    EXPECT_NE(hole.exitCode, 0);
    EXPECT_TRUE(hole.output.contains("Illegal data address")) << qPrintable(hole.output);
    // Silence is expected from a unit id nobody holds, so the wait is cut to 0.3 s.
    const TToolRun other = mbpoll(8, {"-t", "4", "-r", "4213", "-o", "0.3"});
    EXPECT_NE(other.exitCode, 0);
    EXPECT_TRUE(Values(other.output).isEmpty()) << qPrintable(other.output);
    EXPECT_EQ(sim.Terminate(), 0);
}

TEST(ModbusTcpPeer, LibmodbusTcpClient)
{
    TSimLauncher sim;
    // The limit of 8 registers is set for the refused read of 9 further down.
    const quint16 port = StartWithModbusTcp(sim, {"--model", "OMEGAX", "--id", "3", "--max-regs", "8"});
    ASSERT_NE(port, 0) << qPrintable(sim.Error() + sim.Output());
    {
        TTcpModbus m(port, 3);
        ASSERT_NE(m.ctx, nullptr) << modbus_strerror(errno);
        // Input registers: versions and MAC.
        quint16 in[5] = {};
        ASSERT_EQ(modbus_read_input_registers(m.ctx, 30000, 5, in), 5) << modbus_strerror(errno);
        EXPECT_EQ((QList<quint16>{in[0], in[1], in[2], in[3], in[4]}),
                  (QList<quint16>{0x0123, 0x0210, 0x0256, 0x454B, 0x1303}));
        // Several requests on one connection, each with its own transaction id.
        const quint16 written[2] = {0x1234, 0x5678};
        ASSERT_EQ(modbus_write_registers(m.ctx, 20038, 2, written), 2) << modbus_strerror(errno);
        quint16 back[2] = {};
        ASSERT_EQ(modbus_read_registers(m.ctx, 20038, 2, back), 2) << modbus_strerror(errno);
        EXPECT_EQ(back[0], 0x1234);
        EXPECT_EQ(back[1], 0x5678);
        // Coil 1281 is the second of the eight read from 1280, so it shows up in bits[1], while
        // bits[0] proves that its neighbour was left alone.
        ASSERT_EQ(modbus_write_bit(m.ctx, 1281, 1), 1) << modbus_strerror(errno);
        quint8 bits[8] = {};
        ASSERT_EQ(modbus_read_bits(m.ctx, 1280, 8, bits), 8) << modbus_strerror(errno);
        EXPECT_EQ(bits[1], 1);
        EXPECT_EQ(bits[0], 0);
        // The module's own refusals come back as exceptions.
        quint16 regs[9] = {};
        // Nine registers exceed the limit of 8 and give illegal data value; the single register
        // 20037 is within the limit but gives illegal data address.
        EXPECT_EQ(modbus_read_registers(m.ctx, 20038, 9, regs), -1);
        EXPECT_EQ(errno, EMBXILVAL);
        EXPECT_EQ(modbus_read_registers(m.ctx, 20037, 1, regs), -1);
        EXPECT_EQ(errno, EMBXILADD);
        // Read after two exceptions on the same connection, which must not have closed it.
        EXPECT_EQ(modbus_read_input_registers(m.ctx, 30000, 1, regs), 1) << "the connection is still served";
    }
    {
        // A broadcast (unit id 0) is carried out and not answered.
        TTcpModbus broadcast(port, 0, 300);
        ASSERT_NE(broadcast.ctx, nullptr);
        errno = 0;
        // libmodbus waits for a reply even to a broadcast, so a write that was carried out still
        // returns -1 with a timeout after 300 ms.
        EXPECT_EQ(modbus_write_bit(broadcast.ctx, 1282, 1), -1);
        EXPECT_EQ(errno, ETIMEDOUT) << modbus_strerror(errno);
        // The broadcast connection is still open here, so the endpoint has to serve a second one
        // beside it. Coil 1282 is bits[2] of the read from 1280.
        TTcpModbus m(port, 3);
        quint8 bits[8] = {};
        ASSERT_EQ(modbus_read_bits(m.ctx, 1280, 8, bits), 8) << modbus_strerror(errno);
        EXPECT_EQ(bits[2], 1);
    }
    {
        // libmodbus's default unit id (255) is not the module's address.
        TTcpModbus other(port, MODBUS_TCP_SLAVE, 300);
        ASSERT_NE(other.ctx, nullptr);
        quint16 reg = 0;
        errno = 0;
        // A foreign unit id must end in a timeout, not in an exception reply, which would set a
        // different errno.
        EXPECT_EQ(modbus_read_registers(other.ctx, 25001, 1, &reg), -1);
        EXPECT_EQ(errno, ETIMEDOUT) << modbus_strerror(errno);
    }
    EXPECT_EQ(sim.Terminate(), 0);
}
