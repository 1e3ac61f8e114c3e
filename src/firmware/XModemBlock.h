#pragma once
#include <QByteArray>
#include <QtGlobal>

#include <deque>

// XModem-CRC as the serial boot loader speaks it: 133-byte blocks (SOH, block
// number, its complement, 128 data bytes, CRC-16 high byte first) and the end entry.
namespace XModem {
constexpr quint8 SOH = 0x01;
constexpr quint8 EOT = 0x04;
constexpr quint8 ACK = 0x06;
constexpr quint8 NAK = 0x15;
constexpr quint8 CAN = 0x18;
constexpr quint8 CrcRequest = 'C';
constexpr quint8 Fill = 0x1A;
constexpr int DataSize = 128;
constexpr int BlockSize = 133;
} // namespace XModem

// Status of one queued block.
enum TXMStatus { xmsUnExecuted = 0, xmsWaitResult = 1, xmsRepeat = 2, xmsSuccess = 3 };

// One queued entry: a data block or the end entry (listcount and sumcount 0).
struct TXModemData {
    QByteArray SendChar;
    TXMStatus Status = xmsUnExecuted;
    qint32 listcount = 0; // 1-based block index within the image
    qint32 sumcount = 0;  // data blocks of the image

    bool IsEnd() const { return listcount == 0; }
};

using TXModemQueue = std::deque<TXModemData>;

// CRC-16/XMODEM (polynomial 0x1021, initial 0, no reflection, no final XOR) over
// `count` bytes of `buf` from `StartByte`; bytes beyond the end of `buf` are not read.
quint16 CalCrc(const QByteArray& buf, int StartByte, int count);

// Number of data blocks an image of `size` bytes needs.
qint64 XModemBlockCount(qint64 size);
// Data block `k` (1-based) of `image`: block number k modulo 256, the short last
// block padded with 0x1A.
QByteArray BuildXModemBlock(const QByteArray& image, qint32 k);
// The whole transmit queue: every data block, then the end entry.
TXModemQueue BuildXModemQueue(const QByteArray& image);
