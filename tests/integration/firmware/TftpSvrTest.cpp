#include <gtest/gtest.h>

#include "WaitUntil.h"
#include "firmware/TftpPacket.h"
#include "firmware/TftpSvr.h"
#include "firmware/TftpTransfer.h"

#include <QBuffer>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <memory>

// Our TFTP server on loopback, driven by a hand-made client that can misbehave.
namespace {

QByteArray Pattern(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + i / 251) & 0xFF);
    return b;
}

// A stream that says it holds `claimed` bytes and then delivers only `data`, or fails
// after it: a file cut short or a disk that fails while it is read.
class TBrokenStream : public QIODevice {
public:
    TBrokenStream(const QByteArray& data, qint64 claimed, bool fails) : FData(data), FClaimed(claimed), FFails(fails)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return FClaimed; }

protected:
    qint64 readData(char* to, qint64 max) override
    {
        const qint64 n = qMin(max, qint64(FData.size()) - FAt);
        if (n <= 0)
            return FFails ? -1 : 0;
        memcpy(to, FData.constData() + FAt, size_t(n));
        FAt += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray FData;
    qint64 FClaimed;
    bool FFails;
    qint64 FAt = 0;
};

class TftpSvrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Svr.Limits.DefaultTimeoutMs = 100;
        Svr.OnReadFile = [this](const TTftpSvr::TPeer& peer, const QString& name, int, bool& grant,
                                std::unique_ptr<QIODevice>& stream, const void*& owner) {
            Requests.append(name);
            if (!Grant || peer.Ip != "127.0.0.1")
                return;
            owner = this;
            grant = true;
            if (NextStream) {
                stream = std::move(NextStream);
                return;
            }
            auto buffer = std::make_unique<QBuffer>();
            buffer->setData(QByteArray("TAG!") + Image);
            buffer->open(QIODevice::ReadOnly);
            buffer->seek(4); // as the upgrade does: the tag is not sent
            stream = std::move(buffer);
            grant = true;
            owner = this;
        };
        Svr.OnTransferComplete = [this](bool success, const TTftpSvr::TPeer&) {
            ++Completions;
            LastSuccess = success;
        };
        // A port of our own on loopback: bind once to learn a free one.
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        Port = probe.localPort();
        probe.close();
        Svr.SetBindings({QHostAddress::LocalHost}, Port);
        QString error;
        ASSERT_TRUE(Svr.Activate(&error)) << error.toStdString();
        ASSERT_TRUE(Client.bind(QHostAddress::LocalHost, 0));
    }

    void Send(const QByteArray& d, quint16 port = 0)
    {
        Client.writeDatagram(d, QHostAddress::LocalHost, port ? port : Port);
    }

    // The next datagram to the client, within `ms`; sets the server's TID.
    std::optional<QByteArray> Next(int ms = 3000)
    {
        if (!WaitUntil([this] { return Client.hasPendingDatagrams(); }, ms))
            return std::nullopt;
        const QNetworkDatagram dg = Client.receiveDatagram();
        if (dg.senderPort() != Port)
            Tid = quint16(dg.senderPort());
        return dg.data();
    }

    // Reads the whole image acknowledging every `window` blocks; the bytes received.
    QByteArray ReadAll(int blk, int window)
    {
        QByteArray got;
        quint16 expect = 1;
        int inWindow = 0;
        for (;;) {
            const auto d = Next();
            if (!d || TftpOpcode(*d) != tfData)
                return got + "<broken>";
            const quint16 block = quint16(quint8((*d)[2]) << 8 | quint8((*d)[3]));
            if (block != expect)
                return got + "<order>";
            got += d->mid(4);
            ++expect;
            const bool last = d->size() - 4 < blk;
            if (last || ++inWindow == window) {
                Send(TftpAck(block), Tid);
                inWindow = 0;
            }
            if (last)
                return got;
        }
    }

    TTftpSvr Svr;
    QUdpSocket Client;
    quint16 Port = 0;
    quint16 Tid = 0;
    QByteArray Image = Pattern(1500);
    bool Grant = true;
    std::unique_ptr<QIODevice> NextStream; // served once instead of the image
    QStringList Requests;
    int Completions = 0;
    bool LastSuccess = false;
};

} // namespace

TEST_F(TftpSvrTest, PlainReadsEndWithAShortBlock)
{
    for (int size : {1500, 1024, 0, 1}) {
        Image = Pattern(size);
        Completions = 0;
        Send(TftpRequest(tfRrq, "any-name.bin", "octet", {}));
        EXPECT_EQ(ReadAll(512, 1), Image) << size;
        ASSERT_TRUE(WaitUntil([this] { return Completions == 1; })) << size;
        EXPECT_TRUE(LastSuccess) << size;
        // The peer's request names no file of ours: it is only passed on.
        EXPECT_EQ(Requests.last(), "any-name.bin");
    }
}

TEST_F(TftpSvrTest, OptionsAreAnsweredAndTheWindowIsSentAtOnce)
{
    Image = Pattern(100000);
    Send(TftpRequest(tfRrq, "f", "octet", {{"blksize", "1468"}, {"tsize", "0"}, {"windowsize", "8"}}));
    const auto oack = Next();
    ASSERT_TRUE(oack);
    EXPECT_EQ(ParseTftpOack(*oack), (TTftpOptionList{{"blksize", "1468"}, {"tsize", "100000"}, {"windowsize", "8"}}));
    Send(TftpAck(0), Tid);
    EXPECT_EQ(ReadAll(1468, 8), Image);
    ASSERT_TRUE(WaitUntil([this] { return Completions == 1; }));
    EXPECT_TRUE(LastSuccess);
}

TEST_F(TftpSvrTest, BlockNumbersWrapPastBlock65535)
{
    Image = Pattern(8 * 65536 + 3);
    Svr.Limits.DefaultTimeoutMs = 1000;
    Send(TftpRequest(tfRrq, "f", "octet", {{"blksize", "8"}, {"windowsize", "64"}}));
    ASSERT_TRUE(Next());
    Send(TftpAck(0), Tid);
    QByteArray got;
    quint16 expect = 1;
    int inWindow = 0;
    for (bool last = false; !last;) {
        const auto d = Next();
        ASSERT_TRUE(d && TftpOpcode(*d) == tfData);
        const quint16 block = quint16(quint8((*d)[2]) << 8 | quint8((*d)[3]));
        if (quint16(expect - block) >= 1 && quint16(expect - block) <= 64)
            continue; // a window resent while this loop was slow
        ASSERT_EQ(block, expect);
        got += d->mid(4);
        ++expect; // 65535 + 1 wraps to 0
        last = d->size() - 4 < 8;
        if (last || ++inWindow == 64) {
            Send(TftpAck(block), Tid);
            inWindow = 0;
        }
    }
    EXPECT_EQ(got, Image);
    ASSERT_TRUE(WaitUntil([this] { return Completions == 1; }));
    EXPECT_TRUE(LastSuccess);
}

TEST_F(TftpSvrTest, UnacknowledgedWindowIsResentThenTheTransferGivesUp)
{
    Send(TftpRequest(tfRrq, "f", "octet", {}));
    const auto first = Next();
    ASSERT_TRUE(first);
    // No acknowledgement: the same block again, four more times, then an error and the end.
    int resent = 0;
    for (;;) {
        const auto d = Next(5000);
        ASSERT_TRUE(d);
        if (TftpOpcode(*d) == tfError)
            break;
        EXPECT_EQ(*d, *first);
        ++resent;
    }
    EXPECT_EQ(resent, 4);
    ASSERT_TRUE(WaitUntil([this] { return Completions == 1; }));
    EXPECT_FALSE(LastSuccess);
}

// The time-out runs from the last packet sent: a transfer that moved on after a resend
// waits again, resends the next block as often as the first and then gives up.
TEST_F(TftpSvrTest, AnAcknowledgementAfterAResendStartsTheTriesAgain)
{
    Image = Pattern(1500);
    Send(TftpRequest(tfRrq, "f", "octet", {}));
    const auto first = Next();
    ASSERT_TRUE(first);
    const auto again = Next(5000); // the resend, after a doubled wait is armed
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *first);
    Send(TftpAck(1), Tid);
    std::optional<QByteArray> second;
    do // a resend of block 1 may have crossed the acknowledgement
        second = Next();
    while (second && *second == *first);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, TftpData(2, Image.mid(512, 512)));
    int resent = 0;
    for (;;) {
        const auto d = Next(5000);
        ASSERT_TRUE(d);
        if (TftpOpcode(*d) == tfError)
            break;
        EXPECT_EQ(*d, *second);
        ++resent;
    }
    EXPECT_EQ(resent, 4);
    ASSERT_TRUE(WaitUntil([this] { return Completions == 1; }));
    EXPECT_FALSE(LastSuccess);
}

// Datagrams that wait together are all taken, one after the other: a stranger's, a
// duplicate acknowledgement and the one that moves the transfer on.
TEST_F(TftpSvrTest, DatagramsThatArriveTogetherAreAllHandled)
{
    Image = Pattern(1500);
    Send(TftpRequest(tfRrq, "f", "octet", {}));
    const auto first = Next();
    ASSERT_TRUE(first);
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress::LocalHost, 0));
    // All three are queued before the server's loop runs again (it runs on this thread).
    stranger.writeDatagram(TftpAck(1), QHostAddress::LocalHost, Tid);
    Send(TftpAck(0), Tid); // stale: moves nothing
    Send(TftpAck(1), Tid);
    std::optional<QByteArray> d;
    do // a resend of block 1 may come first on a slow run
        d = Next();
    while (d && *d == *first);
    ASSERT_TRUE(d);
    EXPECT_EQ(*d, TftpData(2, Image.mid(512, 512)));
    ASSERT_TRUE(WaitUntil([&] { return stranger.hasPendingDatagrams(); }));
    EXPECT_EQ(ParseTftpError(stranger.receiveDatagram().data())->Code, teUnknownTid);
    Send(TftpAck(2), Tid);
    Send(TftpAck(2), Tid); // a duplicate of the last but one changes nothing
    do
        d = Next();
    while (d && TftpOpcode(*d) == tfData && *d == TftpData(2, Image.mid(512, 512)));
    ASSERT_TRUE(d);
    EXPECT_EQ(*d, TftpData(3, Image.mid(1024)));
    Send(TftpAck(3), Tid);
    ASSERT_TRUE(WaitUntil([this] { return Completions == 1; }));
    EXPECT_TRUE(LastSuccess);
}

// Progress comes with every acknowledged window: blocks and bytes the client has, the
// last report all of it, also when the image fills its last block and an empty one ends it.
TEST_F(TftpSvrTest, ProgressCountsWhatTheClientAcknowledged)
{
    struct Case {
        int size;
        int window;
        QList<QPair<qint64, qint64>> reports; // blocks, bytes acknowledged
    };
    const Case cases[] = {
        {1500, 1, {{1, 512}, {2, 1024}, {3, 1500}}},
        {1024, 1, {{1, 512}, {2, 1024}, {3, 1024}}},
        {0, 1, {{1, 0}}},
        {2600, 2, {{2, 1024}, {4, 2048}, {6, 2600}}},
    };
    for (const Case& c : cases) {
        QList<QPair<qint64, qint64>> reports;
        qint64 size = -1;
        Svr.OnProgress = [&](const TTftpTransfer& t) {
            reports.append({t.BlocksAcked(), t.BytesAcked()});
            size = t.Size();
        };
        Image = Pattern(c.size);
        Completions = 0;
        if (c.window == 1) {
            Send(TftpRequest(tfRrq, "f", "octet", {}));
        } else {
            Send(TftpRequest(tfRrq, "f", "octet", {{"windowsize", QString::number(c.window)}}));
            ASSERT_TRUE(Next()) << c.size; // the OACK
            Send(TftpAck(0), Tid);
        }
        EXPECT_EQ(ReadAll(512, c.window), Image) << c.size;
        ASSERT_TRUE(WaitUntil([this] { return Completions == 1; })) << c.size;
        EXPECT_EQ(reports, c.reports) << c.size;
        EXPECT_EQ(size, c.size);
    }
}

TEST_F(TftpSvrTest, APartialAcknowledgementResendsTheRestOfTheWindow)
{
    Image = Pattern(512 * 6);
    Send(TftpRequest(tfRrq, "f", "octet", {{"windowsize", "4"}}));
    ASSERT_TRUE(Next());
    Send(TftpAck(0), Tid);
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(Next());
    // Blocks 3 and 4 "lost": acknowledging 2 brings 3, 4, 5, 6.
    Send(TftpAck(2), Tid);
    QList<int> blocks;
    for (int i = 0; i < 4; ++i) {
        const auto d = Next();
        ASSERT_TRUE(d);
        blocks.append(quint8((*d)[3]));
    }
    EXPECT_EQ(blocks, (QList<int>{3, 4, 5, 6}));
    Send(TftpAck(6), Tid);
    ASSERT_TRUE(Next()); // the empty last block
    Send(TftpAck(7), Tid);
    ASSERT_TRUE(WaitUntil([this] { return Completions == 1; }));
    EXPECT_TRUE(LastSuccess);
}

TEST_F(TftpSvrTest, EverythingButAGrantedOctetReadIsRefused)
{
    struct Case {
        const char* what;
        QByteArray request;
        quint16 code;
    };
    const Case cases[] = {
        {"a write request", TftpRequest(tfWrq, "f", "octet", {}), teAccessViolation},
        {"a data packet", TftpData(1, "x"), teAccessViolation},
        {"an acknowledgement", TftpAck(1), teAccessViolation},
        {"an unknown opcode", QByteArray::fromHex("0009"), teAccessViolation},
        {"a single byte", QByteArray(1, '\1'), teAccessViolation},
        {"a broken request", QByteArray::fromHex("000166"), teAccessViolation},
        {"netascii", TftpRequest(tfRrq, "f", "netascii", {}), teIllegalOperation},
    };
    for (const Case& c : cases) {
        Send(c.request);
        const auto d = Next();
        ASSERT_TRUE(d) << c.what;
        const auto e = ParseTftpError(*d);
        ASSERT_TRUE(e) << c.what;
        EXPECT_EQ(e->Code, c.code) << c.what;
    }
    Grant = false;
    Send(TftpRequest(tfRrq, "f", "octet", {}));
    const auto d = Next();
    ASSERT_TRUE(d);
    EXPECT_EQ(ParseTftpError(*d)->Code, teAccessViolation);
    EXPECT_EQ(Svr.TransferCount(), 0);
    EXPECT_EQ(Completions, 0);
}

TEST_F(TftpSvrTest, AbortSendsAnErrorAndAStrangerIsToldItsTidIsUnknown)
{
    Image = Pattern(5000);
    Send(TftpRequest(tfRrq, "f", "octet", {}));
    ASSERT_TRUE(Next());
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress::LocalHost, 0));
    stranger.writeDatagram(TftpAck(1), QHostAddress::LocalHost, Tid);
    ASSERT_TRUE(WaitUntil([&] { return stranger.hasPendingDatagrams(); }));
    EXPECT_EQ(ParseTftpError(stranger.receiveDatagram().data())->Code, teUnknownTid);
    EXPECT_EQ(Svr.TransferCount(), 1);

    Svr.AbortTransfers(this, "closed");
    std::optional<QByteArray> d;
    do
        d = Next();
    while (d && TftpOpcode(*d) == tfData);
    ASSERT_TRUE(d);
    EXPECT_EQ(ParseTftpError(*d)->Message, "closed");
    EXPECT_EQ(Completions, 1);
    EXPECT_FALSE(LastSuccess);
    EXPECT_EQ(Svr.TransferCount(), 0);
}

// What the transfer sends is read before the first block: a stream that ends early or
// fails gives the client an error packet, never a short block it would take for the end.
TEST_F(TftpSvrTest, AStreamThatCannotBeReadWholeEndsWithAnErrorBeforeAnyData)
{
    struct Case {
        const char* what;
        int delivered; // bytes the stream gives of the 5000 it claims
        bool fails;    // it then reports an error instead of the end
    };
    const Case cases[] = {
        {"the file is cut short", 3000, false},
        {"the read fails part-way", 1200, true},
        {"the read fails at once", 0, true},
    };
    QStringList status;
    Svr.OnStatus = [&](const QString& text) { status.append(text); };
    for (const Case& c : cases) {
        Completions = 0;
        status.clear();
        NextStream = std::make_unique<TBrokenStream>(Pattern(c.delivered), 5000, c.fails);
        Send(TftpRequest(tfRrq, "f", "octet", {}));
        const auto d = Next();
        ASSERT_TRUE(d) << c.what;
        const auto e = ParseTftpError(*d);
        ASSERT_TRUE(e) << c.what << ": opcode " << TftpOpcode(*d);
        EXPECT_TRUE(e->Message.contains("cannot read the image")) << e->Message.toStdString();
        EXPECT_EQ(Completions, 1) << c.what;
        EXPECT_FALSE(LastSuccess) << c.what;
        EXPECT_EQ(Svr.TransferCount(), 0) << c.what;
        EXPECT_EQ(status.size(), 1) << c.what;
        EXPECT_FALSE(Client.hasPendingDatagrams()) << c.what;
    }
    // A stream read whole still works with options (tsize is what is sent).
    NextStream = std::make_unique<TBrokenStream>(Pattern(5000), 5000, true);
    Image = Pattern(5000);
    Completions = 0;
    Send(TftpRequest(tfRrq, "f", "octet", {{"tsize", "0"}}));
    const auto oack = Next();
    ASSERT_TRUE(oack);
    EXPECT_EQ(ParseTftpOack(*oack), (TTftpOptionList{{"tsize", "5000"}}));
    Send(TftpAck(0), Tid);
    EXPECT_EQ(ReadAll(512, 1), Image);
    ASSERT_TRUE(WaitUntil([this] { return Completions == 1; }));
    EXPECT_TRUE(LastSuccess);
}

// An error packet is never answered (RFC 1350), at the request port or at a transfer's:
// one spoofed error would otherwise keep two servers answering each other. Each is
// logged once: at the request port as every datagram there, at a transfer as a status.
TEST_F(TftpSvrTest, ErrorPacketsAreNeverAnsweredAndLoggedOnce)
{
    QStringList status;
    QList<QByteArray> reads;
    Svr.OnStatus = [&](const QString& text) { status.append(text); };
    Svr.OnUdpRead = [&](const QByteArray& data, int, const TTftpSvr::TPeer&) { reads.append(data); };
    Svr.Limits.DefaultTimeoutMs = 1000; // the transfer must outlive a slow run of this test
    Image = Pattern(5000);
    Send(TftpRequest(tfRrq, "f", "octet", {}));
    ASSERT_TRUE(Next()); // block 1: the transfer runs, Tid is its port
    reads.clear();
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress::LocalHost, 0));
    const QByteArray errors[] = {TftpError(teUndefined, "spoofed"), QByteArray::fromHex("0005"),
                                 TftpError(teUnknownTid, "unknown transfer id")};
    for (const QByteArray& error : errors) {
        const std::string what = error.toHex().toStdString();
        // At the request port: the datagram after it is answered, it is not. Answers
        // leave in the order the datagrams came, so the first one is the probe's.
        status.clear();
        reads.clear();
        stranger.writeDatagram(error, QHostAddress::LocalHost, Port);
        stranger.writeDatagram(TftpRequest(tfRrq, "f", "netascii", {}), QHostAddress::LocalHost, Port);
        ASSERT_TRUE(WaitUntil([&] { return stranger.hasPendingDatagrams(); })) << what;
        const auto answer = ParseTftpError(stranger.receiveDatagram().data());
        ASSERT_TRUE(answer) << what;
        EXPECT_EQ(answer->Code, teIllegalOperation) << what << ": the error packet was answered";
        EXPECT_EQ(reads.count(error), 1) << what;
        EXPECT_TRUE(status.isEmpty()) << what;

        // At the transfer's port, from another TID: one status line, no answer (on
        // loopback an answer would be queued before the line is written).
        status.clear();
        stranger.writeDatagram(error, QHostAddress::LocalHost, Tid);
        ASSERT_TRUE(WaitUntil([&] { return !status.isEmpty(); })) << what;
        EXPECT_EQ(status.size(), 1) << what;
        EXPECT_TRUE(status[0].contains("not answered")) << status[0].toStdString();
        EXPECT_FALSE(stranger.hasPendingDatagrams()) << what << ": the error packet was answered";
        // The transfer goes on and still tells a stranger's other packets it is unknown.
        stranger.writeDatagram(TftpAck(1), QHostAddress::LocalHost, Tid);
        ASSERT_TRUE(WaitUntil([&] { return stranger.hasPendingDatagrams(); })) << what;
        EXPECT_EQ(ParseTftpError(stranger.receiveDatagram().data())->Code, teUnknownTid) << what;
        EXPECT_EQ(Svr.TransferCount(), 1) << what;
    }

    // The client's own error, even one cut to its opcode, ends its transfer unanswered.
    status.clear();
    Send(QByteArray::fromHex("0005"), Tid);
    ASSERT_TRUE(WaitUntil([this] { return Completions == 1; }));
    EXPECT_FALSE(LastSuccess);
    EXPECT_EQ(status.size(), 1);
    while (Client.hasPendingDatagrams()) // resent blocks may wait there; no error among them
        EXPECT_NE(TftpOpcode(Client.receiveDatagram().data()), tfError);
    EXPECT_EQ(Svr.TransferCount(), 0);
}
