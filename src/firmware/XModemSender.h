#pragma once
#include "XModemBlock.h"

#include <QByteArray>
#include <QtGlobal>

// The XModem-CRC sender's bookkeeping, without a port and without a clock of its
// own: the caller hands in the receiver's answer chunks and its timer ticks with the
// time they came (milliseconds on any steady clock), and writes what each call
// returns.
//
// An ACK or NAK carries no block number, so the sender counts the copies of the
// block it sent and credits no more answers than copies went out: when a block went
// out twice (a silence, then its copy) and the first answer takes it, the answer of
// the copy is still to come and is not credited to the next block; the next block
// waits for it (or for a silence). A block goes out again without a NAK only after
// ResendSilentMs, longer than an XModem receiver waits before it asks again itself,
// so a slow receiver (a flash erase, a low baud rate) is not sent copies it did not
// ask for. Bytes of one chunk all came before any reply to them, so a chunk of
// several ACKs credits one block at most per copy sent.
class TXModemSender {
public:
    static constexpr int MaxRefusals = 10;
    static constexpr qint64 ResendSilentMs = 10000;
    static constexpr qint64 GiveUpSilentMs = 30000;

    enum TEnd { xeRunning, xeSucceeded, xeRefused, xeSilent, xeCancelled };

    // What one call brings about.
    struct TStep {
        QByteArray write;        // to write now: a block, the end, or nothing
        bool credited = false;   // a data block was acknowledged
        bool crcRequest = false; // the chunk held the receiver's request of data ("C")
    };

    // A fresh transmit queue for `image`, from block 1 (an empty image: the end only).
    void Load(const QByteArray& image);
    // A chunk of the receiver's answers (chunks holding anything but ACK, NAK, CAN
    // and "C" are not for the sender and change nothing).
    TStep Receive(const QByteArray& chunk, qint64 nowMs);
    // The send timer: starts the first block, sends a refused one again, sends a
    // block again after a silence and gives up after a longer one.
    TStep Tick(qint64 nowMs);

    TEnd End() const { return FEnd; }
    bool Finished() const { return FEnd != xeRunning; }
    int BlockCount() const { return FBlockCount; }
    int BlocksDone() const { return FBlocksDone; }
    int Progress() const { return FProgress; }
    // Blocks sent again after a refusal or a silence.
    int Resends() const { return FResends; }
    // Refusals of the block on its way (or of the one that ended the upload).
    int Refusals() const { return FRefusals; }
    // The entry due next or waiting for its answer: its 1-based block index, 0 for
    // the end entry, -1 when the queue is empty.
    qint32 HeadBlock() const { return FQueue.empty() ? -1 : FQueue.front().listcount; }
    // Copies of the head sent and not answered yet.
    int CopiesOut() const { return FCopiesOut; }
    // Answers still due for copies of a block that is already acknowledged.
    int StaleAnswers() const { return FStaleAnswers; }

private:
    void Answer(bool ack, qint64 nowMs, TStep& step);
    void SendHead(qint64 nowMs, TStep& step);

    TXModemQueue FQueue;
    TEnd FEnd = xeRunning;
    int FBlockCount = 0;
    int FBlocksDone = 0;
    int FProgress = 0;
    int FResends = 0;
    int FRefusals = 0;
    int FCanInRow = 0;
    int FCopiesOut = 0;
    int FStaleAnswers = 0;
    bool FSendNow = false;
    qint64 FLastSendMs = 0;   // the head went out (again)
    qint64 FLastAnswerMs = 0; // the head went out first, or the last answer came
};
