#pragma once
#include <QString>

// The linear raw -> shown mapping of an instrument and the text of its value.
// Raw values are the 16-bit registers of the module (µA, mV, ℃ x 100 + 10000).
class TInstrumentScale {
public:
    int RawMin = 0;
    int RawMax = 0;
    double ValueMin = 0;
    double ValueMax = 0;
    int Decimals = 3; // digits after the point; at least one digit before it
    QString Unit;
    int Steps = 5;    // labelled scale steps
    int SubSteps = 2; // divisions of each step

    static TInstrumentScale Current();     // 0..20000 -> 0..20 mA
    static TInstrumentScale Voltage();     // 0..10000 -> 0..10 V
    static TInstrumentScale Temperature(); // 0..30000 -> -100..200 ℃

    double Shown(int raw) const;
    // Beyond the range, either side.
    bool IsOverflow(int raw) const { return raw < RawMin || raw > RawMax; }
    // Where the value sits in the range, clamped to 0..1 (the needle or bar pins at the ends).
    double Fraction(int raw) const;
    // "##0.000" + " " + unit, e.g. "4.000 mA", "-100.00 ℃".
    QString ValueText(int raw) const;
    // A scale label of step `i` (0..Steps), without unit and without needless decimals.
    QString StepLabel(int i) const;
};

// "##0.000"-style number: at least one integer digit, exactly `decimals` decimals,
// and never a negative zero.
QString FormatFixed(double value, int decimals);
