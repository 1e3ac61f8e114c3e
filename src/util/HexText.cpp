/*
 * Converts bytes to hex text and back, and checks texts for hex digits. HexToBytes, IsHexDigits
 * and IsMacText all rest on HexValue, so they accept the same digits.
 */
#include "HexText.h"

QString BytesToHex(const QByteArray& bytes, const QString& separator)
{
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    out.reserve(bytes.size() * (2 + separator.size()));
    for (char c : bytes) {
        // A plain char may be signed, and a byte such as 0xA5 would then give a negative table
        // index.
        const auto b = static_cast<unsigned char>(c);
        out.append(QLatin1Char(digits[b >> 4]));
        out.append(QLatin1Char(digits[b & 0x0F]));
        out.append(separator);
    }
    return out;
}

static int HexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

bool HexToBytes(const QString& text, QByteArray& out)
{
    out.clear();
    QString digits;
    digits.reserve(text.size());
    // Blanks go before pairing, so they may even split a pair: "0 10 3" reads as 01 03.
    for (QChar c : text)
        if (!c.isSpace())
            digits.append(c);
    QByteArray bytes;
    bytes.reserve(digits.size() / 2);
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2) {
        const int hi = HexValue(digits[i]);
        const int lo = HexValue(digits[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes.append(static_cast<char>(hi * 16 + lo));
    }
    // Handed over only once all pairs are read, so a bad pair midway leaves out empty.
    out = bytes;
    return true;
}

bool IsHexDigits(const QString& text)
{
    for (QChar c : text)
        if (HexValue(c) < 0)
            return false;
    return true;
}

bool IsMacText(const QString& text)
{
    return text.size() == 12 && IsHexDigits(text);
}
