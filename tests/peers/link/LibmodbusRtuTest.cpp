// Interoperability of the serial channel with libmodbus, an independent Modbus RTU
// implementation: a libmodbus RTU server answers on one end of two wired
// pseudo-terminals, the channel talks to it from the other end.
#include "PtyPair.h"
#include "link/CommCtrl.h"
#include "link/ProcessValues.h"
#include "log/MemoryLogPane.h"

#include <QDeadlineTimer>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <modbus.h>
#include <mutex>
#include <thread>

namespace {

constexpr int kSlave = 17;

// A libmodbus RTU server in a thread of its own, answering until stopped (at most
// for a bounded time). The mapping is shared with the test under a lock.
class LibmodbusServer {
public:
    explicit LibmodbusServer(const QString& device)
    {
        FCtx = modbus_new_rtu(device.toLocal8Bit().constData(), 115200, 'N', 8, 1);
        FMap = modbus_mapping_new(32, 32, 32, 0);
        if (!FCtx || !FMap || modbus_set_slave(FCtx, kSlave) != 0 || modbus_connect(FCtx) != 0)
            return;
        for (int i = 0; i < 32; ++i) {
            FMap->tab_registers[i] = quint16(0x1000 + 0x0101 * i);
            FMap->tab_bits[i] = quint8(i % 3 == 0);
            FMap->tab_input_bits[i] = quint8(i % 2);
        }
        modbus_set_indication_timeout(FCtx, 0, 100000); // wake up to look at the stop flag
        FReady = true;
        FThread = std::thread([this] { Serve(); });
    }
    ~LibmodbusServer()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        if (FCtx) {
            modbus_close(FCtx);
            modbus_free(FCtx);
        }
        if (FMap)
            modbus_mapping_free(FMap);
    }
    bool Ready() const { return FReady; }
    quint16 Register(int i)
    {
        std::lock_guard lock(FLock);
        return FMap->tab_registers[i];
    }
    quint8 Coil(int i)
    {
        std::lock_guard lock(FLock);
        return FMap->tab_bits[i];
    }

private:
    void Serve()
    {
        const QDeadlineTimer deadline(60000);
        quint8 query[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!FStop && !deadline.hasExpired()) {
            const int n = modbus_receive(FCtx, query);
            if (n > 0) {
                std::lock_guard lock(FLock);
                modbus_reply(FCtx, query, n, FMap);
            }
        }
    }

    modbus_t* FCtx = nullptr;
    modbus_mapping_t* FMap = nullptr;
    std::mutex FLock;
    std::atomic<bool> FStop{false};
    bool FReady = false;
    std::thread FThread;
};

QByteArray Words(std::initializer_list<quint16> words)
{
    QByteArray out;
    for (quint16 w : words) {
        out.append(char(w >> 8));
        out.append(char(w & 0xFF));
    }
    return out;
}

class LibmodbusPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        G().Reset();
        ASSERT_TRUE(link.IsOpen());
        ASSERT_TRUE(server.Ready()) << modbus_strerror(errno);
        comm.CreatLogCtrl(&pane);
        comm.SetOnRcvModbus([this](QObject*, const TrModbusRtuRcv& r) { replies.append(r); });
        ASSERT_TRUE(comm.Open(link.PathA(), 115200, TParity::None, TByteSize::_8, TStopBits::_1));
    }
    void TearDown() override { G().Reset(); }

    // Sends a request built by our builders and returns the one reply it gets.
    std::optional<TrModbusRtuRcv> Ask(const QByteArray& request, bool asBinding)
    {
        replies.clear();
        bool sent = false;
        if (asBinding) {
            sent = comm.SendUartParam(request);
        } else {
            sent = comm.SendPbuf(AppendCrc(request));
        }
        if (!sent || !QTest::qWaitFor([this] { return !replies.isEmpty(); }, 5000))
            return std::nullopt;
        return replies.first();
    }

    TPtyLink link;
    LibmodbusServer server{link.PathB()};
    TMemoryLogPane pane;
    TCommCtrl comm;
    QList<TrModbusRtuRcv> replies;
};

} // namespace

TEST_F(LibmodbusPeer, ReadsAreAnsweredWithTheServersData)
{
    const struct {
        const char* what;
        QByteArray request;
        QByteArray value; // reply data after the byte count
    } cases[] = {
        {"holding registers", BuildReadRequest(kSlave, 3, 2, 3), Words({0x1202, 0x1303, 0x1404})},
        {"coils", BuildReadRequest(kSlave, 1, 0, 10), QByteArray::fromHex("4902")},        // 0,3,6,9
        {"discrete inputs", BuildReadRequest(kSlave, 2, 4, 8), QByteArray::fromHex("aa")}, // odd ones
    };
    bool asBinding = false;
    for (const auto& c : cases) {
        asBinding = !asBinding;
        const auto reply = Ask(c.request, asBinding);
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ(reply->DevId, kSlave) << c.what;
        EXPECT_EQ(reply->FunCode, quint8(c.request[1])) << c.what;
        EXPECT_EQ(reply->Value, c.value) << c.what;
    }
}

TEST_F(LibmodbusPeer, WritesAreEchoedAndTakeEffect)
{
    auto reply = Ask(BuildWriteSingleCoil(kSlave, 4, true), true);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->FunCode, 5);
    EXPECT_EQ(reply->Value, QByteArray::fromHex("04ff00"));
    EXPECT_EQ(server.Coil(4), 1);

    reply = Ask(BuildWriteMultipleRegisters(kSlave, 10, Words({0xBEEF, 0x0042})), false);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->FunCode, 16);
    EXPECT_EQ(reply->Value, QByteArray::fromHex("0a0002"));
    EXPECT_EQ(server.Register(10), 0xBEEF);
    EXPECT_EQ(server.Register(11), 0x0042);

    // Read back through the channel what was written.
    reply = Ask(BuildReadRequest(kSlave, 3, 10, 2), true);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Value, Words({0xBEEF, 0x0042}));
}

TEST_F(LibmodbusPeer, ExceptionRepliesAreAccepted)
{
    const auto reply = Ask(BuildReadRequest(kSlave, 3, 30, 8), true); // past the mapping
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->FunCode, 0x83);
    EXPECT_EQ(reply->Len, 0);
    EXPECT_EQ(reply->Frame.size(), 5);
}
