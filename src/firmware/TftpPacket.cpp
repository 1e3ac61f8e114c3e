/*
 * Converts between TFTP datagrams and plain values and settles the options of a read request. The
 * parsers check the opcode, then walk the strings with NextString and OptionPairs, and return
 * nothing as soon as one part is malformed. The builders write opcode, numbers and strings in wire
 * order without validating them. NegotiateTftpOptions turns parsed options into transfer settings
 * and the matching answer. No state is kept between calls.
 */
#include "TftpPacket.h"

#include <cstring>

namespace {

// Counts the text without its terminator, so 512 characters pass and 513 are rejected.
constexpr int MaxStringBytes = 512;

// Network byte order, high byte first: 5 becomes 00 05.
void PutU16(QByteArray& out, quint16 v)
{
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}

// The caller must make sure that at + 1 lies inside the array. The casts to quint8 keep a byte
// such as 0x80 from being sign-extended into the high byte.
quint16 U16At(const QByteArray& b, qsizetype at)
{
    return quint16(quint8(b[at]) << 8 | quint8(b[at + 1]));
}

// Reads the NUL-terminated string at `pos`; moves `pos` past its terminator.
std::optional<QString> NextString(const QByteArray& b, qsizetype& pos)
{
    // At the end of the data the search finds nothing, which is how a name without a value is
    // rejected.
    const qsizetype end = b.indexOf('\0', pos);
    if (end < 0 || end - pos > MaxStringBytes)
        return std::nullopt;
    // Names and modes are netascii; Latin-1 keeps every byte as one character.
    const QString text = QString::fromLatin1(b.constData() + pos, end - pos);
    pos = end + 1;
    return text;
}

// Name/value pairs from `pos` to the end; names lower case, the first of a repeated name kept.
std::optional<TTftpOptionList> OptionPairs(const QByteArray& b, qsizetype pos)
{
    TTftpOptionList options;
    // No bytes left means an empty list, not a failure. A single stray NUL, however, reads as an
    // empty name and rejects the whole packet.
    while (pos < b.size()) {
        const std::optional<QString> name = NextString(b, pos);
        if (!name || name->isEmpty())
            return std::nullopt;
        const std::optional<QString> value = NextString(b, pos);
        if (!value)
            return std::nullopt;
        const QString key = name->toLower();
        bool seen = false;
        for (const auto& o : options)
            seen = seen || o.first == key;
        if (!seen)
            options.append({key, *value});
    }
    return options;
}

// Characters outside Latin-1 do not survive the conversion.
void PutString(QByteArray& out, const QString& s)
{
    out += s.toLatin1();
    out.append('\0');
}

// A decimal option value in [low, high]; nothing when it is not one.
std::optional<qint64> NumberIn(const QString& text, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    // toLongLong also takes a sign or leading blanks; the digit test rejects texts such as "+8"
    // and " 8".
    if (!ok || text.isEmpty() || !text.at(0).isDigit() || v < low || v > high)
        return std::nullopt;
    return v;
}

} // namespace

quint16 TftpOpcode(const QByteArray& datagram)
{
    // 0 is no TFTP opcode, so the parsers refuse a datagram that is too short without a check of
    // their own.
    return datagram.size() < 2 ? 0 : U16At(datagram, 0);
}

std::optional<TTftpRequest> ParseTftpRequest(const QByteArray& datagram)
{
    const quint16 op = TftpOpcode(datagram);
    if (op != tfRrq && op != tfWrq)
        return std::nullopt;
    // Strings begin after the two opcode bytes, and each NextString call leaves pos at the next
    // one.
    qsizetype pos = 2;
    TTftpRequest r;
    r.Opcode = op;
    const std::optional<QString> file = NextString(datagram, pos);
    if (!file || file->isEmpty())
        return std::nullopt;
    const std::optional<QString> mode = NextString(datagram, pos);
    if (!mode || mode->isEmpty())
        return std::nullopt;
    r.FileName = *file;
    r.Mode = mode->toLower();
    const std::optional<TTftpOptionList> options = OptionPairs(datagram, pos);
    if (!options)
        return std::nullopt;
    r.Options = *options;
    return r;
}

std::optional<quint16> ParseTftpAck(const QByteArray& datagram)
{
    if (datagram.size() < 4 || TftpOpcode(datagram) != tfAck)
        return std::nullopt;
    return U16At(datagram, 2);
}

std::optional<TTftpError> ParseTftpError(const QByteArray& datagram)
{
    if (datagram.size() < 4 || TftpOpcode(datagram) != tfError)
        return std::nullopt;
    TTftpError e;
    e.Code = U16At(datagram, 2);
    // Some peers leave out the terminator: take what is there.
    const qsizetype end = datagram.indexOf('\0', 4);
    // A length of -1 takes the rest of the datagram. Unlike the strings of a request, an overlong
    // message is cut at 512 bytes instead of rejected, and a bare four-byte error gives an empty
    // message.
    e.Message = QString::fromLatin1(datagram.mid(4, end < 0 ? -1 : end - 4).left(MaxStringBytes));
    return e;
}

std::optional<TTftpOptionList> ParseTftpOack(const QByteArray& datagram)
{
    if (TftpOpcode(datagram) != tfOack)
        return std::nullopt;
    return OptionPairs(datagram, 2);
}

QByteArray TftpData(quint16 block, const QByteArray& payload)
{
    QByteArray out;
    TftpDataInto(out, block, payload);
    return out;
}

// The payload must not point into the packet itself, since resize can move the storage. 512
// payload bytes give 516 in all; an empty payload gives just the header, which ends a file whose
// size is a multiple of the block size.
void TftpDataInto(QByteArray& packet, quint16 block, QByteArrayView payload)
{
    packet.resize(4 + payload.size());
    char* p = packet.data();
    p[0] = char(tfData >> 8);
    p[1] = char(tfData & 0xFF);
    p[2] = char(block >> 8);
    p[3] = char(block & 0xFF);
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!payload.isEmpty())
        memcpy(p + 4, payload.data(), size_t(payload.size()));
}

QByteArray TftpAck(quint16 block)
{
    QByteArray out;
    PutU16(out, tfAck);
    PutU16(out, block);
    return out;
}

QByteArray TftpError(quint16 code, const QString& message)
{
    QByteArray out;
    PutU16(out, tfError);
    PutU16(out, code);
    PutString(out, message);
    return out;
}

// With an empty list the result is a bare opcode, so callers decide beforehand whether an OACK is
// due.
QByteArray TftpOack(const TTftpOptionList& options)
{
    QByteArray out;
    PutU16(out, tfOack);
    for (const auto& o : options) {
        PutString(out, o.first);
        PutString(out, o.second);
    }
    return out;
}

QByteArray TftpRequest(quint16 opcode, const QString& fileName, const QString& mode, const TTftpOptionList& options)
{
    QByteArray out;
    PutU16(out, opcode);
    PutString(out, fileName);
    PutString(out, mode);
    for (const auto& o : options) {
        PutString(out, o.first);
        PutString(out, o.second);
    }
    return out;
}

// Expects lower-case names without repeats, as OptionPairs delivers them; a repeated name would be
// answered twice. The answer keeps the order of the request.
TTftpTerms NegotiateTftpOptions(const TTftpOptionList& asked, qint64 fileSize, const TTftpLimits& limits)
{
    TTftpTerms t;
    t.TimeoutMs = limits.DefaultTimeoutMs;
    // The configured limits are themselves forced into the protocol's range: a MaxBlkSize of 0
    // becomes 8.
    const int maxBlk = qBound(8, limits.MaxBlkSize, TTftpLimits::MaxBlkSizeRfc);
    const int maxWin = qBound(1, limits.MaxWindowSize, TTftpLimits::MaxWindowSizeRfc);
    for (const auto& [name, value] : asked) {
        if (name == QLatin1String("blksize")) {
            if (const auto v = NumberIn(value, 8, TTftpLimits::MaxBlkSizeRfc)) {
                // With the default limit, a request for 8192 is answered with 1468, while 1000
                // stays 1000. A request for 4 gets no answer and leaves the size at 512.
                t.BlkSize = int(qMin<qint64>(*v, maxBlk));
                t.Oack.append({name, QString::number(t.BlkSize)});
            }
        } else if (name == QLatin1String("timeout")) {
            if (const auto v = NumberIn(value, 1, 255)) {
                // The option counts in seconds and the transfer in milliseconds: "3" is echoed as
                // 3 and sets 3000.
                t.TimeoutMs = int(*v) * 1000;
                t.Oack.append({name, QString::number(*v)});
            }
        } else if (name == QLatin1String("tsize")) {
            // A reader sends 0; the answer is the size it will get.
            if (NumberIn(value, 0, 0) && fileSize >= 0)
                t.Oack.append({name, QString::number(fileSize)});
        } else if (name == QLatin1String("windowsize")) {
            if (const auto v = NumberIn(value, 1, TTftpLimits::MaxWindowSizeRfc)) {
                // With the default limit of 64, a request for 100 gets 64 and a request for 16
                // keeps 16.
                t.WindowSize = int(qMin<qint64>(*v, maxWin));
                t.Oack.append({name, QString::number(t.WindowSize)});
            }
        }
    }
    return t;
}
