/*
 * Builds request frames without their CRC, which AppendCrc adds as the last step, and measures and
 * checks replies. The builders write addresses and counts through AppendWord, high byte first. For
 * incoming bytes, ExpectedReplyLength tells from the first two or three how long the reply is, and
 * AcceptResponse tests a whole block's CRC and splits it into a record.
 */
#include "ModbusRtu.h"

int CRCCheck(const quint8* value, int len)
{
    quint16 crc = 0xFFFF;
    for (int i = 0; i < len; ++i) {
        crc ^= value[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

int CRCCheck(const QByteArray& value, int len)
{
    len = qBound(0, len, int(value.size()));
    return CRCCheck(reinterpret_cast<const quint8*>(value.constData()), len);
}

QByteArray AppendCrc(const QByteArray& frame)
{
    // A read of one register at address 0 from device 1, 01 03 00 00 00 01, has the CRC 0x0A84 and
    // so ends in 84 0A.
    const int crc = CRCCheck(frame);
    QByteArray out = frame;
    out.append(char(crc & 0xFF));
    out.append(char((crc >> 8) & 0xFF));
    return out;
}

static void AppendWord(QByteArray& out, quint16 w)
{
    out.append(char(w >> 8));
    out.append(char(w & 0xFF));
}

QByteArray RegisterBytes(const QVector<quint16>& words)
{
    QByteArray out;
    out.reserve(2 * words.size());
    for (quint16 w : words)
        AppendWord(out, w);
    return out;
}

QByteArray BuildReadRequest(quint8 devId, quint8 funCode, quint16 start, quint16 count)
{
    QByteArray f;
    f.reserve(6);
    f.append(char(devId));
    f.append(char(funCode));
    AppendWord(f, start);
    AppendWord(f, count);
    return f;
}

QByteArray BuildWriteSingleCoil(quint8 devId, quint16 coil, bool on)
{
    QByteArray f;
    f.append(char(devId));
    f.append(char(5));
    AppendWord(f, coil);
    f.append(char(on ? 0xFF : 0x00));
    f.append(char(0));
    return f;
}

QByteArray BuildWriteSingleRegister(quint8 devId, quint16 reg, quint16 value)
{
    QByteArray f;
    f.append(char(devId));
    f.append(char(6));
    AppendWord(f, reg);
    AppendWord(f, value);
    return f;
}

QByteArray BuildWriteMultipleRegisters(quint8 devId, quint16 start, const QByteArray& data)
{
    QByteArray body = data;
    // Padding has to come before the count is taken: 3 data bytes become 4, giving 2 registers and
    // a byte count of 4.
    if (body.size() % 2)
        body.append(char(0));
    const quint16 count = quint16(body.size() / 2);
    QByteArray f;
    f.reserve(7 + body.size());
    f.append(char(devId));
    f.append(char(16));
    AppendWord(f, start);
    AppendWord(f, count);
    f.append(char(quint8(body.size())));
    f.append(body);
    return f;
}

std::optional<TrModbusRtuRcv> AcceptResponse(const QByteArray& block)
{
    const qsizetype n = block.size();
    if (n < 5)
        return std::nullopt;
    const int crc = CRCCheck(block, int(n - 2));
    const int got = quint8(block[n - 2]) + 256 * quint8(block[n - 1]);
    if (crc != got)
        return std::nullopt;
    TrModbusRtuRcv r;
    r.DevId = quint8(block[0]);
    r.FunCode = quint8(block[1]);
    // For 01 03 02 00 0A plus CRC, n is 7, Len is 2 and Value is 00 0A. A 5-byte exception leaves
    // Value empty; its code is found only in Frame.
    r.Len = quint8(n - 5);
    r.Value = block.mid(3, n - 5);
    r.Frame = block;
    return r;
}

int ExpectedReplyLength(const QByteArray& bytes, qsizetype offset)
{
    const qsizetype avail = bytes.size() - offset;
    if (avail < 2)
        return -1;
    const quint8 fn = quint8(bytes[offset + 1]);
    // Tested before the switch, where an exception code such as 0x83 would match no case and give
    // 0.
    if (fn & 0x80)
        return 5;
    switch (fn) {
    case 1:
    case 2:
    case 3:
    case 4:
        if (avail < 3)
            return -1;
        // The 5 covers address, function code, byte count and two CRC bytes.
        return 5 + quint8(bytes[offset + 2]);
    case 5:
    case 6:
    case 15:
    case 16:
        return 8;
    default:
        return 0;
    }
}
