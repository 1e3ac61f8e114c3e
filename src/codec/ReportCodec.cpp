/*
 * Converts between typed engineering values and 16-bit report registers, and works out bit masks
 * and register addresses. EncodeBox is the full path for a number box: ParseNumber, a coarse size
 * check, Encode for the scale, then InRange on the result. Encode alone does not check the range,
 * so other callers have to do so before they narrow its result to 16 bits.
 */
#include "ReportCodec.h"

#include <cmath>

namespace ReportCodec {

namespace {

// Rounds away the binary noise of a decimal fraction (299.99 x 100 is 29998.999…)
// before the truncation the module's tool has always done.
qint64 Truncate(double scaled)
{
    // Six decimals are kept before the cut, so a real fraction is still dropped: 1.2345 V scales
    // to 1234.5 and becomes 1234.
    return qint64(std::trunc(std::round(scaled * 1e6) / 1e6));
}

} // namespace

qint64 Encode(TReportKind kind, double value)
{
    switch (kind) {
    case rkCurrent:
    case rkVoltage: return Truncate(value * 1000);
    // The offset keeps negative temperatures representable: -100 becomes 0, 25.5 becomes 12550 and
    // 200 becomes 30000.
    case rkTemperature: return Truncate(value * 100 + 10000);
    case rkTempChange: return Truncate(value * 100);
    }
    return 0;
}

int Largest(TReportKind kind)
{
    switch (kind) {
    case rkCurrent: return 20000;
    case rkVoltage: return 10000;
    case rkTemperature: return 30000;
    // One below 30000, because 300 itself is excluded.
    case rkTempChange: return 29999;
    }
    return 0;
}

bool InRange(TReportKind kind, qint64 registerValue)
{
    return registerValue >= 0 && registerValue <= Largest(kind);
}

QString RangeHint(TReportKind kind)
{
    switch (kind) {
    case rkCurrent: return QStringLiteral("[0-20]");
    case rkVoltage: return QStringLiteral("[0-10]");
    case rkTemperature: return QStringLiteral("[-100~200]");
    case rkTempChange: return QStringLiteral("[0-300)");
    }
    return {};
}

double Decode(TReportKind kind, quint16 registerValue)
{
    switch (kind) {
    case rkCurrent:
    case rkVoltage: return registerValue / 1000.0;
    case rkTemperature: return (int(registerValue) - 10000) / 100.0;
    case rkTempChange: return registerValue / 100.0;
    }
    return 0;
}

QLocale NumberLocale(const QLocale& locale)
{
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return l;
}

QString DecodeText(TReportKind kind, quint16 registerValue, const QLocale& locale)
{
    // The g format drops trailing zeros, so 25500 µA reads 25.5.
    return NumberLocale(locale).toString(Decode(kind, registerValue), 'g', 12);
}

std::optional<double> ParseNumber(const QString& text, const QLocale& locale)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    bool ok = false;
    const double v = NumberLocale(locale).toDouble(t, &ok);
    // An infinity or NaN may parse without an error and would break the scaling later.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

TBoxValue EncodeBox(TReportKind kind, const QString& text, const QLocale& locale)
{
    TBoxValue out;
    const std::optional<double> v = ParseNumber(text, locale);
    if (!v) {
        out.status = TBoxValue::NotANumber;
        return out;
    }
    // Far outside any range: keep the multiplication from overflowing.
    if (std::fabs(*v) > 1e9) {
        out.status = TBoxValue::OutOfRange;
        return out;
    }
    const qint64 r = Encode(kind, *v);
    if (!InRange(kind, r)) {
        out.status = TBoxValue::OutOfRange;
        return out;
    }
    // InRange has limited r to at most 30000, so the cast loses nothing.
    out.value = quint16(r);
    return out;
}

quint16 DeltaMask(const std::array<bool, 4>& voltage, const std::array<bool, 4>& current)
{
    quint16 v = 0, e = 0;
    for (int n = 0; n < 4; ++n) {
        if (voltage[n])
            v |= quint16(1u << n);
        if (current[n])
            e |= quint16(1u << n);
    }
    // Voltage channels 1 and 3 give 5, current channel 2 gives 2; the mask is 5 * 256 + 2 = 1282.
    return quint16(v * 256 + e);
}

bool DeltaMaskBit(quint16 mask, int channel, bool current)
{
    if (channel < 1 || channel > 4)
        return false;
    const quint8 byte = current ? quint8(mask & 0xFF) : quint8(mask >> 8);
    return (byte >> (channel - 1)) & 1;
}

std::optional<quint16> Word(const QByteArray& data, int index)
{
    // Both bytes of the word must exist: index 1 needs four bytes. Widening first keeps the
    // doubling from overflowing int.
    if (index < 0 || 2 * qsizetype(index) + 1 >= data.size())
        return std::nullopt;
    return quint16(quint8(data[2 * index]) << 8 | quint8(data[2 * index + 1]));
}

std::optional<TRangeWords> DecodeRange(const QByteArray& data)
{
    const auto m = Word(data, 0), lo = Word(data, 1), hi = Word(data, 2);
    if (!m || !lo || !hi)
        return std::nullopt;
    return TRangeWords{*m, *lo, *hi};
}

namespace Reg {

quint16 DoEnable(bool delta)
{
    return delta ? 1280 : 235;
}

quint16 DiEnable(bool delta)
{
    return delta ? 1281 : 236;
}

quint16 ChannelRange(bool delta, int channel, bool current)
{
    // Channels lie 24 registers apart, with current three after voltage: channel 2 has 1544 and
    // 1547.
    if (delta)
        return quint16((current ? 1523 : 1520) + 24 * (channel - 1));
    // Here current makes no difference, as a channel has one range block; channel 2 starts at 245.
    return quint16(242 + 3 * (channel - 1));
}

quint16 ChannelType(bool delta, int channel)
{
    // Channels count from 1, so the first one is at 1312 or 249, the latter right after TempType.
    return quint16((delta ? 1311 : 248) + channel);
}

quint16 ChannelChange(bool delta, int channel, bool current)
{
    if (delta)
        return quint16((current ? 1743 : 1727) + channel);
    return quint16(251 + channel);
}

} // namespace Reg

} // namespace ReportCodec
