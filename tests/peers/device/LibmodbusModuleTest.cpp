// The device core against libmodbus, an independent Modbus RTU implementation: a
// libmodbus RTU server plays the module on one end of a socat pseudo-terminal pair,
// the core reads and writes it from the other end.
#include "CoreInternals.h"
#include "Oracle.h"
#include "RecordingView.h"
#include "WaitUntil.h"
#include "device/DeviceCore.h"
#include "device/RequestBuilder.h"
#include "link/ProcessValues.h"
#include "log/MemoryLogPane.h"
#include "model/ModelCatalog.h"

#include <gtest/gtest.h>
#include <modbus.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Drives a TDeviceCore through a full read, edits and a refused request, then compares its grid,
// labels, outputs and counters with the registers and coils of the server. TSocatPair supplies the
// line, TLibmodbusModule answers on end A as address kSlave, and the core opens end B. Work goes
// through the core's request queue, and Idle() waits until that is empty. Tests that look into the
// server's mapping call Stop() first, because the server thread may write to it until it is
// joined.
constexpr int kSlave = 5;

// Two pseudo-terminals wired together by socat.
class TSocatPair {
public:
    TSocatPair()
    {
        // Raw mode without echo passes binary frames unchanged and keeps a sender from reading
        // back its own bytes.
        FProc.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=%1").arg(A()),
                                              QStringLiteral("pty,raw,echo=0,link=%1").arg(B())});
        // A started process does not yet mean usable terminals, so the wait goes on until both
        // links exist.
        FOk = FProc.waitForStarted(5000) &&
              WaitUntil([this] { return QFileInfo::exists(A()) && QFileInfo::exists(B()); }, 10000);
    }
    ~TSocatPair()
    {
        FProc.terminate();
        if (!FProc.waitForFinished(5000))
            FProc.kill();
        // Collects the process after a kill; if it has already ended, this returns at once.
        FProc.waitForFinished(2000);
    }
    bool Ok() const { return FOk; }
    QString A() const { return FDir.path() + QStringLiteral("/a"); }
    QString B() const { return FDir.path() + QStringLiteral("/b"); }

private:
    QTemporaryDir FDir;
    // Declared after FDir and so destroyed before it: the directory outlives the process that has
    // its links there.
    QProcess FProc;
    bool FOk = false;
};

// A libmodbus RTU server in a thread of its own holding the registers of a
// KAPPA-NW module; the test reads the mapping only after the server has stopped.
class TLibmodbusModule {
public:
    explicit TLibmodbusModule(const QString& device)
    {
        FCtx = modbus_new_rtu(device.toLocal8Bit().constData(), 115200, 'N', 8, 1);
        // Coils 0..15, inputs 32..39, holding registers 0..4399; no input registers.
        FMap = modbus_mapping_new_start_address(0, 16, 32, 8, 0, 4400, 0, 0);
        // Any failure leaves the thread unstarted, which is what Ready() reports.
        if (!FCtx || !FMap || modbus_set_slave(FCtx, kSlave) != 0 || modbus_connect(FCtx) != 0)
            return;
        // The odd factor gives 256 neighbouring registers 256 different values (register 1 holds
        // 239, register 2 holds 222), so a read from a shifted address shows up.
        for (int i = 0; i < 4400; ++i)
            FMap->tab_registers[i] = quint16((i * 7919) & 0xFF); // plausible choice/number values
        SetText(4232, 16, "LIBMODBUS-5");
        SetText(4181, 32, "10.0.0.7");
        SetText(4216, 8, "root");
        // Two octets per register, high byte first: 0A 00, then 00 09.
        FMap->tab_registers[4171] = 0x0A00; // WAN IP 10.0.0.9
        FMap->tab_registers[4172] = 0x0009;
        // The rate takes three bytes: 00 25 from here and 80 from the next register make 0x002580
        // = 9600. The remaining byte, 1B, holds the frame settings.
        FMap->tab_registers[174] = 0x0025; // 9600, EVEN, 8, 1
        FMap->tab_registers[175] = 0x801B;
        FMap->tab_registers[180] = 0x0123;
        FMap->tab_registers[181] = 0x0210;
        // The mapping's inputs start at 32, so index 2 is input 34.
        FMap->tab_input_bits[2] = 1;                    // DI-3
        FMap->tab_bits[0] = 1;                          // DO-1
        modbus_set_indication_timeout(FCtx, 0, 100000); // wake up to look at the stop flag
        // Started last, so the mapping is complete before the thread first uses it.
        FThread = std::thread([this] { Serve(); });
    }
    ~TLibmodbusModule()
    {
        // The thread uses both the context and the mapping, so it must be joined before they are
        // freed.
        Stop();
        if (FCtx) {
            modbus_close(FCtx);
            modbus_free(FCtx);
        }
        if (FMap)
            modbus_mapping_free(FMap);
    }
    bool Ready() const { return FThread.joinable(); }
    // Can be called again, as the destructor does after a test: a joined thread is no longer
    // joinable. Once it returns, nothing changes the mapping.
    void Stop()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
    }
    QMap<quint16, quint16> Registers() const
    {
        QMap<quint16, quint16> out;
        for (int i = 0; i < 4400; ++i)
            out.insert(quint16(i), FMap->tab_registers[i]);
        return out;
    }
    bool Coil(int i) const { return FMap->tab_bits[i]; }

private:
    // Writes two characters per register, high byte first, and fills the rest of the field with
    // zeros: "root" in 8 registers becomes 0x726F, 0x6F74 and six zeros.
    void SetText(int reg, int count, const char* text)
    {
        QByteArray bytes(text);
        bytes.append(QByteArray(2 * count - bytes.size(), '\0'));
        for (int i = 0; i < count; ++i)
            FMap->tab_registers[reg + i] = quint16(quint8(bytes[2 * i]) << 8 | quint8(bytes[2 * i + 1]));
    }
    // A timeout gives -1 and a request for another address 0; both just lead to the next look at
    // the stop flag. The deadline ends the thread after two minutes even if nobody stops it.
    void Serve()
    {
        const QDeadlineTimer deadline(120000);
        quint8 query[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!FStop && !deadline.hasExpired()) {
            const int n = modbus_receive(FCtx, query);
            // Carries out writes in the mapping as well as answering reads, so the tests can find
            // written values there.
            if (n > 0)
                modbus_reply(FCtx, query, n, FMap);
        }
    }

    modbus_t* FCtx = nullptr;
    modbus_mapping_t* FMap = nullptr;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

class LibmodbusModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pair.Ok()) << "socat pty pair";
        module = std::make_unique<TLibmodbusModule>(pair.A());
        ASSERT_TRUE(module->Ready()) << modbus_strerror(errno);
        // These settings are shared between tests, so they are put back before a new core is
        // built.
        G().Reset();
        G().GDelaySend = 1;
        ModelCatalog::ApplyChannelFlags({});
        core = std::make_unique<TDeviceCore>(view, &pane);
        core->ApplyModel(11);
        ASSERT_TRUE(core->UseSerialPort(pair.B(), kSlave, QStringLiteral("115200")));
    }
    // The core goes first, while the other end of its line still exists. After a failed SetUp
    // either pointer may be null, which reset() accepts.
    void TearDown() override
    {
        core.reset();
        module.reset();
    }
    // An empty queue alone does not mean success, so the tests also check the timeout and
    // exception counters.
    bool Idle()
    {
        return WaitUntil([this] { return core->Queue().IsEmpty(); }, 60000);
    }

    TSocatPair pair;
    std::unique_ptr<TLibmodbusModule> module;
    TMemoryLogPane pane;
    TRecordingView view;
    std::unique_ptr<TDeviceCore> core;
};

TEST_F(LibmodbusModuleTest, FullReadShowsWhatTheModuleHolds)
{
    core->dxBarLargeButtonQueryClick();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(core->Queue().TimedOutTotal(), 0);
    EXPECT_EQ(core->ExceptionTotal(), 0);
    module->Stop();
    const QMap<quint16, quint16> regs = module->Registers();
    int rows = 0;
    for (const auto& row : core->Grid().Rows()) {
        if (!row->Visible() || !row->Binding())
            continue;
        ++rows;
        // The expected texts are worked out from the server's registers, and only as many columns
        // as they cover are compared.
        const QStringList expected = ExpectedRow(*row->Binding(), regs).value();
        EXPECT_EQ(row->Values().mid(0, expected.size()), expected) << row->Name().toStdString();
    }
    // Without this count the loop would also pass if no row were visible.
    EXPECT_EQ(rows, 26);
    EXPECT_EQ(core->Grid().Row(QStringLiteral("devname"))->Value(0), QStringLiteral("LIBMODBUS-5"));
    EXPECT_EQ(core->Grid().Row(QStringLiteral("wan-ip"))->Value(0), QStringLiteral("10.0.0.9"));
    EXPECT_EQ(core->Grid().Row(QStringLiteral("rs485"))->Values(), (QStringList{"9600", "EVEN", "8", "1"}));
    EXPECT_EQ(view.labels.value("cxLabel1"), QStringLiteral("MCU Software Version:V1.2.3"));
    EXPECT_EQ(view.labels.value("cxLabel3"), QStringLiteral("Dev Name:LIBMODBUS-5"));
    // Leds and switches count from 1, the mapping's arrays from 0: Led(3) is tab_input_bits[2],
    // SwitchState(1) is tab_bits[0].
    EXPECT_TRUE(core->Io().Led(3));
    EXPECT_FALSE(core->Io().Led(1));
    EXPECT_TRUE(core->Io().SwitchState(1).on);
    EXPECT_FALSE(core->Io().SwitchState(2).on);
}

TEST_F(LibmodbusModuleTest, WritesLandInTheModule)
{
    core->EditRow(QStringLiteral("devname"), 0, QStringLiteral("Kessel-2"));
    core->EditRow(QStringLiteral("rs485"), QStringList{"57600", "ODD", "7", "2"}, 1);
    core->SetOutput(4, true);
    core->cxButtonRestartClick();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(core->Queue().TimedOutTotal(), 0) << pane.Texts().join("\n").toStdString();
    EXPECT_EQ(core->ExceptionTotal(), 0);
    EXPECT_TRUE(core->Io().SwitchState(4).on);
    module->Stop();
    const QMap<quint16, quint16> regs = module->Registers();
    EXPECT_EQ(regs[4232], 0x4B65); // "Ke"
    EXPECT_EQ(regs[4235], 0x2D32); // "-2"
    // Held "S-" of "LIBMODBUS-5" before; zero shows that the shorter name also cleared what was
    // left of the old one.
    EXPECT_EQ(regs[4236], 0x0000);
    EXPECT_EQ(regs[174], 0x00E1); // 57600 = 00 E1 00
    EXPECT_EQ(regs[175], 0x000E); // then ODD | 7 data bits | 2 stop bits
    EXPECT_EQ(regs[179], 0x0001);
    EXPECT_TRUE(module->Coil(3));
}

TEST_F(LibmodbusModuleTest, RefusedRequestGivesDataExceptionAndTheQueueGoesOn)
{
    // Registers beyond the module's mapping: libmodbus answers "illegal data address".
    TGridRow* lora = TCoreInternals::Grid(*core).Row(QStringLiteral("lora-spd"));
    TDataBind outside;
    outside.FunCodeR = 3;
    outside.FunCodeW = 16;
    // The mapping ends at register 4399, so the server must refuse this one.
    outside.StartAddr = 10241;
    outside.Len = 1;
    outside.DataType = Tdata;
    outside.Row = lora;
    // Gives the row a value, so that the exception visibly empties it.
    lora->SetValue(0, QStringLiteral("stale"));
    TRequestQueue& queue = TCoreInternals::Queue(*core);
    queue.Enqueue(RequestBuilder::Read(outside, kSlave));
    queue.Enqueue(RequestBuilder::Read(*core->Map().Entry(180), kSlave));
    // Fires the send step by hand, so the refused request goes out first and the version read
    // stays queued behind it.
    queue.TimerSendTimer();
    ASSERT_TRUE(WaitUntil([this] { return pane.Texts().contains(QStringLiteral("数据异常")); }, 10000));
    EXPECT_TRUE(lora->Value(0).isEmpty());
    ASSERT_TRUE(Idle()); // the next tick sends the version read
    EXPECT_EQ(view.labels.value("cxLabel1"), QStringLiteral("MCU Software Version:V1.2.3"));
    // The refusal counts as one exception and not as a timeout: an answer did arrive.
    EXPECT_EQ(core->ExceptionTotal(), 1);
    EXPECT_EQ(core->Queue().TimedOutTotal(), 0);
}

} // namespace
