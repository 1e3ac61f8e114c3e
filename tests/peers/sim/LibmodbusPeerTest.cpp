// libmodbus, an RTU client we did not write, sweeps every register range of one
// model of each layout and judges the fault injection.
#include "PeerTools.h"
#include "SimLauncher.h"
#include "sim/SimClock.h"
#include "sim/SimModule.h"
#include "sim/SimRegisterTables.h"
#include "sim/SimReportLimits.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <modbus.h>

namespace {

// Drives a simulator process with libmodbus's RTU client and judges what comes back. The wrapper
// here owns one connection, and its ctx is null when the connection could not be made, so a test
// checks it before use. A sweep opens such a connection, builds an in-process module in the
// factory state and walks its ranges, comparing the replies with that module's bank. Sweeps run
// over pseudo-terminals and over a socat bridge to TCP; the other tests start the simulator with
// faults and look at the results, errno and delay of plain reads.
struct TModbus {
    modbus_t* ctx = nullptr;
    TModbus(const QString& device, int slave)
    {
        ctx = modbus_new_rtu(QFile::encodeName(device).constData(), 9600, 'N', 8, 1);
        // A context that cannot take its address or connect is freed and nulled here, so the
        // destructor does not close a port that was never opened.
        if (ctx && (modbus_set_slave(ctx, slave) != 0 || modbus_connect(ctx) != 0)) {
            modbus_free(ctx);
            ctx = nullptr;
        }
        if (ctx)
            modbus_set_response_timeout(ctx, 2, 0);
    }
    ~TModbus()
    {
        if (ctx) {
            modbus_close(ctx);
            modbus_free(ctx);
        }
    }
    // Needs a connected ctx. libmodbus takes seconds and microseconds apart, the latter below one
    // million: 300 ms becomes 0 s and 300000 us, 2000 ms becomes 2 s and 0 us. The first limit
    // covers the wait for a reply to begin, the second the silence between its bytes.
    void Timeouts(int responseMs, int byteMs)
    {
        modbus_set_response_timeout(ctx, responseMs / 1000, (responseMs % 1000) * 1000);
        modbus_set_byte_timeout(ctx, byteMs / 1000, (byteMs % 1000) * 1000);
    }
};

// Uses EXPECT because a fatal assertion cannot leave a function that returns a value. After a
// failed read the caller gets count zeros, and its own comparison then usually fails as well.
QVector<quint16> ReadHolding(TModbus& m, int start, int count)
{
    QVector<quint16> regs(count);
    const int n = modbus_read_registers(m.ctx, start, count, regs.data());
    EXPECT_EQ(n, count) << "read " << start << ": " << modbus_strerror(errno);
    return regs;
}

// Every range the module declares: read, compare the fixed ones, write the writable
// ones and read them back, and see read-only ones refused.
void Sweep(const QString& device, int model, TSimSensor sensor, int address)
{
    TModbus m(device, address);
    ASSERT_NE(m.ctx, nullptr) << modbus_strerror(errno);
    // The model number has to be one FindSimModel knows, as the result is dereferenced at once.
    const TSimModelInfo& info = *FindSimModel(model);
    TSimSystemClock clock;
    // The factory state of the same module, to know what each range holds.
    TSimModule probe(info, SpreadSensors(info, {sensor}), quint8(address), clock, 0);
    // The sweep writes over the line and never into this bank, so it keeps serving as the factory
    // reference while the simulator's registers change.
    const TSimRegisterBank& bank = probe.Bank();
    ASSERT_GT(bank.Ranges().size(), 20);
    // Facts checked on their own, not against the probe, before anything is written.
    EXPECT_EQ(ReadHolding(m, model == 19 ? 20035 : 174, 2), (QVector<quint16>{0x0025, 0x8003}));
    // Sixteen registers give 32 bytes; the text is compared up to the first zero byte, which
    // leaves the padding out.
    QByteArray name = RegistersToBytes(ReadHolding(m, info.nameRegister(), 16));
    EXPECT_EQ(name.left(name.indexOf('\0')), SimDeviceName(info, quint8(address)));
    // Counted so that a bank with few writable ranges cannot pass unnoticed: reads goes up for
    // each range finished, writes for coil and setting ranges.
    int reads = 0, writes = 0;
    for (const TSimRange& r : bank.Ranges()) {
        SCOPED_TRACE(QStringLiteral("%1 at %2").arg(r.what).arg(r.start).toStdString());
        switch (r.space) {
        case TSimSpace::Coils: {
            QVector<quint8> bits(r.count);
            ASSERT_EQ(modbus_read_bits(m.ctx, r.start, r.count, bits.data()), r.count) << modbus_strerror(errno);
            // Coils are set one at a time to 0, 1, 0, 1 and then fetched in a single request, so a
            // write that landed on a neighbouring coil would show.
            for (int i = 0; i < r.count; ++i)
                ASSERT_EQ(modbus_write_bit(m.ctx, r.start + i, i % 2), 1) << modbus_strerror(errno);
            ASSERT_EQ(modbus_read_bits(m.ctx, r.start, r.count, bits.data()), r.count);
            for (int i = 0; i < r.count; ++i)
                EXPECT_EQ(bits[i], i % 2) << "coil " << r.start + i;
            ++writes;
            break;
        }
        case TSimSpace::DiscreteInputs: {
            QVector<quint8> bits(r.count);
            // Just the number of inputs is judged here; their states are not compared.
            EXPECT_EQ(modbus_read_input_bits(m.ctx, r.start, r.count, bits.data()), r.count) << modbus_strerror(errno);
            break;
        }
        case TSimSpace::InputRegisters: {
            QVector<quint16> regs(r.count);
            ASSERT_EQ(modbus_read_input_registers(m.ctx, r.start, r.count, regs.data()), r.count);
            EXPECT_EQ(regs, bank.Read(r.space, r.start, r.count));
            break;
        }
        case TSimSpace::HoldingRegisters: {
            const QVector<quint16> regs = ReadHolding(m, r.start, r.count);
            // Ranges of other roles were already read for their length above, but their contents
            // are not held against the probe.
            if (r.role == TSimRole::Setting || r.role == TSimRole::Constant) {
                EXPECT_EQ(regs, bank.Read(r.space, r.start, r.count));
            }
            if (r.role == TSimRole::Setting) {
                QVector<quint16> values(r.count);
                // The pattern rises by 3 inside a range and is shifted by the start address, so
                // swapped registers or ranges show up: start 174, index 2 gives 0xA500 + 6 + 6 =
                // 0xA50C. The address register gets 77 instead. The read back still uses the old
                // address, so the module has to go on answering there after the write.
                for (int i = 0; i < r.count; ++i)
                    values[i] = quint16(r.start + i == info.addressRegister() ? 77 : 0xA500 + 3 * i + r.start % 7);
                // Report and logic registers refuse words they cannot hold; their
                // factory values go in instead.
                TSimReportLimits limits;
                // The same check run locally predicts the refusal, and the simulator must then
                // answer with the illegal data value exception.
                if (limits.CheckWrite(probe, r.space, r.start, values) != 0) {
                    EXPECT_EQ(modbus_write_registers(m.ctx, r.start, r.count, values.data()), -1);
                    EXPECT_EQ(errno, EMBXILVAL);
                    // A refused write must change nothing, not even the words of it that would
                    // have been acceptable, so the whole range still holds its factory values.
                    EXPECT_EQ(ReadHolding(m, r.start, r.count), bank.Read(r.space, r.start, r.count));
                    values = bank.Read(r.space, r.start, r.count);
                }
                ASSERT_EQ(modbus_write_registers(m.ctx, r.start, r.count, values.data()), r.count)
                    << modbus_strerror(errno);
                EXPECT_EQ(ReadHolding(m, r.start, r.count), values);
                ++writes;
            } else if (r.role == TSimRole::Value || r.role == TSimRole::Constant) {
                // Read-only ranges refuse with illegal data address, unlike the illegal data value
                // of an unacceptable setting.
                QVector<quint16> values(r.count, 1);
                EXPECT_EQ(modbus_write_registers(m.ctx, r.start, r.count, values.data()), -1);
                EXPECT_EQ(errno, EMBXILADD);
            }
            break;
        }
        }
        ++reads;
    }
    EXPECT_GT(reads, 20);
    EXPECT_GT(writes, 15);
}

} // namespace

// The temporary directory is declared before the launcher and therefore outlives it, so the link's
// directory is still there while the simulator shuts down.
TEST(LibmodbusPeer, SweepsEveryRangeOfBothLayoutsOnThePty)
{
    struct Case {
        const char* model;
        TSimSensor sensor;
        int address;
    } cases[] = {{"LAMDA-NW", ssVoltage, 13}, {"OMEGAX", ssCurrent, 19}, {"DELTA-CX", ssCurrent, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        QTemporaryDir dir;
        TSimLauncher sim;
        ASSERT_TRUE(sim.Start({"--model", c.model, "--sensors", SensorName(c.sensor), "--id",
                               QString::number(c.address), "--link", dir.filePath("tty")},
                              TSimLauncher::TTransports::AsGiven))
            << qPrintable(sim.Error());
        Sweep(dir.filePath("tty"), FindSimModel(QString::fromLatin1(c.model))->number, c.sensor, c.address);
        // A fatal assertion inside Sweep leaves just that function, so the simulator is still
        // stopped and its exit code checked.
        EXPECT_EQ(sim.Terminate(), 0);
    }
}

TEST(LibmodbusPeer, SweepsOverTcpThroughASocatBridge)
{
    if (!HaveTool("socat"))
        GTEST_SKIP() << "socat is not installed";
    QTemporaryDir dir;
    TSimLauncher sim;
    // Port 0 lets the system pick a free one; the bridge below asks the launcher which it was.
    ASSERT_TRUE(
        sim.Start({"--model", "LAMDA-NW", "--sensors", "current", "--id", "4", "--no-pty", "--tcp", "127.0.0.1:0"},
                  TSimLauncher::TTransports::AsGiven))
        << qPrintable(sim.Error());
    TSocatBridge bridge(dir.filePath("bridge"), sim.Port());
    ASSERT_TRUE(bridge.Ready());
    // Model number, sensor and address must describe the module started above, because Sweep
    // builds its reference from them.
    Sweep(dir.filePath("bridge"), 13, ssCurrent, 4);
    EXPECT_EQ(sim.Terminate(), 0);
}

TEST(LibmodbusPeer, FaultsShowAtTheClient)
{
    // The rates of 1.0 make the outcome of a single read certain. The paired rows differ in the
    // client's patience: a 300 ms gap passes a byte timeout of 1000 ms and breaks one of 100 ms,
    // and a 400 ms delay passes a response timeout of 2000 ms but not one of 150 ms.
    struct Case {
        const char* name;
        QStringList faults;
        int responseMs;
        int byteMs;
        bool ok;
        int error; // expected errno of a failure; 0: any
        int atLeastMs;
    } cases[] = {
        {"no fault", {}, 2000, 500, true, 0, 0},
        {"bad CRC", {"--corrupt", "1.0"}, 2000, 500, false, EMBBADCRC, 0},
        {"lost reply", {"--drop", "1.0"}, 300, 500, false, ETIMEDOUT, 0},
        {"split, client waits long enough", {"--split", "1.0", "--split-gap", "300"}, 2000, 1000, true, 0, 300},
        {"split, client gives up inside the gap", {"--split", "1.0", "--split-gap", "300"}, 2000, 100, false, 0, 0},
        {"noise before the reply", {"--garbage", "1.0"}, 1000, 200, false, 0, 0},
        {"late reply, patient client", {"--delay", "400"}, 2000, 500, true, 0, 400},
        {"late reply, impatient client", {"--delay", "400"}, 150, 500, false, ETIMEDOUT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        TSimLauncher sim;
        ASSERT_TRUE(
            sim.Start(QStringList{"--model", "KAPPA-NW", "--link", dir.filePath("tty"), "--seed", "1"} + c.faults,
                      TSimLauncher::TTransports::AsGiven))
            << qPrintable(sim.Error());
        TModbus m(dir.filePath("tty"), 1);
        ASSERT_NE(m.ctx, nullptr);
        m.Timeouts(c.responseMs, c.byteMs);
        quint16 reg = 0;
        QElapsedTimer t;
        t.start();
        // Cleared before the read and saved straight after it, since the assertions and the timer
        // may change errno.
        errno = 0;
        const int n = modbus_read_registers(m.ctx, 177, 1, &reg);
        const int err = errno;
        if (c.ok) {
            EXPECT_EQ(n, 1) << modbus_strerror(err);
            EXPECT_EQ(reg, 1);
            // A lower bound: the fault made the reply late; it never comes early.
            EXPECT_GE(t.elapsed(), c.atLeastMs);
        } else {
            EXPECT_EQ(n, -1);
            if (c.error) {
                EXPECT_EQ(err, c.error) << modbus_strerror(err);
            }
        }
        EXPECT_EQ(sim.Terminate(), 0);
    }
}

TEST(LibmodbusPeer, TheSameSeedLosesTheSameReplies)
{
    // Gives one character per request, '.' for an answer and 'x' for none. The 16 requests go out
    // in a fixed order one after another, so the same seed has to lose the same ones. A lost reply
    // costs 200 ms, at worst about 3.2 s a trace.
    auto trace = [](const QString& seed) {
        QTemporaryDir dir;
        TSimLauncher sim;
        QString out;
        EXPECT_TRUE(sim.Start({"--model", "SIGMA-CM", "--link", dir.filePath("tty"), "--drop", "0.5", "--seed", seed},
                              TSimLauncher::TTransports::AsGiven))
            << qPrintable(sim.Error());
        TModbus m(dir.filePath("tty"), 1);
        if (!m.ctx)
            return out;
        m.Timeouts(200, 200);
        for (int i = 0; i < 16; ++i) {
            quint16 reg = 0;
            out += modbus_read_registers(m.ctx, 177, 1, &reg) == 1 ? '.' : 'x';
        }
        sim.Terminate();
        return out;
    };
    const QString a = trace("21");
    EXPECT_EQ(a, trace("21"));
    // Both outcomes must occur. This also catches two empty traces, which would compare equal if
    // neither connection had opened.
    EXPECT_TRUE(a.contains('.') && a.contains('x')) << qPrintable(a);
}
