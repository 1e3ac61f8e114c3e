/*
 * Plays the module's end of a firmware update over a serial byte link. Receive moves a small state
 * machine from menu to confirmation to transfer; from then on bytes gather in FPending, TakeBlocks
 * cuts them into blocks and CheckBlock decides which ones join FImage. Replies go through Send,
 * which gives each a leaving time in FOutbox, and SendDue writes those that are due. Timers
 * re-enter the same methods, so FState, FPending and FBusyUntilUs must agree whenever a method
 * returns.
 */
#include "SimBootLoader.h"

#include "SimLineTiming.h"
#include "log/RichEditCtrl.h"

namespace {
constexpr quint8 SOH = 0x01, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18;
constexpr int DataSize = 128;
// SOH, the block number and its complement, the data, then two CRC bytes: 133 in all.
constexpr int BlockSize = 3 + DataSize + 2;
} // namespace

// Works highest bit first from a start value of 0. A single byte 0x01 enters as 0x0100, reaches
// 0x8000 after seven shifts, and the eighth pushes the bit out and leaves 0x1021.
quint16 SimXModemCrc(const QByteArray& data)
{
    quint16 crc = 0;
    for (char c : data) {
        crc ^= quint16(quint8(c)) << 8;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

// Works lowest bit first, hence the right shift and the mirrored polynomial. With the start at all
// ones and the final inversion, an empty image gives 0.
quint32 SimImageCrc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : data) {
        crc ^= quint8(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

QByteArray TSimBootLoader::MenuText()
{
    return QByteArrayLiteral("\r\n==== VekIO boot loader 1.2 ====\r\n"
                             "'F': update firmware\r\n"
                             "'R': run application\r\n"
                             ">");
}

QByteArray TSimBootLoader::ConfirmText()
{
    return QByteArrayLiteral("Sure to update, 'Y' or 'N'\r\n>");
}

// The link and the log are not owned and must outlive the loader; the log may be null. The seed
// fixes the random sequence that the faults are drawn from.
TSimBootLoader::TSimBootLoader(ISimByteLink& link, const TConfig& config, TRichEditCtrl* log, QObject* parent)
    : QObject(parent), FLink(link), FConfig(config), FLog(log), FRandom(config.seed ^ 0x5EEDB007u)
{
    FCrcTimer.setInterval(CrcRequestMs);
    connect(&FCrcTimer, &QTimer::timeout, this, &TSimBootLoader::SendCrcRequest);
    FBlockTimer.setSingleShot(true);
    connect(&FBlockTimer, &QTimer::timeout, this, [this] {
        Note(QStringLiteral("block stopped short after %1 bytes: refused").arg(FPending.size()));
        FPending.clear();
        Answer(NAK);
    });
    FLingerTimer.setSingleShot(true);
    FLingerTimer.setInterval(LingerMs);
    connect(&FLingerTimer, &QTimer::timeout, this, &TSimBootLoader::Exit);
    connect(&FSendTimer, &TSimWakeTimer::Timeout, this, &TSimBootLoader::SendDue);
    connect(&FBusyTimer, &TSimWakeTimer::Timeout, this, &TSimBootLoader::TakeBlocks);
}

void TSimBootLoader::Note(const QString& text)
{
    if (FLog)
        FLog->AddHint(QStringLiteral("boot loader: ") + text, FLink.LinkName());
}

bool TSimBootLoader::Chance(double p)
{
    // Drawn even when p is 0, so a disabled fault still uses up one number of the sequence. The
    // roll stays below 1, so p = 1 hits each time.
    const double roll = std::uniform_real_distribution<double>(0.0, 1.0)(FRandom);
    return p > 0 && roll < p;
}

void TSimBootLoader::Receive(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    if (FConfig.logTraffic && FLog)
        FLog->AddLine(QString::fromLatin1(bytes.toHex(' ')), ltRxOk, FLink.LinkName(), haUnknow);
    switch (FState) {
    case Menu:
        // The letter may stand anywhere in the chunk, and F wins when both F and R are in it.
        if (bytes.contains('F') || bytes.contains('f')) {
            FState = Confirm;
            Send(ConfirmText());
        } else if (bytes.contains('R') || bytes.contains('r')) {
            Exit();
        } else {
            Send(MenuText());
        }
        return;
    case Confirm:
        if (bytes.contains('Y') || bytes.contains('y')) {
            FState = WaitFirst;
            // Each transfer starts from nothing, and the list of blocks to refuse is filled again,
            // so a second update meets the same refusals.
            FImage.clear();
            FExpected = 1;
            FCrcRequests = 0;
            FPending.clear();
            FBusyUntilUs = 0;
            FRefuseLeft = FConfig.flash.refuseBlocks;
            // The first request goes out at once, because the timer fires only after a full
            // interval.
            SendCrcRequest();
            FCrcTimer.start();
        } else if (bytes.contains('N') || bytes.contains('n')) {
            FState = Menu;
            Send(MenuText());
        }
        return;
    case WaitFirst:
    case Receiving:
    case Finishing:
        // Only the first byte into an empty buffer sets the start time; CheckBlock later adds the
        // line time of a whole block to it.
        if (FPending.isEmpty())
            FPendingStartUs = TSimWakeTimer::NowUs();
        FPending.append(bytes);
        TakeBlocks();
        return;
    }
}

void TSimBootLoader::SendCrcRequest()
{
    if (FState != WaitFirst) {
        FCrcTimer.stop();
        return;
    }
    // Calls 1 to 60 send a request; the 61st, about 60 seconds after the confirmation, gives up.
    if (++FCrcRequests > MaxCrcRequests) {
        Note(QStringLiteral("no data came; back to the menu"));
        FCrcTimer.stop();
        FState = Menu;
        Send(MenuText());
        return;
    }
    Send(QByteArrayLiteral("C"));
}

void TSimBootLoader::TakeBlocks()
{
    // New bytes end the silence being timed; the timer starts again below if the block is still
    // short.
    FBlockTimer.stop();
    while (!FPending.isEmpty()) {
        // Tested on each turn, since the CheckBlock call of the turn before may just have begun a
        // flash write.
        if (TSimWakeTimer::NowUs() < FBusyUntilUs) {
            FBusyTimer.StartAt(FBusyUntilUs); // still writing: the bytes wait
            return;
        }
        const quint8 first = quint8(FPending[0]);
        if (first == EOT) {
            FPending.remove(0, 1);
            // A repeated EOT is only acknowledged: OnImage is not called a second time and the
            // linger timer keeps its first deadline.
            if (FState == Finishing) {
                Answer(ACK); // its first ACK was lost
                continue;
            }
            FCrcTimer.stop();
            Answer(ACK);
            FState = Finishing;
            // From the first block's first byte to the EOT: the figure to compare senders by.
            const qint64 ms = FImage.isEmpty() ? 0 : (TSimWakeTimer::NowUs() - FFirstBlockUs) / 1000;
            Note(QStringLiteral("image received: %1 bytes, CRC-32 %2, transfer %3 ms")
                     .arg(FImage.size())
                     .arg(SimImageCrc32(FImage), 8, 16, QLatin1Char('0'))
                     .arg(ms));
            // The image is made of whole blocks, so padding in the last one is part of it: 300
            // bytes of firmware arrive as 384.
            if (OnImage)
                OnImage(FImage);
            FLingerTimer.start();
            continue;
        }
        // Only two CANs in a row cancel. A lone one at the end of the buffer waits for the next
        // byte, and is dropped as noise if that is something else.
        if (first == CAN) {
            if (FPending.size() < 2)
                return;
            if (quint8(FPending[1]) == CAN) {
                Note(QStringLiteral("the sender cancelled"));
                FPending.clear();
                FCrcTimer.stop();
                FState = Menu;
                return;
            }
            FPending.remove(0, 1);
            continue;
        }
        if (first != SOH || FState == Finishing) {
            FPending.remove(0, 1); // noise between blocks
            continue;
        }
        if (FPending.size() < BlockSize) {
            // The silence allowed grows with the time a full block needs on the line, so a low
            // baud rate does not make a block look stopped.
            const qint64 lineMs = SimLineTiming::CharsUs(FConfig.baud, BlockSize) / 1000;
            FBlockTimer.start(int(BlockTimeoutMs + lineMs));
            return;
        }
        QByteArray block = FPending.left(BlockSize);
        FPending.remove(0, BlockSize);
        const qint64 startUs = FPendingStartUs;
        FPendingStartUs = TSimWakeTimer::NowUs();
        // Faults on the way in: a byte lost (the block then stops short) or garbled.
        if (Chance(FConfig.faults.drop)) {
            Note(QStringLiteral("fault: a byte of block %1 lost").arg(quint8(block[1])));
            // The first 132 bytes go back to the front of the queue with their old start time.
            // They then either run into the block timeout or are completed by a byte of what
            // follows, for the CRC to judge.
            FPending = block.left(BlockSize - 1) + FPending;
            FPendingStartUs = startUs;
            continue;
        }
        if (Chance(FConfig.faults.corrupt)) {
            // Position 0 is spared, so the block keeps its SOH and reaches CheckBlock; the XOR
            // value is never 0, so the byte surely changes.
            const int at = std::uniform_int_distribution<int>(1, BlockSize - 1)(FRandom);
            block[at] = char(quint8(block[at]) ^ std::uniform_int_distribution<int>(1, 255)(FRandom));
            Note(QStringLiteral("fault: byte %1 of a block garbled").arg(at));
        }
        CheckBlock(block, startUs);
    }
}

void TSimBootLoader::CheckBlock(const QByteArray& block, qint64 startUs)
{
    // The moment the last byte would have crossed the line; no answer to this block starts before
    // it.
    const qint64 doneUs = startUs + SimLineTiming::CharsUs(FConfig.baud, BlockSize);
    const quint8 number = quint8(block[1]);
    const QByteArray data = block.mid(3, DataSize);
    const quint16 crc = quint16(quint8(block[BlockSize - 2]) << 8 | quint8(block[BlockSize - 1]));
    // Number and complement must add up to 0xFF, as 0x01 and 0xFE do. The number means nothing
    // until this and the CRC hold, so the test comes first.
    if (quint8(number + quint8(block[2])) != 0xFF || SimXModemCrc(data) != crc) {
        Answer(NAK, doneUs);
        return;
    }
    // The cast lets the number wrap: when 0 is due, the block before is 255. In WaitFirst there is
    // no block before, so number 0 falls through to the cancel.
    if (number == quint8(FExpected - 1) && FState == Receiving) {
        Answer(ACK, doneUs); // a repeat of the block before: its ACK was lost
        return;
    }
    if (number != FExpected || FImage.size() + DataSize > MaxImageBytes) {
        Note(number != FExpected
                 ? QStringLiteral("block %1 where %2 was due: transfer cancelled").arg(number).arg(FExpected)
                 : QStringLiteral("image larger than the flash: transfer cancelled"));
        Answer(CAN, doneUs);
        Answer(CAN, doneUs);
        FCrcTimer.stop();
        FPending.clear();
        FState = Menu;
        return;
    }
    FCrcTimer.stop();
    // Counts on past the one-byte block number, for the flash options: after 32768 bytes the index
    // is 257 while the number due is 1.
    const int index = int(FImage.size() / DataSize) + 1;
    // Taking the index off the list lets the repeat pass. FExpected and FImage are still
    // untouched, so the sender can repeat the same number.
    if (FRefuseLeft.removeOne(index)) {
        Note(QStringLiteral("block %1 refused once, as after a failed write").arg(index));
        Answer(NAK, doneUs);
        return;
    }
    if (FImage.isEmpty())
        FFirstBlockUs = startUs;
    FState = Receiving;
    FImage.append(data);
    ++FExpected;
    const int writeMs = FConfig.flash.slowBlocks.value(index, FConfig.flash.writeMs);
    if (writeMs > 0) {
        // Written before it is answered; the next bytes wait in the receive buffer.
        FBusyUntilUs = qMax(doneUs, TSimWakeTimer::NowUs()) + qint64(writeMs) * 1000;
        Answer(ACK, FBusyUntilUs);
        return;
    }
    Answer(ACK, doneUs);
}

void TSimBootLoader::Answer(quint8 byte, qint64 afterUs)
{
    // Only the one-byte answers sent through here can be lost or garbled; menu texts and "C"
    // requests go straight to Send.
    if (Chance(FConfig.faults.drop)) {
        Note(QStringLiteral("fault: answer %1 lost").arg(byte, 2, 16, QLatin1Char('0')));
        return;
    }
    if (Chance(FConfig.faults.corrupt)) {
        const quint8 garbled = quint8(byte ^ std::uniform_int_distribution<int>(1, 255)(FRandom));
        Note(QStringLiteral("fault: answer %1 garbled to %2")
                 .arg(byte, 2, 16, QLatin1Char('0'))
                 .arg(garbled, 2, 16, QLatin1Char('0')));
        byte = garbled;
    }
    Send(QByteArray(1, char(byte)), afterUs);
}

void TSimBootLoader::Send(const QByteArray& bytes, qint64 afterUs)
{
    const qint64 now = TSimWakeTimer::NowUs();
    // Starts at the latest of the wanted time, now, and the end of the previous output. With now
    // at 1000, afterUs at 5000 and the line free at 7000, it starts at 7000. Leaving times
    // therefore never go backwards, and SendDue need only look at the first entry.
    qint64 at = qMax(qMax(afterUs, now), FLineFreeUs) + SimLineTiming::CharsUs(FConfig.baud, int(bytes.size()));
    if (FConfig.faults.delayMs > 0)
        at += qint64(FConfig.faults.delayMs) * 1000;
    FLineFreeUs = at;
    FOutbox.append({at, bytes});
    SendDue();
}

void TSimBootLoader::SendDue()
{
    const qint64 now = TSimWakeTimer::NowUs();
    while (!FOutbox.isEmpty() && FOutbox.first().atUs <= now) {
        // Taken off the list before it is written, so a call back into Send from the link cannot
        // write it twice.
        const QByteArray bytes = FOutbox.takeFirst().bytes;
        FLink.WriteBytes(bytes);
        if (FConfig.logTraffic && FLog)
            FLog->AddLine(QString::fromLatin1(bytes.toHex(' ')), ltTx, FLink.LinkName(), haUnknow);
    }
    if (FOutbox.isEmpty())
        FSendTimer.Stop();
    else
        FSendTimer.StartAt(FOutbox.first().atUs);
}

void TSimBootLoader::Exit()
{
    FCrcTimer.stop();
    FBlockTimer.stop();
    FLingerTimer.stop();
    FState = Menu;
    FPending.clear();
    // Called last, so the callback finds the loader back in its menu state with the timers above
    // stopped.
    if (OnExit)
        OnExit();
}
