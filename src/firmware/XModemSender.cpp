#include "XModemSender.h"

namespace {

// A chunk the sender looks at byte by byte: only the receiver's control bytes.
bool IsControlChunk(const QByteArray& chunk)
{
    for (char c : chunk) {
        const quint8 b = quint8(c);
        if (b != XModem::ACK && b != XModem::NAK && b != XModem::CAN && b != XModem::CrcRequest)
            return false;
    }
    return !chunk.isEmpty();
}

} // namespace

void TXModemSender::Load(const QByteArray& image)
{
    *this = TXModemSender();
    FQueue = BuildXModemQueue(image);
    FBlockCount = int(XModemBlockCount(image.size()));
}

TXModemSender::TStep TXModemSender::Receive(const QByteArray& chunk, qint64 nowMs)
{
    TStep step;
    // Chunks of other bytes (a "C" with a line end, the loader's texts) are not ours.
    if (Finished() || FQueue.empty() || !IsControlChunk(chunk))
        return step;
    FSendNow = false;
    for (char c : chunk) {
        if (Finished())
            break;
        const quint8 b = quint8(c);
        FCanInRow = b == XModem::CAN ? FCanInRow + 1 : 0;
        switch (b) {
        case XModem::ACK: Answer(true, nowMs, step); break;
        case XModem::NAK: Answer(false, nowMs, step); break;
        case XModem::CAN:
            if (FCanInRow >= 2)
                FEnd = xeCancelled;
            break;
        case XModem::CrcRequest: step.crcRequest = true; break;
        default: break;
        }
    }
    // The next block goes out at once after an ACK, not at the next tick; a refused
    // one waits for the tick.
    if (FSendNow && !Finished())
        SendHead(nowMs, step);
    return step;
}

void TXModemSender::Answer(bool ack, qint64 nowMs, TStep& step)
{
    if (FStaleAnswers > 0) {
        // The answer to a copy of a block already taken, whatever it says.
        --FStaleAnswers;
        FLastAnswerMs = nowMs;
        FSendNow = FStaleAnswers == 0;
        return;
    }
    if (FQueue.empty() || FCopiesOut == 0)
        return; // nothing of ours waits for an answer
    TXModemData& head = FQueue.front();
    --FCopiesOut;
    FLastAnswerMs = nowMs;
    if (!ack) {
        if (++FRefusals >= MaxRefusals) {
            FEnd = xeRefused;
            return;
        }
        // With another copy on its way, its answer decides.
        if (FCopiesOut == 0)
            head.Status = xmsRepeat;
        return;
    }
    FRefusals = 0;
    FStaleAnswers = FCopiesOut;
    FCopiesOut = 0;
    head.Status = xmsSuccess;
    const bool end = head.IsEnd();
    if (!end) {
        FBlocksDone = head.listcount;
        FProgress = int(qint64(head.listcount) * 100 / qMax(1, head.sumcount));
        step.credited = true;
    }
    FQueue.pop_front();
    if (end) {
        FEnd = xeSucceeded;
        return;
    }
    FSendNow = FStaleAnswers == 0;
}

TXModemSender::TStep TXModemSender::Tick(qint64 nowMs)
{
    TStep step;
    if (Finished() || FQueue.empty())
        return step;
    if (FStaleAnswers > 0) {
        if (nowMs - FLastAnswerMs < ResendSilentMs)
            return step;
        FStaleAnswers = 0; // the copy or its answer was lost on the way
    }
    TXModemData& head = FQueue.front();
    if (head.Status == xmsWaitResult) {
        if (nowMs - FLastAnswerMs >= GiveUpSilentMs) {
            FEnd = xeSilent;
            return step;
        }
        if (nowMs - FLastSendMs >= ResendSilentMs)
            head.Status = xmsRepeat; // no answer, not even the receiver's own NAK: one was lost
    }
    SendHead(nowMs, step);
    return step;
}

void TXModemSender::SendHead(qint64 nowMs, TStep& step)
{
    if (FQueue.empty() || FStaleAnswers > 0)
        return;
    TXModemData& head = FQueue.front();
    if (head.Status != xmsUnExecuted && head.Status != xmsRepeat)
        return;
    if (head.Status == xmsRepeat)
        ++FResends;
    else
        FLastAnswerMs = nowMs; // the silence of a block counts from its first sending
    head.Status = xmsWaitResult;
    ++FCopiesOut;
    FLastSendMs = nowMs;
    step.write = head.SendChar;
}
