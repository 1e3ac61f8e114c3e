// libFuzzer target over the simulator's request framer: what a master (or line noise)
// sends the simulated modules, in arbitrary chunks and silences. Built and run by
// scripts/fuzz.
//
// Input layout: a sequence of [control byte][chunk]. The low 6 bits of the control byte
// are the chunk length; bit 6 ends the chunk with a line silence (Flush). The same input
// is read a second time as valid requests back to back, cut into chunks the same way:
// each of them must come out as one frame, in order, with nothing around it.
#include "link/ModbusRtu.h"
#include "sim/SimRequestFramer.h"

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

bool CrcHolds(const QByteArray& frame)
{
    const int crc = CRCCheck(frame, int(frame.size() - 2));
    return quint8(crc & 0xFF) == quint8(frame[frame.size() - 2]) && quint8(crc >> 8) == quint8(frame.back());
}

void CheckPieces(const QList<TSimRequestFramer::Piece>& pieces, QByteArray& out, QList<QByteArray>* frames)
{
    for (const TSimRequestFramer::Piece& p : pieces) {
        Check(!p.bytes.isEmpty(), "no empty pieces");
        if (p.isFrame) {
            // 9 + 255: a write of the largest byte count its header can announce.
            Check(p.bytes.size() >= TSimRequestFramer::MinFrame && p.bytes.size() <= 9 + 255, "frame length bounds");
            Check(CrcHolds(p.bytes), "every frame carries its CRC");
            const int len = TSimRequestFramer::RequestLength(p.bytes, 0);
            Check(len == 0 || len == p.bytes.size(), "a request of a known code has the length its header gives");
            if (frames)
                frames->append(p.bytes);
        } else if (frames) {
            frames->append(QByteArray()); // junk: marks the place
        }
        out += p.bytes;
    }
}

// Feeds `stream` in the chunks and silences the control bytes of `data` describe
// (cycled when the stream is longer); returns every byte handed out, in order.
QByteArray FeedInChunks(const QByteArray& stream, const uint8_t* data, size_t size, QList<QByteArray>* frames,
                        bool silences)
{
    TSimRequestFramer framer;
    QByteArray out;
    qsizetype pos = 0;
    size_t ctl = 0;
    while (pos < stream.size()) {
        const uint8_t c = size ? data[ctl++ % size] : 0x3F;
        const qsizetype n = qMin<qsizetype>(qMax(1, c & 0x3F), stream.size() - pos);
        CheckPieces(framer.Feed(stream.mid(pos, n)), out, frames);
        pos += n;
        Check(framer.PendingSize() <= TSimRequestFramer::MaxPending, "pending bytes stay bounded");
        if (silences && (c & 0x40)) {
            const QByteArray rest = framer.Flush();
            Check(framer.PendingSize() == 0, "a silence empties the framer");
            out += rest;
        }
    }
    out += framer.Flush();
    return out;
}

// Valid requests made from the input: [code selector][address][payload…].
QByteArray ValidRequests(const uint8_t* data, size_t size, int* count)
{
    static const quint8 codes[] = {1, 2, 3, 4, 5, 6, 15, 16};
    QByteArray stream;
    size_t i = 0;
    *count = 0;
    while (i + 2 <= size) {
        const quint8 code = codes[data[i] % 8];
        QByteArray f;
        f.append(char(data[i + 1] % 253 + 1));
        f.append(char(code));
        i += 2;
        if (code <= 6) {
            for (int k = 0; k < 4; ++k)
                f.append(char(i < size ? data[i++] : 0));
        } else {
            const int n = i < size ? data[i++] % 248 : 0; // 9 + 247 bytes is the longest request
            f.append(char(0)).append(char(0)).append(char(0)).append(char(n * 8 > 0xFF ? 0xFF : n * 8));
            f.append(char(n));
            for (int k = 0; k < n; ++k)
                f.append(char(i < size ? data[i++] : 0));
        }
        const int crc = CRCCheck(f, int(f.size()));
        f.append(char(crc & 0xFF)).append(char(crc >> 8));
        stream += f;
        ++*count;
    }
    return stream;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Noise and whatever else: nothing is lost, duplicated or reordered.
    const QByteArray raw(reinterpret_cast<const char*>(data), qsizetype(size));
    Check(FeedInChunks(raw, data, size, nullptr, true) == raw, "every byte comes out once, in order");

    // Valid requests back to back, without silences between them: each is one frame.
    int count = 0;
    const QByteArray stream = ValidRequests(data, size, &count);
    QList<QByteArray> frames;
    Check(FeedInChunks(stream, data, size, &frames, false) == stream, "valid requests come out whole");
    Check(frames.size() == count, "one frame per valid request, and no junk");
    qsizetype pos = 0;
    for (const QByteArray& f : frames) {
        Check(!f.isEmpty() && stream.mid(pos, f.size()) == f, "frames in the order they were sent");
        pos += f.size();
    }
    return 0;
}
