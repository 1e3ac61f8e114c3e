#include "Ipv4Text.h"

#include <QStringList>

std::optional<quint32> ParseIpv4Text(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (const QString& p : parts) {
        // Split keeps empty parts, so "1..2.3" gets this far. Three digits at most also keep value
        // below 1000, far from overflow.
        if (p.isEmpty() || p.size() > 3)
            return std::nullopt;
        int value = 0;
        for (QChar c : p) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            value = value * 10 + (c.unicode() - '0');
        }
        if (value > 255)
            return std::nullopt;
        address = address << 8 | quint32(value);
    }
    return address;
}

QString Ipv4Text(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

QString NormalIpv4Text(const QString& text)
{
    const std::optional<quint32> address = ParseIpv4Text(text);
    return address ? Ipv4Text(*address) : QString();
}
