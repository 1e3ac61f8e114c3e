// libFuzzer target over what the network upgrade receives: the BOOTP request check
// and the TFTP packet and option parsers. Built and run by scripts/fuzz.
//
// The whole input is one datagram, given to every parser; whatever a parser accepts
// must keep its invariants and survive a round trip through its encoder.
#include "firmware/BootpPacket.h"
#include "firmware/TftpPacket.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Aborts on a broken invariant, which libFuzzer records as a crash together with the datagram.
void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Most inputs are refused and end at the null check. An accepted request is compared with the raw
// datagram, then answered, and the reply is compared with the request byte by byte.
void Bootp(const QByteArray& d)
{
    const std::optional<TBootpPacket> p = AcceptBootpRequest(d);
    if (!p)
        return;
    Check(d.size() == TBootpPacket::Size, "only 300-byte requests pass");
    Check(p->ucOp() == 1 && p->ucHType() == 1 && p->ucHLen() == 6 && p->ucHops() == 0 && p->usFlags() == 0,
          "only plain Ethernet requests pass");
    Check(p->Bytes() == d, "the byte view is the datagram");
    Check(p->MacText().size() == 12 && p->TagText().size() == 4, "MAC and tag texts have their sizes");
    TBootpPacket reply;
    Check(MakeBootpReply(*p, QStringLiteral("198.18.0.2"), QStringLiteral("198.18.0.1"), &reply), "reply built");
    const QByteArray r = reply.Bytes();
    Check(r.size() == TBootpPacket::Size && r[0] == 2, "a reply of 300 bytes, op 2");
    // Skips byte 0, the op just checked, and bytes 12 to 23, where BOOTP keeps the client,
    // assigned and server addresses that a reply may fill in.
    Check(r.mid(24) == d.mid(24) && r.mid(1, 11) == d.mid(1, 11), "everything else is echoed");
}

// The four parsers run independently on the same bytes, without choosing one by opcode first, so
// each must cope with packets meant for another.
void Tftp(const QByteArray& d)
{
    if (const std::optional<TTftpRequest> r = ParseTftpRequest(d)) {
        Check(r->Opcode == tfRrq || r->Opcode == tfWrq, "requests are reads or writes");
        Check(!r->FileName.isEmpty() && !r->Mode.isEmpty(), "name and mode present");
        const QByteArray again = TftpRequest(r->Opcode, r->FileName, r->Mode, r->Options);
        const std::optional<TTftpRequest> r2 = ParseTftpRequest(again);
        // The parsed fields are compared, not the bytes, since a different spelling of the same
        // request may be encoded in another way.
        Check(r2 && r2->FileName == r->FileName && r2->Mode == r->Mode && r2->Options == r->Options,
              "a parsed request survives its encoding");
        // Negotiation also depends on the file size, so the limits are checked for an empty file
        // and for one of 4194304 bytes.
        for (qint64 size : {qint64(0), qint64(4 * 1024 * 1024)}) {
            const TTftpTerms t = NegotiateTftpOptions(r->Options, size);
            // With 4 bytes of TFTP header, 8 of UDP and 20 of IPv4, 1468 data bytes make 1500, the
            // usual Ethernet payload, so blocks need no fragmenting.
            Check(t.BlkSize >= 8 && t.BlkSize <= 1468, "blksize within the limit");
            Check(t.WindowSize >= 1 && t.WindowSize <= 64, "windowsize within the limit");
            Check(t.TimeoutMs >= 1000 && t.TimeoutMs <= 255000, "timeout within 1..255 s");
            Check(t.Oack.size() <= r->Options.size(), "no option answered that was not asked");
            const std::optional<TTftpOptionList> back = ParseTftpOack(TftpOack(t.Oack));
            Check(back && *back == t.Oack, "the answer survives its encoding");
        }
    }
    if (const std::optional<quint16> a = ParseTftpAck(d))
        Check(d.size() >= 4 && TftpAck(*a) == d.left(4), "an ACK is what it encodes");
    if (const std::optional<TTftpError> e = ParseTftpError(d))
        Check(e->Message.size() <= 512, "error texts are bounded");
    // Lower-case names let options be matched without regard to the letter case the peer sent.
    if (const std::optional<TTftpOptionList> o = ParseTftpOack(d))
        for (const auto& kv : *o)
            Check(!kv.first.isEmpty() && kv.first == kv.first.toLower(), "option names are lower case");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input needs no guard here: it is simply an empty datagram, which the parsers must
    // handle too.
    const QByteArray d(reinterpret_cast<const char*>(data), qsizetype(size));
    Bootp(d);
    Tftp(d);
    return 0;
}
