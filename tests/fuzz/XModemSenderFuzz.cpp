// libFuzzer target over the XModem sender's handling of what the receiver sends:
// answer bytes in arbitrary chunks, with the sender's clock and ticks driven by the
// input. Built and run by scripts/fuzz.
//
// Input layout: two bytes of image size (little-endian, modulo 300 blocks and a
// bit, so block numbers wrap past 255), then a sequence of [control byte][...]:
//   control & 3 == 0: the clock moves on (control >> 2) x 10 ms, then a tick;
//   control & 3 == 1: a chunk follows: [length 0..31][bytes]; each byte b becomes
//                     ACK, NAK, CAN, "C" or itself (b % 5), so chunks mix answers
//                     with other bytes;
//   control & 3 == 2: one ACK as its own chunk (answers that take the upload on);
//   control & 3 == 3: the clock jumps (control >> 2) x 1 s, then a tick.
//
// A receiver answers the copies it gets in the order they went out, so the tally
// here pairs each ACK or NAK with the oldest copy not answered yet (a copy of a block
// already credited counts as lost once the line was silent as long as the sender
// waits before it sends again). Invariants:
//   every write is the block due (the one after the blocks credited, byte for byte
//   as built here from the image) or, once every block is credited, the end;
//   a block is credited, and the end taken as success, only by an ACK paired with a
//   copy of that block (or of the end): never by the answer to another block's copy;
//   the sender never waits for more answers than copies are unanswered;
//   nothing is written once the upload ended.
#include "firmware/XModemSender.h"

#include <QList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// CRC-16/XMODEM written out again, so that the check does not lean on the code under test.
quint16 Crc(const QByteArray& data)
{
    quint32 crc = 0;
    for (char c : data) {
        crc ^= quint32(quint8(c)) << 8;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
    }
    return quint16(crc);
}

QByteArray ExpectedBlock(const QByteArray& image, int k)
{
    QByteArray data = image.mid(qsizetype(k - 1) * 128, 128);
    data.append(128 - data.size(), '\x1A');
    QByteArray b;
    b.append('\x01');
    b.append(char(k & 0xFF));
    b.append(char(0xFF - (k & 0xFF)));
    b.append(data);
    const quint16 crc = Crc(data);
    b.append(char(crc >> 8));
    b.append(char(crc & 0xFF));
    return b;
}

bool IsControl(char c)
{
    const quint8 b = quint8(c);
    return b == 0x06 || b == 0x15 || b == 0x18 || b == 'C';
}

struct TTally {
    QByteArray image;
    int blocks = 0;
    std::deque<int> unanswered; // copies written, oldest first: block index, 0 for the end
    qint64 lastAnswerMs = 0;
    int written = 0;
};

// After the sender's own patience, copies of blocks already credited are lost.
void ForgetLostCopies(const TXModemSender& s, TTally& t, qint64 nowMs)
{
    if (nowMs - t.lastAnswerMs < TXModemSender::ResendSilentMs)
        return;
    while (!t.unanswered.empty() && t.unanswered.front() != 0 && t.unanswered.front() <= s.BlocksDone())
        t.unanswered.pop_front();
}

void Wrote(const TXModemSender& s, TTally& t, const QByteArray& w, qint64 nowMs)
{
    if (w.isEmpty())
        return;
    Check(!s.Finished(), "nothing is written once the upload ended");
    ++t.written;
    const int due = s.BlocksDone() + 1;
    if (s.BlocksDone() == t.blocks) {
        Check(w == QByteArray(1, '\x04'), "the end goes out only after every block was credited, and then only it");
        t.unanswered.push_back(0);
    } else {
        Check(due <= t.blocks, "a block is due");
        Check(w == ExpectedBlock(t.image, due), "the block written is the block due, byte for byte");
        t.unanswered.push_back(due);
    }
    if (t.unanswered.size() == 1)
        t.lastAnswerMs = nowMs; // the silence counts from here, as the sender's does
}

void CheckState(const TXModemSender& s, const TTally& t)
{
    Check(s.BlocksDone() >= 0 && s.BlocksDone() <= t.blocks, "blocks done within the image");
    Check(s.Progress() >= 0 && s.Progress() <= 100, "progress is a percentage");
    Check(s.CopiesOut() >= 0 && s.StaleAnswers() >= 0, "answer counts are not negative");
    // (Once the upload ended inside a chunk, say on CAN CAN, the tally here went on
    // pairing the rest of the chunk.)
    Check(s.Finished() || s.CopiesOut() + s.StaleAnswers() <= int(t.unanswered.size()),
          "no more answers awaited than copies are unanswered");
    Check(s.Resends() <= t.written, "resends are writes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    TTally t;
    const int imageSize = (data[0] | data[1] << 8) % (300 * 128 + 77);
    t.image.resize(imageSize);
    for (int i = 0; i < imageSize; ++i)
        t.image[i] = char(i * 31 + 7 + (i >> 8));
    t.blocks = int((imageSize + 127) / 128);
    TXModemSender s;
    s.Load(t.image);
    Check(s.BlockCount() == t.blocks, "block count");

    qint64 now = 0;
    size_t pos = 2;
    while (pos < size) {
        const uint8_t control = data[pos++];
        QByteArray chunk;
        switch (control & 3) {
        case 0:
        case 3: {
            now += (control >> 2) * ((control & 3) == 0 ? 10 : 1000);
            ForgetLostCopies(s, t, now);
            Wrote(s, t, s.Tick(now).write, now);
            CheckState(s, t);
            continue;
        }
        case 1: {
            const size_t wanted = pos < size ? data[pos++] & 31 : 0;
            const size_t n = std::min<size_t>(wanted, size - pos);
            static const char mapped[] = {0x06, 0x15, 0x18, 'C'};
            for (size_t i = 0; i < n; ++i) {
                const uint8_t b = data[pos + i];
                chunk.append(b % 5 < 4 ? mapped[b % 5] : char(b));
            }
            pos += n;
            break;
        }
        default: chunk = QByteArray(1, '\x06'); break;
        }
        ForgetLostCopies(s, t, now);
        const bool finishedBefore = s.Finished();
        const int doneBefore = s.BlocksDone();
        bool allControl = !chunk.isEmpty();
        for (char c : chunk)
            allControl = allControl && IsControl(c);
        QList<int> acked; // the copies this chunk's ACKs answer
        if (allControl && !finishedBefore) {
            for (char c : chunk) {
                const quint8 b = quint8(c);
                if ((b == 0x06 || b == 0x15) && !t.unanswered.empty()) {
                    if (b == 0x06)
                        acked.append(t.unanswered.front());
                    t.unanswered.pop_front();
                    t.lastAnswerMs = now;
                }
            }
        }
        const TXModemSender::TStep step = s.Receive(chunk, now);
        if (!allControl || finishedBefore) {
            Check(step.write.isEmpty() && s.BlocksDone() == doneBefore, "a chunk that is not ours changes nothing");
        }
        Check(s.BlocksDone() - doneBefore <= 1, "one chunk credits one block at most");
        Check(step.credited == (s.BlocksDone() != doneBefore), "a credit is reported");
        if (s.BlocksDone() != doneBefore) {
            Check(acked.contains(s.BlocksDone()), "a block is credited only by an ACK of a copy of it");
        }
        if (s.End() == TXModemSender::xeSucceeded && !finishedBefore) {
            Check(acked.contains(0), "success only by an ACK of the end");
        }
        Wrote(s, t, step.write, now);
        CheckState(s, t);
    }
    return 0;
}
