// libFuzzer target over the parsers of received Modbus bytes: the frame reassembler
// (random chunking, silences) and the acceptance of a block. Built and run by
// scripts/fuzz.
//
// Input layout: a sequence of [control byte][chunk]. The low 6 bits of the control
// byte are the chunk length; bit 6 ends the chunk with a line silence (FlushPieces); bit 7
// also hands the chunk to AcceptResponse on its own. The same input is read a second
// time as a stream of valid replies cut into chunks (see ValidReplies).
#include "link/ModbusRtu.h"
#include "link/RtuReassembler.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void CheckAccept(const QByteArray& block)
{
    const std::optional<TrModbusRtuRcv> r = AcceptResponse(block);
    if (block.size() < 5) {
        Check(!r, "a block shorter than 5 bytes is never accepted");
        return;
    }
    if (!r)
        return;
    Check(r->DevId == quint8(block[0]) && r->FunCode == quint8(block[1]), "address and function code");
    Check(r->Value == block.mid(3, block.size() - 5), "value is the frame between byte 3 and the CRC");
    Check(r->Len == quint8(block.size() - 5), "length");
    const int crc = CRCCheck(block, int(block.size() - 2));
    Check(quint8(crc & 0xFF) == quint8(block[block.size() - 2]) && quint8(crc >> 8) == quint8(block.back()),
          "accepted blocks carry their CRC, low byte first");
}

void CheckPieces(const QList<TRtuReassembler::Piece>& pieces, QByteArray& out)
{
    for (const TRtuReassembler::Piece& p : pieces) {
        Check(!p.bytes.isEmpty(), "no empty pieces");
        if (p.isFrame) {
            Check(p.bytes.size() >= 5 && p.bytes.size() <= TRtuReassembler::MaxFrameLength, "frame length bounds");
            Check(ExpectedReplyLength(p.bytes) == p.bytes.size(), "a frame has the length its header announces");
            Check(AcceptResponse(p.bytes).has_value(), "every frame passes the acceptance test");
        }
        CheckAccept(p.bytes);
        out += p.bytes;
    }
}

// Valid replies made from the input, back to back: each [kind][address] pair,
// followed by what its kind needs, becomes a read reply (byte count and data from
// the input), a write echo (four bytes) or an exception reply (one byte).
QList<QByteArray> ValidReplies(const uint8_t* data, size_t size)
{
    QList<QByteArray> out;
    size_t pos = 0;
    while (pos + 2 <= size && out.size() < 64) {
        const uint8_t kind = data[pos++];
        QByteArray f(1, char(data[pos++]));
        const size_t left = size - pos;
        switch (kind % 3) {
        case 0: {
            const size_t n = std::min<size_t>(left ? data[pos] : 0, left ? left - 1 : 0);
            f.append(char(1 + (kind >> 2) % 4));
            f.append(char(n));
            if (left)
                f.append(reinterpret_cast<const char*>(data + pos + 1), qsizetype(n));
            pos += left ? n + 1 : 0;
            break;
        }
        case 1: {
            static const char codes[] = {5, 6, 15, 16};
            f.append(codes[(kind >> 2) % 4]);
            const size_t n = std::min<size_t>(4, left);
            f.append(reinterpret_cast<const char*>(data + pos), qsizetype(n));
            f.append(QByteArray(qsizetype(4 - n), '\0'));
            pos += n;
            break;
        }
        default:
            f.append(char(0x80 | (kind >> 2)));
            f.append(char(left ? data[pos++] : 1));
            break;
        }
        out.append(AppendCrc(f));
    }
    return out;
}

// Valid replies, however the stream is cut, come out whole, alone and in order:
// nothing inside a reply that is still arriving is taken for a frame.
void CheckValidRepliesSurviveAnySplit(const uint8_t* data, size_t size)
{
    const QList<QByteArray> replies = ValidReplies(data, size);
    QByteArray stream;
    for (const QByteArray& f : replies)
        stream += f;
    TRtuReassembler r;
    QList<QByteArray> got;
    qsizetype pos = 0;
    for (size_t i = 0; pos < stream.size(); ++i) {
        const qsizetype n = size ? 1 + data[i % size] % 48 : stream.size();
        for (const TRtuReassembler::Piece& p : r.Feed(stream.mid(pos, n))) {
            Check(p.isFrame, "only frames come out of a stream of valid replies");
            got.append(p.bytes);
        }
        pos += n;
    }
    Check(r.PendingSize() == 0, "nothing of a stream of valid replies stays pending");
    Check(got == replies, "every valid reply is delivered intact, in order");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckValidRepliesSurviveAnySplit(data, size);

    TRtuReassembler r;
    QByteArray in;
    QByteArray out;
    size_t pos = 0;
    while (pos < size) {
        const uint8_t control = data[pos++];
        const size_t n = std::min<size_t>(control & 0x3F, size - pos);
        const QByteArray chunk(reinterpret_cast<const char*>(data + pos), qsizetype(n));
        pos += n;
        in += chunk;
        CheckPieces(r.Feed(chunk), out);
        Check(r.PendingSize() <= TRtuReassembler::MaxPending, "pending bytes stay bounded");
        Check(out.size() + r.PendingSize() == in.size(), "bytes in = bytes out + pending");
        if (control & 0x40) {
            CheckPieces(r.FlushPieces(), out);
            Check(r.PendingSize() == 0, "a flush empties the buffer");
        }
        if (control & 0x80)
            CheckAccept(chunk);
        for (qsizetype off = 0; off < chunk.size(); ++off) {
            const int len = ExpectedReplyLength(chunk, off);
            Check(len >= -1 && len <= TRtuReassembler::MaxFrameLength, "announced length bounds");
        }
    }
    out += r.Flush();
    Check(out == in, "every byte comes out once, in order");
    return 0;
}
