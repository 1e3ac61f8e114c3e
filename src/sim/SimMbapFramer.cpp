#include "SimMbapFramer.h"

#include "SimRequestFramer.h"

namespace {

quint16 Word(const QByteArray& b, qsizetype i)
{
    return quint16(quint8(b[i]) << 8 | quint8(b[i + 1]));
}

void AppendWord(QByteArray& b, quint16 w)
{
    b.append(char(w >> 8));
    b.append(char(w & 0xFF));
}

} // namespace

QList<TSimMbapFramer::Piece> TSimMbapFramer::Feed(const QByteArray& bytes)
{
    FPending.append(bytes);
    QList<Piece> out;
    Piece piece;
    // Each step takes at least one byte off the pending ones, so this ends.
    while (Next(&piece))
        out.append(std::move(piece));
    if (FPending.size() > MaxPending) // cannot happen for a request whose end is known
        out.append({Flush(), false, QStringLiteral("too many bytes without a request")});
    return out;
}

QByteArray TSimMbapFramer::Flush()
{
    QByteArray rest;
    rest.swap(FPending);
    return rest;
}

bool TSimMbapFramer::Next(Piece* piece)
{
    if (FPending.size() < HeaderSize)
        return false;
    const quint16 protocol = Word(FPending, 2);
    const int length = Word(FPending, 4);
    const bool lengthOk = length >= MinLength && length <= MaxLength;
    auto take = [&](qsizetype n, bool request, const QString& why) {
        if (FPending.size() < n)
            return false;
        *piece = {FPending.left(n), request, why};
        FPending.remove(0, n);
        return true;
    };
    if (protocol != 0) {
        const QString why = QStringLiteral("protocol id %1, not Modbus").arg(protocol);
        return lengthOk ? take(6 + length, false, why) : take(FPending.size(), false, why);
    }
    // The unit id stands where an RTU frame has its address: the PDU's own length
    // follows from its function code (the RTU length less address and CRC).
    const int rtu = TSimRequestFramer::RequestLength(FPending, 6);
    if (rtu < 0)
        return false;
    if (rtu > 0) {
        const int own = rtu - 2; // unit id and PDU
        if (length != own)
            return take(6 + own, false,
                        QStringLiteral("length %1 disagrees with the request's %2 bytes").arg(length).arg(own));
        return take(6 + length, true, QString());
    }
    if (!lengthOk)
        return take(FPending.size(), false, QStringLiteral("length %1").arg(length));
    return take(6 + length, true, QString());
}

quint16 TSimMbapFramer::TransactionId(const QByteArray& request)
{
    return request.size() >= 2 ? Word(request, 0) : 0;
}

quint8 TSimMbapFramer::UnitId(const QByteArray& request)
{
    return request.size() >= HeaderSize ? quint8(request[6]) : 0;
}

QByteArray TSimMbapFramer::Pdu(const QByteArray& request)
{
    return request.mid(HeaderSize);
}

QByteArray TSimMbapFramer::Reply(const QByteArray& request, const QByteArray& pdu)
{
    QByteArray r;
    r.reserve(HeaderSize + pdu.size());
    AppendWord(r, TransactionId(request));
    AppendWord(r, 0);
    AppendWord(r, quint16(1 + pdu.size()));
    r.append(char(UnitId(request)));
    r.append(pdu);
    return r;
}
