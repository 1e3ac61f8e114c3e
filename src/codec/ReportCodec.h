#pragma once
#include <QByteArray>
#include <QLocale>
#include <QString>
#include <array>
#include <optional>

// Encodings of the active report registers, as pure functions. Decoders read only
// the bytes they are given and return nothing when there are too few.
namespace ReportCodec {

// What a number box holds; it decides the scale, the range and the hint.
enum TReportKind {
    rkCurrent,     // mA, register = µA, 0..20000
    rkVoltage,     // V, register = mV, 0..10000
    rkTemperature, // ℃, register = ℃ x 100 + 10000, 0..30000 (-100..200 ℃)
    rkTempChange,  // ℃, register = ℃ x 100, 0..29999
};

// Register value of a typed number, truncated toward zero; may lie outside the range.
qint64 Encode(TReportKind kind, double value);
// Largest register value accepted; the smallest is always 0.
int Largest(TReportKind kind);
bool InRange(TReportKind kind, qint64 registerValue);
// The range shown as the box's hint: "[0-20]", "[0-10]", "[-100~200]", "[0-300)".
QString RangeHint(TReportKind kind);
// Engineering value of a register and its shortest decimal text (25.5, 20, -5).
// Numbers are shown and read in one locale, never with a group separator: where "."
// groups thousands, "0.005" would otherwise read as 5.
QLocale NumberLocale(const QLocale& locale);
double Decode(TReportKind kind, quint16 registerValue);
QString DecodeText(TReportKind kind, quint16 registerValue, const QLocale& locale = QLocale::c());

// A typed number in the locale's format (its decimal separator, no group separator);
// nothing when the text is not a number. An empty text is 0.
std::optional<double> ParseNumber(const QString& text, const QLocale& locale = QLocale::c());

// One number box checked and encoded: the register value, or the refusal.
struct TBoxValue {
    enum { Ok, NotANumber, OutOfRange } status = Ok;
    quint16 value = 0;
};
TBoxValue EncodeBox(TReportKind kind, const QString& text, const QLocale& locale = QLocale::c());

// Enable words: 0xFFFF on, 0 off; on when the high byte is not 0.
constexpr quint16 EnableWord(bool on)
{
    return on ? 0xFFFF : 0;
}
constexpr bool EnableOn(quint16 word)
{
    return (word >> 8) != 0;
}
// The analog enable of models 13 and 14: 0x00FF current, 0xFF00 voltage; on when
// either byte is not 0.
constexpr quint16 AnalogEnableWord(bool current, bool on)
{
    return !on ? 0 : current ? 0x00FF : 0xFF00;
}
constexpr bool AnalogEnableOn(quint16 word)
{
    return word != 0;
}
// Model 17's mask: high byte voltage channels, low byte current channels, bit n - 1.
quint16 DeltaMask(const std::array<bool, 4>& voltage, const std::array<bool, 4>& current);
bool DeltaMaskBit(quint16 mask, int channel, bool current);

// Report type and trigger mode values.
enum : quint16 { rtChange = 1, rtRange = 2 };
enum : quint16 { tmNone = 0, tmInside = 1, tmOutside = 2, tmTimed = 3 };

// Big-endian word `index` of reply data.
std::optional<quint16> Word(const QByteArray& data, int index);
struct TRangeWords {
    quint16 mode = 0, lowest = 0, highest = 0;
};
std::optional<TRangeWords> DecodeRange(const QByteArray& data);

// Register addresses of both layouts. `delta` is model 17's per-channel layout;
// channels are 1..4 (1..2 on the single-enable models).
namespace Reg {
quint16 DoEnable(bool delta);
quint16 DiEnable(bool delta);
constexpr quint16 TempEnable = 237;
constexpr quint16 AnalogEnable = 238;
constexpr quint16 DeltaAnalogMask = 1283;
constexpr quint16 TempRange = 239;
constexpr quint16 TempType = 248;
constexpr quint16 TempChange = 251;
quint16 ChannelRange(bool delta, int channel, bool current);
quint16 ChannelType(bool delta, int channel);
quint16 ChannelChange(bool delta, int channel, bool current);
} // namespace Reg

} // namespace ReportCodec
