/*
 * Converts between QString and code page bytes through iconv, with UTF-16LE as the text side.
 * DecodeCodePage and EncodeCodePage look up the iconv name for the number and leave the work to
 * Convert, which owns the output buffer and the descriptor. Bad input does not stop a conversion:
 * it is replaced and reported through ok.
 */
#include "CodePage.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

// The UTF-16 buffers below are handed to iconv as UTF-16LE.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

namespace {

// An empty name means the number is not handled, and callers test for that before they use iconv.
// Numbers 1250 to 1258 are built by rule, so 1251 gives CP1251.
QByteArray IconvName(int codePage)
{
    switch (codePage) {
    case 65001: return "UTF-8";
    case 936: return "CP936";
    case 950: return "CP950";
    case 932: return "CP932";
    case 949: return "CP949";
    case 874: return "CP874";
    default: break;
    }
    if (codePage >= 1250 && codePage <= 1258)
        return "CP" + QByteArray::number(codePage);
    return {};
}

// One iconv pass; on an invalid sequence the offending input unit is replaced and the
// conversion goes on, so a damaged file still yields its readable parts.
QByteArray Convert(const QByteArray& to, const QByteArray& from, QByteArrayView input, int inputUnit,
                   QByteArrayView replacement, bool* ok)
{
    bool good = true;
    QByteArray out;
    iconv_t cd = iconv_open(to.constData(), from.constData());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (ok)
            *ok = false;
        return out;
    }
    // A first guess that spares most regrowth: 100 input bytes get 416 bytes of output. The E2BIG
    // branch handles the rest.
    out.resize(input.size() * 4 + 16);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = size_t(input.size());
    char* dst = out.data();
    size_t dstLeft = size_t(out.size());
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &dstLeft) != size_t(-1))
            break;
        if (errno == E2BIG) {
            // resize can move the buffer, so the write position is kept as an offset and dst is
            // rebuilt from it.
            const qsizetype used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = size_t(out.size() - used);
            continue;
        }
        // EILSEQ or EINVAL (truncated sequence at the end): skip one unit.
        good = false;
        // iconv leaves in at the start of the sequence it refused, so skipping one unit guarantees
        // progress. Decoding the bytes 41 FF 42 as 65001 gives A, U+FFFD, B, with ok false.
        const size_t skip = qMin(size_t(inputUnit), inLeft);
        in += skip;
        inLeft -= skip;
        if (dstLeft < size_t(replacement.size())) {
            const qsizetype used = dst - out.data();
            out.resize(out.size() * 2 + replacement.size());
            dst = out.data() + used;
            dstLeft = size_t(out.size() - used);
        }
        memcpy(dst, replacement.data(), size_t(replacement.size()));
        dst += replacement.size();
        dstLeft -= size_t(replacement.size());
        // Puts the descriptor back in its initial state, so nothing left from the bad sequence
        // affects what follows.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(dst - out.data());
    iconv_close(cd);
    if (ok)
        *ok = good;
    return out;
}

} // namespace

bool IsCodePageSupported(int codePage)
{
    const QByteArray name = IconvName(codePage);
    if (name.isEmpty())
        return false;
    // A known number is not enough, since the installed iconv may lack the table; opening a
    // descriptor is the test.
    iconv_t cd = iconv_open("UTF-8", name.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(cd);
    return true;
}

QString DecodeCodePage(QByteArrayView bytes, int codePage, bool* ok)
{
    const QByteArray name = IconvName(codePage);
    if (name.isEmpty()) {
        if (ok)
            *ok = false;
        return {};
    }
    // UTF-16 output keeps the conversion free of a second decoding step.
    const char16_t replacement = u'\uFFFD';
    const QByteArray utf16 =
        Convert("UTF-16LE", name, bytes, 1, QByteArrayView(reinterpret_cast<const char*>(&replacement), 2), ok);
    // The size is in bytes, and each QChar takes two.
    return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
}

QByteArray EncodeCodePage(const QString& text, int codePage, bool* ok)
{
    const QByteArray name = IconvName(codePage);
    if (name.isEmpty()) {
        if (ok)
            *ok = false;
        return {};
    }
    // The view counts bytes, two for each UTF-16 unit, and Convert skips in steps of 2 to stay
    // aligned to whole units.
    const QByteArrayView input(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return Convert(name, "UTF-16LE", input, 2, "?", ok);
}
