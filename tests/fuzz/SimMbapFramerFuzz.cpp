// libFuzzer target over the simulator's Modbus TCP framer: what a client sends the
// Modbus TCP endpoint, in arbitrary chunks and silences. Built and run by scripts/fuzz.
//
// Input layout: a sequence of [control byte][chunk]. The low 6 bits of the control byte
// are the chunk length; bit 6 ends the chunk with a silence (Flush). The same input is
// read a second time as well-formed requests back to back, cut into chunks the same
// way: each of them must come out as one request, in order, with nothing dropped.
#include "sim/SimMbapFramer.h"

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

int Word(const QByteArray& b, int i)
{
    return quint8(b[i]) << 8 | quint8(b[i + 1]);
}

void CheckPieces(const QList<TSimMbapFramer::Piece>& pieces, QByteArray& out, QList<QByteArray>* requests, int* dropped)
{
    for (const TSimMbapFramer::Piece& p : pieces) {
        Check(!p.bytes.isEmpty(), "no empty pieces");
        if (p.isRequest) {
            Check(p.bytes.size() >= 8 && p.bytes.size() <= 6 + TSimMbapFramer::MaxLength, "request length bounds");
            Check(Word(p.bytes, 2) == 0, "a request has protocol id 0");
            Check(Word(p.bytes, 4) == p.bytes.size() - 6, "a request has the length its header gives");
            Check(p.why.isEmpty(), "a request has no reason to be dropped");
            if (requests)
                requests->append(p.bytes);
        } else {
            Check(!p.why.isEmpty(), "a dropped piece says why");
            ++*dropped;
        }
        out += p.bytes;
    }
}

QByteArray FeedInChunks(const QByteArray& stream, const uint8_t* data, size_t size, QList<QByteArray>* requests,
                        int* dropped, bool silences)
{
    TSimMbapFramer framer;
    QByteArray out;
    qsizetype pos = 0;
    size_t ctl = 0;
    while (pos < stream.size()) {
        const uint8_t c = size ? data[ctl++ % size] : 0x3F;
        const qsizetype n = qMin<qsizetype>(qMax(1, c & 0x3F), stream.size() - pos);
        CheckPieces(framer.Feed(stream.mid(pos, n)), out, requests, dropped);
        pos += n;
        Check(framer.PendingSize() <= TSimMbapFramer::MaxPending, "pending bytes stay bounded");
        if (silences && (c & 0x40)) {
            out += framer.Flush();
            Check(framer.PendingSize() == 0, "a silence empties the framer");
        }
    }
    out += framer.Flush();
    return out;
}

// Well-formed requests made from the input: [code selector][unit][payload…].
QByteArray ValidRequests(const uint8_t* data, size_t size, int* count)
{
    static const quint8 codes[] = {1, 2, 3, 4, 5, 6, 15, 16, 8, 43};
    QByteArray stream;
    size_t i = 0;
    *count = 0;
    while (i + 2 <= size) {
        const quint8 code = codes[data[i] % 10];
        QByteArray pdu;
        pdu.append(char(code));
        const char unit = char(data[i + 1]);
        i += 2;
        if (code <= 6) {
            for (int k = 0; k < 4; ++k)
                pdu.append(char(i < size ? data[i++] : 0));
        } else if (code == 15 || code == 16) {
            const int n = i < size ? data[i++] % 247 : 0; // 7 + 246 bytes is the longest request
            pdu.append(char(0)).append(char(0)).append(char(0)).append(char(1)).append(char(n));
            for (int k = 0; k < n; ++k)
                pdu.append(char(i < size ? data[i++] : 0));
        } else { // a code without a fixed layout: cut by its length
            const int n = i < size ? data[i++] % 40 : 0;
            for (int k = 0; k < n; ++k)
                pdu.append(char(i < size ? data[i++] : 0));
        }
        QByteArray f;
        f.append(char(*count >> 8)).append(char(*count & 0xFF)).append(char(0)).append(char(0));
        f.append(char((pdu.size() + 1) >> 8)).append(char((pdu.size() + 1) & 0xFF)).append(unit);
        stream += f + pdu;
        ++*count;
    }
    return stream;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Anything at all: nothing is lost, duplicated or reordered.
    const QByteArray raw(reinterpret_cast<const char*>(data), qsizetype(size));
    int dropped = 0;
    Check(FeedInChunks(raw, data, size, nullptr, &dropped, true) == raw, "every byte comes out once, in order");

    // Well-formed requests back to back, without silences: each is one request.
    int count = 0;
    const QByteArray stream = ValidRequests(data, size, &count);
    QList<QByteArray> requests;
    dropped = 0;
    Check(FeedInChunks(stream, data, size, &requests, &dropped, false) == stream, "valid requests come out whole");
    Check(dropped == 0 && requests.size() == count, "one request per valid request, and nothing dropped");
    qsizetype pos = 0;
    for (const QByteArray& r : requests) {
        Check(stream.mid(pos, r.size()) == r, "requests in the order they were sent");
        pos += r.size();
    }
    return 0;
}
