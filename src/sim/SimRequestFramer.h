#pragma once
#include <QByteArray>
#include <QList>

// Cuts Modbus RTU requests out of a byte stream (a pseudo-terminal or a TCP
// connection). The length of a request follows from its function code (codes 1..6:
// 8 bytes with CRC; 15 and 16: 9 + byte count) and is confirmed by the CRC; other
// codes are framed by the shortest CRC-valid length so that they can be refused
// with "illegal function". Bytes before a frame that belong to none are handed out
// as junk (resynchronisation after noise); the owner flushes what is left after a
// silence on the line. A request of a known code that is not yet complete holds
// back everything behind it: its data may contain a false frame.
class TSimRequestFramer {
public:
    struct Piece {
        QByteArray bytes;
        bool isFrame = false;
    };

    QList<Piece> Feed(const QByteArray& bytes);
    QByteArray Flush();
    qsizetype PendingSize() const { return FPending.size(); }

    // Length of the request that starts at `offset` judged from its header: -1 when
    // more bytes are needed to tell, 0 when the function code has no fixed layout.
    static int RequestLength(const QByteArray& bytes, qsizetype offset);

    static constexpr int MinFrame = 4;   // address, code, CRC
    static constexpr int MaxFrame = 256; // the longest RTU frame
    // More pending bytes than this cannot be one unfinished request.
    static constexpr int MaxPending = 300;

private:
    // Offset and length of the first complete frame; length 0 when none.
    std::pair<qsizetype, int> FindFrame() const;

    QByteArray FPending;
};
