#pragma once
#include <QByteArray>
#include <QList>

// Cuts Modbus RTU replies out of a byte stream (a TCP connection, or the bursts of a
// serial line). A frame is recognised by the length its header announces (address,
// function code, byte count, fixed write-echo length, exception bit) and confirmed by
// its CRC; bytes before a confirmed frame that belong to none are handed out as one
// unframed piece (resynchronisation after noise). Bytes that may still become a
// frame stay pending until more arrive or the owner flushes them (line silence, a
// new request).
//
// While the first candidate has a header that can start a reply and is not yet
// complete, nothing behind it is looked at: the data of a reply still arriving may
// hold a false frame with a matching CRC. It is passed over only once it is complete
// and fails its CRC, when its header cannot start a reply, or at a silence.
class TRtuReassembler {
public:
    struct Piece {
        QByteArray bytes;
        bool isFrame = false; // a complete, CRC-valid reply
    };

    // Adds received bytes and returns every piece that is now complete, in order.
    QList<Piece> Feed(const QByteArray& bytes);
    // The line fell silent: nothing more of a pending candidate will come, so frames
    // behind it are looked for; they and the bytes around them are handed out and
    // nothing stays pending.
    QList<Piece> FlushPieces();
    // Hands out whatever is pending as one unframed piece (empty when nothing is).
    QByteArray Flush();
    void Reset() { FPending.clear(); }
    qsizetype PendingSize() const { return FPending.size(); }

    // The longest reply Modbus RTU allows (read reply with 255 data bytes).
    static constexpr int MaxFrameLength = 260;
    // More pending bytes than this cannot all be one unfinished frame: the oldest
    // are dropped as unframed so that the buffer stays bounded.
    static constexpr int MaxPending = 4 * MaxFrameLength;

private:
    // Offset and length of the first complete CRC-valid frame; length 0 when there
    // is none yet. At a silence an unfinished candidate no longer holds back the
    // bytes behind it.
    std::pair<qsizetype, int> FindFrame(bool atSilence) const;
    QList<Piece> TakeFrames(bool atSilence);

    QByteArray FPending;
};
