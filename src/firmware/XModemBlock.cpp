/*
 * Cuts an image into numbered XModem-CRC blocks, each with a check value from CalCrc, and queues
 * them in sending order.
 */
#include "XModemBlock.h"

quint16 CalCrc(const QByteArray& buf, int StartByte, int count)
{
    quint16 crc = 0;
    if (StartByte < 0 || count <= 0)
        return crc;
    // The sum is taken in qsizetype, so a large StartByte plus count cannot overflow int.
    const qsizetype end = qMin<qsizetype>(buf.size(), qsizetype(StartByte) + count);
    for (qsizetype i = StartByte; i < end; ++i) {
        crc ^= quint16(quint8(buf[i])) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

qint64 XModemBlockCount(qint64 size)
{
    // Rounds up: 128 bytes give (128 + 127) / 128 = 1 block, 129 bytes give 2.
    return size <= 0 ? 0 : (size + XModem::DataSize - 1) / XModem::DataSize;
}

QByteArray BuildXModemBlock(const QByteArray& image, qint32 k)
{
    const qsizetype from = qsizetype(k - 1) * XModem::DataSize;
    QByteArray data = from >= 0 && from < image.size() ? image.mid(from, XModem::DataSize) : QByteArray();
    data.append(XModem::DataSize - data.size(), char(XModem::Fill));
    // Block 256 goes out as number 0 with complement 255, block 257 as 1 with 254.
    const quint8 number = quint8(k & 0xFF);
    const quint16 crc = CalCrc(data, 0, XModem::DataSize);
    QByteArray block;
    block.reserve(XModem::BlockSize);
    block.append(char(XModem::SOH));
    block.append(char(number));
    block.append(char(quint8(255 - number)));
    block.append(data);
    block.append(char(crc >> 8));
    block.append(char(crc & 0xFF));
    return block;
}

TXModemQueue BuildXModemQueue(const QByteArray& image)
{
    TXModemQueue queue;
    const qint32 n = qint32(XModemBlockCount(image.size()));
    for (qint32 k = 1; k <= n; ++k)
        queue.push_back({BuildXModemBlock(image, k), xmsUnExecuted, k, n});
    // Index 0 is what IsEnd looks for; an empty image queues this entry alone.
    queue.push_back({QByteArray(1, char(XModem::EOT)), xmsUnExecuted, 0, 0});
    return queue;
}
