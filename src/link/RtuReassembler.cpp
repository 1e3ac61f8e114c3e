#include "RtuReassembler.h"

#include "ModbusRtu.h"

static bool CrcMatches(const QByteArray& buf, qsizetype offset, int len)
{
    const auto* p = reinterpret_cast<const quint8*>(buf.constData()) + offset;
    const int crc = CRCCheck(p, len - 2);
    return crc == p[len - 2] + 256 * p[len - 1];
}

std::pair<qsizetype, int> TRtuReassembler::FindFrame(qsizetype from) const
{
    for (qsizetype off = from; off + 5 <= FPending.size(); ++off) {
        const int len = ExpectedReplyLength(FPending, off);
        if (len < 5 || off + len > FPending.size())
            continue;
        if (CrcMatches(FPending, off, len))
            return {off, len};
    }
    return {FPending.size(), 0};
}

QList<TRtuReassembler::Piece> TRtuReassembler::Feed(const QByteArray& bytes)
{
    QList<Piece> out;
    FPending.append(bytes);
    for (;;) {
        const auto [off, len] = FindFrame(0);
        if (len == 0)
            break;
        if (off > 0)
            out.append({FPending.left(off), false});
        out.append({FPending.mid(off, len), true});
        FPending.remove(0, off + len);
    }
    if (FPending.size() > MaxPending) {
        const qsizetype drop = FPending.size() - MaxFrameLength;
        out.append({FPending.left(drop), false});
        FPending.remove(0, drop);
    }
    return out;
}

QByteArray TRtuReassembler::Flush()
{
    QByteArray rest;
    rest.swap(FPending);
    return rest;
}
