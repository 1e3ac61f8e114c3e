#include "SimRequestFramer.h"

#include "link/ModbusRtu.h"

namespace {

bool CrcAt(const QByteArray& buf, qsizetype offset, int len)
{
    const auto* p = reinterpret_cast<const quint8*>(buf.constData()) + offset;
    return CRCCheck(p, len - 2) == p[len - 2] + 256 * p[len - 1];
}

// Shortest length from MinFrame whose last two bytes are the CRC of the ones
// before; 0 when there is none within the bytes available. The CRC is carried
// along so that every candidate costs one step.
int ShortestCrcFrame(const QByteArray& buf, qsizetype offset)
{
    const auto* p = reinterpret_cast<const quint8*>(buf.constData()) + offset;
    const int avail = int(qMin<qsizetype>(buf.size() - offset, TSimRequestFramer::MaxFrame));
    quint16 crc = 0xFFFF;
    for (int len = 1; len + 2 <= avail; ++len) {
        crc ^= p[len - 1];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
        if (len + 2 >= TSimRequestFramer::MinFrame && crc == p[len] + 256 * p[len + 1])
            return len + 2;
    }
    return 0;
}

} // namespace

int TSimRequestFramer::RequestLength(const QByteArray& bytes, qsizetype offset)
{
    const qsizetype avail = bytes.size() - offset;
    if (avail < 2)
        return -1;
    switch (quint8(bytes[offset + 1])) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: return 8;
    case 15:
    case 16:
        if (avail < 7)
            return -1;
        return 9 + quint8(bytes[offset + 6]);
    default: return 0;
    }
}

std::pair<qsizetype, int> TSimRequestFramer::FindFrame() const
{
    for (qsizetype off = 0; off + MinFrame <= FPending.size(); ++off) {
        const int len = RequestLength(FPending, off);
        // A request may be arriving here, and its data may hold a false frame with a
        // matching CRC: nothing behind it is looked at until it is complete.
        if (len < 0 || (len > 0 && off + len > FPending.size()))
            break;
        if (len > 0) {
            if (CrcAt(FPending, off, len))
                return {off, len};
        } else {
            if (const int l = ShortestCrcFrame(FPending, off))
                return {off, l};
        }
    }
    return {0, 0};
}

QList<TSimRequestFramer::Piece> TSimRequestFramer::Feed(const QByteArray& bytes)
{
    QList<Piece> out;
    FPending.append(bytes);
    for (;;) {
        const auto [off, len] = FindFrame();
        if (len == 0)
            break;
        if (off > 0)
            out.append({FPending.left(off), false});
        out.append({FPending.mid(off, len), true});
        FPending.remove(0, off + len);
    }
    if (FPending.size() > MaxPending) {
        const qsizetype drop = FPending.size() - MaxFrame;
        out.append({FPending.left(drop), false});
        FPending.remove(0, drop);
    }
    return out;
}

QByteArray TSimRequestFramer::Flush()
{
    QByteArray rest;
    rest.swap(FPending);
    return rest;
}
