/*
 * Collects received bytes in FPending and cuts CRC-valid replies out of it. Feed and FlushPieces
 * both go through TakeFrames, which repeats FindFrame until no frame is left; they differ in
 * whether an unfinished candidate stops the search (Feed) or is stepped over (FlushPieces).
 */
#include "RtuReassembler.h"

#include "ModbusRtu.h"

static bool CrcMatches(const QByteArray& buf, qsizetype offset, int len)
{
    const auto* p = reinterpret_cast<const quint8*>(buf.constData()) + offset;
    const int crc = CRCCheck(p, len - 2);
    return crc == p[len - 2] + 256 * p[len - 1];
}

std::pair<qsizetype, int> TRtuReassembler::FindFrame(bool atSilence) const
{
    for (qsizetype off = 0; off < FPending.size(); ++off) {
        const int len = ExpectedReplyLength(FPending, off);
        const bool unfinished = len < 0 || (len > 0 && off + len > FPending.size());
        if (unfinished && !atSilence)
            break; // a reply may be arriving here: wait for the rest of it
        // CrcMatches reads len bytes without a bounds check, so the unfinished test must come
        // first.
        if (!unfinished && len > 0 && CrcMatches(FPending, off, len))
            return {off, len};
    }
    return {FPending.size(), 0};
}

QList<TRtuReassembler::Piece> TRtuReassembler::TakeFrames(bool atSilence)
{
    QList<Piece> out;
    for (;;) {
        const auto [off, len] = FindFrame(atSilence);
        if (len == 0)
            break;
        if (off > 0)
            out.append({FPending.left(off), false});
        out.append({FPending.mid(off, len), true});
        // Removes the unframed bytes along with the frame, so the next search starts right behind
        // it.
        FPending.remove(0, off + len);
    }
    return out;
}

QList<TRtuReassembler::Piece> TRtuReassembler::Feed(const QByteArray& bytes)
{
    FPending.append(bytes);
    QList<Piece> out = TakeFrames(false);
    if (FPending.size() > MaxPending) {
        // Keeps the newest 260 bytes: with 1041 pending, the oldest 781 go out unframed.
        const qsizetype drop = FPending.size() - MaxFrameLength;
        out.append({FPending.left(drop), false});
        FPending.remove(0, drop);
    }
    return out;
}

QList<TRtuReassembler::Piece> TRtuReassembler::FlushPieces()
{
    QList<Piece> out = TakeFrames(true);
    if (!FPending.isEmpty())
        out.append({Flush(), false});
    return out;
}

QByteArray TRtuReassembler::Flush()
{
    QByteArray rest;
    rest.swap(FPending);
    return rest;
}
