/*
 * Turns raw readings into shown values, needle positions and label texts by linear interpolation
 * between the range ends. The three factories supply the ranges, and both ValueText and StepLabel
 * format their numbers through FormatFixed. Shown follows a reading beyond the range, while
 * Fraction stops at the ends.
 */
#include "ui/InstrumentScale.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

TInstrumentScale TInstrumentScale::Current()
{
    return {0, 20000, 0.0, 20.0, 3, QStringLiteral("mA"), 5, 2};
}

TInstrumentScale TInstrumentScale::Voltage()
{
    return {0, 10000, 0.0, 10.0, 3, QStringLiteral("V"), 5, 2};
}

TInstrumentScale TInstrumentScale::Temperature()
{
    return {0, 30000, -100.0, 200.0, 2, QStringLiteral("℃"), 6, 5};
}

double TInstrumentScale::Shown(int raw) const
{
    // An empty raw range would divide by zero below.
    if (RawMax == RawMin)
        return ValueMin;
    // For Temperature, raw 10000 gives -100 + 10000 * 300 / 30000 = 0.
    return ValueMin + (double(raw) - RawMin) * (ValueMax - ValueMin) / (double(RawMax) - RawMin);
}

double TInstrumentScale::Fraction(int raw) const
{
    if (RawMax == RawMin)
        return 0.0;
    return std::clamp((double(raw) - RawMin) / (double(RawMax) - RawMin), 0.0, 1.0);
}

QString TInstrumentScale::ValueText(int raw) const
{
    return FormatFixed(Shown(raw), Decimals) + QLatin1Char(' ') + Unit;
}

QString TInstrumentScale::StepLabel(int i) const
{
    const double v = ValueMin + (ValueMax - ValueMin) * i / std::max(1, Steps);
    // Whole numbers print as such; fractional steps get the one or two digits they need.
    for (int d = 0; d <= 2; ++d) {
        // Takes the first digit count at which the value is whole within a small tolerance: 2.5
        // fails at d = 0, becomes 25 at d = 1 and prints as "2.5".
        const double scaled = v * std::pow(10.0, d);
        if (std::abs(scaled - std::round(scaled)) < 1e-6)
            return FormatFixed(v, d);
    }
    return FormatFixed(v, 2);
}

QString FormatFixed(double value, int decimals)
{
    const double factor = std::pow(10.0, decimals);
    // Rounding before printing exposes a negative zero: -0.0004 with three decimals becomes -0.0
    // here.
    double rounded = std::round(value * factor) / factor;
    if (rounded == 0.0)
        rounded = 0.0; // drops the sign of -0.0
    return QString::number(rounded, 'f', decimals);
}
