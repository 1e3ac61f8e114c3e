// libFuzzer target over the parsers of received Modbus bytes: the frame reassembler
// (random chunking, silences) and the acceptance of a block. Built and run by
// scripts/fuzz.
//
// Input layout: a sequence of [control byte][chunk]. The low 6 bits of the control
// byte are the chunk length; bit 6 ends the chunk with a line silence (Flush); bit 7
// also hands the chunk to AcceptResponse on its own.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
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
            const QByteArray rest = r.Flush();
            CheckAccept(rest);
            out += rest;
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
