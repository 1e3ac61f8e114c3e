#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// Cuts Modbus TCP requests out of a TCP stream. A request is the MBAP header
// (transaction id, protocol id 0, length, unit id) and the PDU; the length counts
// the unit id and the PDU. Requests that cannot be believed are dropped, not
// answered: a protocol id other than 0, a length outside 2..254, or a length that
// disagrees with the PDU's own (function codes 1..6 carry 5 bytes, 15 and 16 six
// and their byte count). Where a dropped request ends is taken from what is known
// best, so that the requests behind it are still served: for another protocol its
// length field, for a Modbus function its PDU; when neither can be believed,
// everything pending goes.
class TSimMbapFramer {
public:
    static constexpr int HeaderSize = 7; // up to and including the unit id
    static constexpr int MinLength = 2;  // unit id and function code
    static constexpr int MaxLength = 254;
    // More pending bytes than this cannot be one unfinished request.
    static constexpr int MaxPending = 6 + MaxLength;

    struct Piece {
        QByteArray bytes;
        bool isRequest = false;
        QString why; // of a dropped piece, for the log
    };

    QList<Piece> Feed(const QByteArray& bytes);
    // What is pending, dropped (after a silence: a request that never completed).
    QByteArray Flush();
    qsizetype PendingSize() const { return FPending.size(); }

    // A request's parts; `request` must be a whole one handed out by Feed.
    static quint16 TransactionId(const QByteArray& request);
    static quint8 UnitId(const QByteArray& request);
    static QByteArray Pdu(const QByteArray& request);
    // The reply to `request` carrying `pdu`: the same transaction and unit id.
    static QByteArray Reply(const QByteArray& request, const QByteArray& pdu);

private:
    // The next piece when it is complete; false when more bytes are needed.
    bool Next(Piece* piece);

    QByteArray FPending;
};
