// The XModem sender on a virtual clock: scripted answers at exact times, then a
// receiver of our own making (slow writes, lost answers, refusals, its own
// time-out) that checks every block against the one it expects.
#include "firmware/XModemSender.h"

#include <QList>
#include <gtest/gtest.h>
#include <random>

namespace {

constexpr char A = 0x06, N = 0x15;

// What a write carried: -1 nothing, 0 the end, else the block's index (images here
// stay below 256 blocks, so the number is the index).
int Sent(const QByteArray& write)
{
    if (write.isEmpty())
        return -1;
    if (write.size() == 1 && quint8(write[0]) == XModem::EOT)
        return 0;
    return write.size() == XModem::BlockSize ? quint8(write[1]) : -2;
}

struct TEvent {
    qint64 atMs;
    const char* answer; // nullptr: a tick of the send timer
    int sent;           // what goes out in reply
    int done;           // blocks credited afterwards
};

struct TScript {
    const char* name;
    int blocks;
    QList<TEvent> events;
    TXModemSender::TEnd end;
    int resends;
};

} // namespace

TEST(XModemSender, ScriptedAnswersAtExactTimes)
{
    using S = TXModemSender;
    const TScript scripts[] = {
        {"a slow receiver gets no copies it did not ask for",
         2,
         {{0, nullptr, 1, 0},
          {1500, nullptr, -1, 0},
          {9999, nullptr, -1, 0},
          {9999, "\x06", 2, 1},
          {12000, "\x06", 0, 2},
          {12001, "\x06", -1, 2}},
         S::xeSucceeded,
         0},
        {"after a silence the block goes again; both answers credit it once",
         2,
         {{0, nullptr, 1, 0},
          {10000, nullptr, 1, 0},
          {10500, "\x06", -1, 1},
          {10510, nullptr, -1, 1},
          {10520, "\x06", 2, 1},
          {10600, "\x06", 0, 2},
          {10700, "\x06", -1, 2}},
         S::xeSucceeded,
         1},
        {"the copy's answer never comes: the next block after another silence",
         2,
         {{0, nullptr, 1, 0},
          {10000, nullptr, 1, 0},
          {10100, "\x06", -1, 1},
          {20099, nullptr, -1, 1},
          {20100, nullptr, 2, 1},
          {20200, "\x06", 0, 2}},
         S::xeRunning,
         1},
        {"a refusal of the copy releases the next block",
         3,
         {{0, nullptr, 1, 0}, {10000, nullptr, 1, 0}, {10100, "\x06", -1, 1}, {10200, "\x15", 2, 1}},
         S::xeRunning,
         1},
        {"a NAK while a copy is out waits for the copy's answer",
         2,
         {{0, nullptr, 1, 0},
          {10000, nullptr, 1, 0},
          {10100, "\x15", -1, 0},
          {10110, nullptr, -1, 0},
          {10200, "\x06", 2, 1}},
         S::xeRunning,
         1},
        {"one chunk of two ACKs credits the one block sent",
         3,
         {{0, nullptr, 1, 0}, {5, "\x06\x06", 2, 1}, {9, "\x06", 3, 2}},
         S::xeRunning,
         0},
        {"a refused block goes again at the next tick, not at once",
         2,
         {{0, nullptr, 1, 0}, {5, "\x15", -1, 0}, {15, nullptr, 1, 0}, {20, "\x06", 2, 1}},
         S::xeRunning,
         1},
        {"answers before anything was sent are stray",
         2,
         {{0, "\x06", -1, 0}, {1, "\x15\x06", -1, 0}, {2, nullptr, 1, 0}, {3, "\x06", 2, 1}},
         S::xeRunning,
         0},
        {"the end only after the last block's ACK, success only with its own",
         1,
         {{0, nullptr, 1, 0}, {10, nullptr, -1, 0}, {20, "\x06", 0, 1}, {30, nullptr, -1, 1}, {40, "\x06", -1, 1}},
         S::xeSucceeded,
         0},
        {"a request of data and a lone CAN are no answers",
         2,
         {{0, nullptr, 1, 0}, {5, "C", -1, 0}, {6, "\x18", -1, 0}, {7, "\x06", 2, 1}},
         S::xeRunning,
         0},
        {"silence: sent again twice, then given up",
         2,
         {{0, nullptr, 1, 0},
          {10000, nullptr, 1, 0},
          {20000, nullptr, 1, 0},
          {29999, nullptr, -1, 0},
          {30000, nullptr, -1, 0},
          {30001, "\x06", -1, 0}},
         S::xeSilent,
         2},
    };
    for (const TScript& s : scripts) {
        S sender;
        sender.Load(QByteArray(s.blocks * XModem::DataSize, 'q'));
        int step = 0;
        for (const TEvent& e : s.events) {
            const S::TStep r = e.answer ? sender.Receive(QByteArray(e.answer), e.atMs) : sender.Tick(e.atMs);
            EXPECT_EQ(Sent(r.write), e.sent) << s.name << ", step " << step;
            EXPECT_EQ(sender.BlocksDone(), e.done) << s.name << ", step " << step;
            ++step;
        }
        EXPECT_EQ(sender.End(), s.end) << s.name;
        EXPECT_EQ(sender.Resends(), s.resends) << s.name;
    }
}

TEST(XModemSender, RefusalsAndCancelEndTheUpload)
{
    struct Case {
        const char* name;
        QByteArray answers; // one chunk per byte, a tick after each
        TXModemSender::TEnd end;
        int headBlock;
    };
    const Case cases[] = {
        {"ten refusals", QByteArray(10, N), TXModemSender::xeRefused, 1},
        {"nine refusals, then taken", QByteArray(9, N) + A, TXModemSender::xeRunning, 2},
        {"CAN CAN", QByteArray(2, 0x18), TXModemSender::xeCancelled, 1},
        {"CAN, ACK, CAN", QByteArray("\x18\x06\x18"), TXModemSender::xeRunning, 2},
    };
    for (const Case& c : cases) {
        TXModemSender sender;
        sender.Load(QByteArray(300, 'r'));
        qint64 t = 0;
        sender.Tick(t);
        for (char b : c.answers) {
            sender.Receive(QByteArray(1, b), ++t);
            sender.Tick(++t);
        }
        EXPECT_EQ(sender.End(), c.end) << c.name;
        EXPECT_EQ(sender.HeadBlock(), c.headBlock) << c.name;
    }
}

namespace {

// An XModem-CRC receiver of the kind boot loaders are, on a virtual clock: it takes
// its time over writing a block (bytes that come meanwhile wait), refuses some
// blocks, loses some answers, ACKs a repeat of the block before and drops it, NAKs
// after 10 s without a byte, and cancels on a block out of sequence.
class TModelReceiver {
public:
    struct TConfig {
        int lineMs;     // a block's time on the line
        int maxWriteMs; // writes take 0..maxWriteMs
        double refuse;  // chance that a new block is refused
        double loseAnswer;
        quint32 seed;
    };
    explicit TModelReceiver(const TConfig& c) : FConfig(c), FRandom(c.seed) {}

    void FromSender(const QByteArray& bytes, qint64 nowMs)
    {
        if (!bytes.isEmpty())
            FInbox.append({nowMs + FConfig.lineMs, bytes});
    }

    // Answers due by `nowMs`, as one chunk.
    QByteArray Run(qint64 nowMs)
    {
        while (!FInbox.isEmpty() && FInbox.first().atMs <= nowMs && FBusyUntil <= nowMs) {
            const QByteArray unit = FInbox.takeFirst().bytes;
            FLastInput = nowMs;
            Take(unit, qMax(nowMs, FBusyUntil));
        }
        if (!FDone && !FCancelled && FInbox.isEmpty() && nowMs - qMax(FLastInput, FBusyUntil) >= 10000) {
            FLastInput = nowMs; // its own time-out: ask again
            Answer(N, nowMs);
        }
        QByteArray due;
        while (!FOutbox.isEmpty() && FOutbox.first().atMs <= nowMs)
            due += FOutbox.takeFirst().bytes;
        return due;
    }

    QByteArray Kept() const { return FKept; }
    bool Done() const { return FDone; }
    bool Cancelled() const { return FCancelled; }

private:
    struct TTimed {
        qint64 atMs;
        QByteArray bytes;
    };
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(FRandom) < p; }
    void Answer(char b, qint64 atMs)
    {
        if (!Chance(FConfig.loseAnswer))
            FOutbox.append({atMs, QByteArray(1, b)});
    }
    void Take(const QByteArray& unit, qint64 nowMs)
    {
        if (FDone || FCancelled)
            return;
        if (unit.size() == 1 && quint8(unit[0]) == XModem::EOT) {
            FDone = true;
            Answer(A, nowMs);
            return;
        }
        const quint8 number = quint8(unit[1]);
        if (number == quint8(FExpected - 1) && FExpected > 1) {
            Answer(A, nowMs); // a repeat: its ACK was lost or late
            return;
        }
        if (number != quint8(FExpected)) {
            FCancelled = true;
            return;
        }
        if (Chance(FConfig.refuse)) {
            Answer(N, nowMs);
            return;
        }
        FKept += unit.mid(3, XModem::DataSize);
        ++FExpected;
        FBusyUntil = nowMs + std::uniform_int_distribution<int>(0, FConfig.maxWriteMs)(FRandom);
        Answer(A, FBusyUntil);
    }

    TConfig FConfig;
    std::mt19937 FRandom;
    QList<TTimed> FInbox, FOutbox;
    QByteArray FKept;
    int FExpected = 1;
    qint64 FBusyUntil = 0;
    qint64 FLastInput = 0;
    bool FDone = false;
    bool FCancelled = false;
};

} // namespace

TEST(XModemSender, SlowAndLossyReceiversKeepTheWholeImage)
{
    // Each case runs with several seeds. Where answers get lost, three in a row mean
    // 30 s without a word from the receiver, and giving up is then right; never a
    // block out of sequence, never a success with less than the whole image.
    struct Case {
        const char* name;
        TModelReceiver::TConfig receiver;
        int minSucceeded; // of Rounds
    };
    constexpr int Rounds = 6;
    const Case cases[] = {
        {"fast", {5, 0, 0, 0, 1}, Rounds},
        {"1200 baud: a block is 1.1 s on the line", {1108, 50, 0, 0, 2}, Rounds},
        {"writes of up to 3 s, refusals", {5, 3000, 0.1, 0, 3}, Rounds},
        {"erases beyond the sender's patience, refusals", {5, 14000, 0.05, 0, 4}, Rounds},
        {"lost answers", {20, 500, 0.05, 0.03, 5}, Rounds - 2},
        {"slow, refusing and losing", {300, 12000, 0.1, 0.05, 6}, 1},
    };
    for (const Case& c : cases) {
        int succeeded = 0;
        for (quint32 round = 0; round < Rounds; ++round) {
            TModelReceiver::TConfig config = c.receiver;
            config.seed = c.receiver.seed * 100 + round;
            TModelReceiver rx(config);
            QByteArray image(40 * XModem::DataSize - 7, '\0');
            std::mt19937 bytes(config.seed);
            for (char& b : image)
                b = char(bytes());
            TXModemSender sender;
            sender.Load(image);
            // Ten hours of virtual time at most, in 10 ms ticks.
            for (qint64 t = 0; t < 36000000 && !sender.Finished(); t += 10) {
                const QByteArray answers = rx.Run(t);
                if (!answers.isEmpty())
                    rx.FromSender(sender.Receive(answers, t).write, t);
                rx.FromSender(sender.Tick(t).write, t);
            }
            const QString what = QStringLiteral("%1, seed %2").arg(c.name).arg(config.seed);
            EXPECT_FALSE(rx.Cancelled()) << qPrintable(what) << ": a block out of sequence";
            ASSERT_TRUE(sender.Finished()) << qPrintable(what);
            if (sender.End() == TXModemSender::xeSucceeded) {
                ++succeeded;
                EXPECT_TRUE(rx.Done()) << qPrintable(what);
                QByteArray padded = image;
                padded.append(XModem::DataSize - image.size() % XModem::DataSize, char(XModem::Fill));
                EXPECT_EQ(rx.Kept(), padded) << qPrintable(what);
            }
        }
        EXPECT_GE(succeeded, c.minSucceeded) << c.name;
    }
}
