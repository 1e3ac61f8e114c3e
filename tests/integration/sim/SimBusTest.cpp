// Several pseudo-terminals on one simulated RS485 line: what one endpoint sends
// reaches the modules and every other endpoint, the modules' replies reach all of
// them, in line time and with the same faults for every listener.
#include "RtuClient.h"
#include "WaitUntil.h"
#include "sim/SimLineTiming.h"
#include "sim/SimPtyTransport.h"
#include "sim/SimRunner.h"
#include "util/HexText.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct TBus {
    QTemporaryDir dir;
    QStringList printed;
    std::unique_ptr<TSimRunner> runner;

    explicit TBus(const QString& args)
    {
        QStringList argv{"vekio-sim"};
        argv += args.split(' ', Qt::SkipEmptyParts);
        argv += {"--link", dir.filePath("bus"), "--seed", "5"};
        const TSimParseResult parsed = ParseSimOptions(argv, 0);
        EXPECT_EQ(parsed.action, TSimParseResult::Run) << qPrintable(parsed.error);
        runner = std::make_unique<TSimRunner>(parsed.options, [this](const QString& l) { printed.append(l); });
        QString error;
        EXPECT_TRUE(runner->Start(&error)) << qPrintable(error);
    }
    QString Endpoint(int k) const { return dir.filePath(QStringLiteral("bus-%1").arg(k)); }
};

// An endpoint opened as the tool opens a serial port; what it hears is collected,
// with the time its byte count first reached each size.
struct TListener {
    QSerialPort port;
    QByteArray heard;
    QElapsedTimer clock;
    QList<qint64> arrivalUs; // for every byte, when it was read

    bool Open(const QString& path)
    {
        port.setPortName(path);
        port.setBaudRate(9600);
        if (!port.open(QIODevice::ReadWrite))
            return false;
        clock.start();
        QObject::connect(&port, &QSerialPort::readyRead, [this] { Take(); });
        return true;
    }
    void Take()
    {
        const QByteArray bytes = port.readAll();
        heard += bytes;
        for (qsizetype i = 0; i < bytes.size(); ++i)
            arrivalUs.append(clock.nsecsElapsed() / 1000);
    }
    bool WaitFor(qsizetype bytes)
    {
        return WaitUntil([&] { return heard.size() >= bytes; }, 10000);
    }
};

QByteArray Hex(const char* text)
{
    QByteArray out;
    EXPECT_TRUE(HexToBytes(QString::fromLatin1(text), out));
    return out;
}

} // namespace

TEST(SimBus, EveryEndpointHearsTheRequestsAndTheReplies)
{
    TBus bus("--model LAMDA-NW --id 1 --id 7 --bus-endpoints 3");
    ASSERT_EQ(bus.runner->Pty()->EndpointCount(), 3);
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(QFileInfo(bus.Endpoint(k)).symLinkTarget(), bus.runner->Pty()->EndpointPath(k - 1)) << k;
    EXPECT_FALSE(QFileInfo::exists(bus.dir.filePath("bus")));
    EXPECT_TRUE(bus.runner->Banner().join("\n").contains(bus.Endpoint(3) + "), bus endpoint 3 of 3, addresses 1, 7"))
        << qPrintable(bus.runner->Banner().join("\n"));

    TListener master, monitor, other;
    ASSERT_TRUE(master.Open(bus.Endpoint(1)));
    ASSERT_TRUE(monitor.Open(bus.Endpoint(2)));
    ASSERT_TRUE(other.Open(bus.Endpoint(3)));
    TRtuClient client(master.port);

    const QByteArray read = AppendCrc(BuildReadRequest(7, 3, 177, 1));
    const QByteArray readReply = AppendCrc(Hex("07 03 02 00 07"));
    const QByteArray write = AppendCrc(BuildWriteSingleRegister(1, 4213, 777));
    const QByteArray silent = AppendCrc(BuildReadRequest(9, 3, 177, 1)); // nobody has address 9
    master.port.write(read);
    ASSERT_TRUE(master.WaitFor(readReply.size()));
    master.port.write(silent);
    master.port.write(write);
    ASSERT_TRUE(master.WaitFor(readReply.size() + write.size()));
    // The master hears the replies only; the others hear the requests as well.
    EXPECT_EQ(master.heard, readReply + write);
    const QByteArray line = read + readReply + silent + write + write;
    for (TListener* l : {&monitor, &other}) {
        ASSERT_TRUE(l->WaitFor(line.size()));
        EXPECT_EQ(l->heard, line);
    }

    // The bus has no fixed master: a request from endpoint 3 is served and heard.
    const QByteArray name = AppendCrc(BuildReadRequest(1, 3, 177, 1));
    other.port.write(name);
    ASSERT_TRUE(other.WaitFor(line.size() + 7));
    EXPECT_EQ(other.heard.mid(line.size()), AppendCrc(Hex("01 03 02 00 01")));
    ASSERT_TRUE(monitor.WaitFor(line.size() + name.size() + 7));
    EXPECT_EQ(monitor.heard.mid(line.size()), name + AppendCrc(Hex("01 03 02 00 01")));
    EXPECT_EQ(bus.runner->Pty()->Session()->RequestsServed(), 4);
}

TEST(SimBus, LineTimeAndFaultsAreTheSameForEveryListener)
{
    // A lower bound only: on a busy machine the bytes may come later, never earlier.
    TBus bus("--model KAPPA-NW --bus-endpoints 2 --baud 9600 --corrupt 1");
    TListener master, monitor;
    ASSERT_TRUE(master.Open(bus.Endpoint(1)));
    ASSERT_TRUE(monitor.Open(bus.Endpoint(2)));
    const QByteArray request = AppendCrc(BuildReadRequest(1, 3, 4232, 16));
    const int replySize = 5 + 32;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const qsizetype masterBefore = master.heard.size(), monitorBefore = monitor.heard.size();
        const qint64 sentUs = master.clock.nsecsElapsed() / 1000;
        const qint64 monitorSentUs = monitor.clock.nsecsElapsed() / 1000;
        master.port.write(request);
        ASSERT_TRUE(master.WaitFor(masterBefore + replySize));
        ASSERT_TRUE(monitor.WaitFor(monitorBefore + request.size() + replySize));
        const QByteArray reply = master.heard.mid(masterBefore);
        const QByteArray heard = monitor.heard.mid(monitorBefore);
        // One corrupted reply, heard alike on both endpoints: its CRC is wrong.
        EXPECT_EQ(heard, request + reply);
        ASSERT_EQ(reply.size(), replySize);
        EXPECT_EQ(reply.left(3), Hex("01 03 20"));
        EXPECT_NE(reply, AppendCrc(reply.left(replySize - 2)));
        // The request reaches the monitor once it has crossed the line, the reply
        // once request, gap and reply have.
        const qint64 requestAtUs = monitor.arrivalUs[monitorBefore + request.size() - 1];
        EXPECT_GE(requestAtUs - monitorSentUs, SimLineTiming::CharsUs(9600, int(request.size())));
        const qint64 replyAtUs = master.arrivalUs[masterBefore + replySize - 1];
        EXPECT_GE(replyAtUs - sentUs, SimLineTiming::ReplyDoneUs(9600, int(request.size()), replySize));
        EXPECT_GE(monitor.arrivalUs[monitorBefore + request.size() + replySize - 1] - monitorSentUs,
                  SimLineTiming::ReplyDoneUs(9600, int(request.size()), replySize));
    }
}

TEST(SimBus, OneEndpointIsThePlainLine)
{
    // Without --bus-endpoints the link keeps its name and a reply reaches its master.
    TBus bus("--model KAPPA-NW");
    EXPECT_EQ(bus.runner->Pty()->EndpointCount(), 1);
    EXPECT_FALSE(QFileInfo::exists(bus.Endpoint(1)));
    TListener master;
    ASSERT_TRUE(master.Open(bus.dir.filePath("bus")));
    master.port.write(AppendCrc(BuildReadRequest(1, 3, 177, 1)));
    ASSERT_TRUE(master.WaitFor(7));
    EXPECT_EQ(master.heard, AppendCrc(Hex("01 03 02 00 01")));
}
