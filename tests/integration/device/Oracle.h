/*
 * Turns the register words bound to a grid row into the texts its editors must show, or into no
 * value when a register is absent or the data type has no reading here. Words are taken high byte
 * first.
 */
#pragma once
#include "model/DataBind.h"

#include <QMap>
#include <QStringList>
#include <optional>

// What a grid row must show for the registers a module holds: an independent,
// plain reading of the register words (the test's own, not the product's decoder).
inline std::optional<QStringList> ExpectedRow(const TDataBind& b, const QMap<quint16, quint16>& regs)
{
    QList<quint16> w;
    for (int i = 0; i < b.Len; ++i) {
        const quint16 reg = quint16(b.StartAddr + i);
        if (!regs.contains(reg))
            return std::nullopt;
        w.append(regs.value(reg));
    }
    // The cases index w directly, so Len must cover the words a type uses: one for Tdata, two for
    // Tip.
    switch (b.DataType) {
    case Tstring: {
        QByteArray bytes;
        for (quint16 x : w) {
            bytes.append(char(x >> 8));
            bytes.append(char(x & 0xFF));
        }
        // Text ends at the first zero byte, or fills all the registers if there is none.
        const qsizetype nul = bytes.indexOf('\0');
        return QStringList{QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul))};
    }
    case Tdata:
    case TTCPPort: return QStringList{QString::number(w[0])};
    case Tchoice: return QStringList{QString::number(w[0] & 0xFF)};
    case Tip:
        return QStringList{
            QStringLiteral("%1.%2.%3.%4").arg(w[0] >> 8).arg(w[0] & 0xFF).arg(w[1] >> 8).arg(w[1] & 0xFF)};
    case TCalibration: return QStringList{QString::number(w[0]), QString::number(w[1])};
    // The rate spans three bytes: 0x01C2 and 0x001B give 450 * 256 + 0 = 115200. The low byte 0x1B
    // then gives EVEN, 8 data bits and 1 stop bit.
    case TRFC2217: {
        const int lc = w[1] & 0xFF;
        static const char* const parities[] = {"ODD", "EVEN", "MARK", "SPACE"};
        const QString parity = (lc & 8) ? QLatin1String(parities[(lc >> 4) & 3]) : QStringLiteral("NONE");
        return QStringList{QString::number(int(w[0]) * 256 + (w[1] >> 8)), parity, QString::number(5 + (lc & 3)),
                           QString::number((lc & 4) ? 2 : 1)};
    }
    default: return std::nullopt;
    }
}
