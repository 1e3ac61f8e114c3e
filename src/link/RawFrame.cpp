/*
 * Turns typed hex text into the bytes of a frame, optionally closed by a CRC.
 */
#include "RawFrame.h"

#include "ModbusRtu.h"
#include "util/HexText.h"

#include <QRegularExpression>

std::optional<QByteArray> BuildRawFrame(const QString& text, bool addCrc)
{
    QString digits = text;
    digits.remove(QRegularExpression(QStringLiteral("\\s")));
    if (!IsHexDigits(digits))
        return std::nullopt;
    QByteArray bytes;
    // Clearing the lowest bit rounds down to whole pairs: "ABC" converts AB, then gets a zero
    // byte.
    if (!HexToBytes(digits.left(digits.size() & ~qsizetype(1)), bytes))
        return std::nullopt;
    if (digits.size() % 2)
        bytes.append('\0');
    if (addCrc)
        bytes = AppendCrc(bytes);
    return bytes;
}
