/*
 * Decides whether a write to holding registers would leave report and logic settings in a state
 * the module accepts. CheckWrite first tests each written register on its own, then rebuilds every
 * logic command the write touches from stored and new registers and tests it as a whole, because
 * its fields depend on each other. Nothing is stored here; the bank is only read, and the result
 * is an error code.
 */
#include "SimReportLimits.h"

#include "SimModule.h"
#include "SimRegisterTables.h"

namespace {

// Largest analog values in register units.
constexpr int Microamperes = 20000;
constexpr int Millivolts = 10000;
constexpr int TemperatureTop = 30000; // 200 ℃ as ℃ x 100 + 10000

bool EnableOk(quint16 v)
{
    return v == 0 || v == 0xFFFF;
}
bool TypeOk(quint16 v)
{
    return v == 1 || v == 2;
}
bool ModeOk(quint16 v)
{
    return v <= 3;
}

// Checks one report register; registers that are not report registers pass.
bool ReportValueOk(const TSimModule& module, quint16 reg, quint16 v)
{
    // Both channels are judged by the first sensor: voltage caps their limits and change values at
    // 10000, any other kind at 20000.
    const int shared = module.Sensors()[0] == ssVoltage ? Millivolts : Microamperes;
    switch (reg) {
    case 235:
    case 236:
    case 237:
    case 1280:
    case 1281: return EnableOk(v);
    // One half of the word may be on, but not both: 0xFFFF is refused.
    case 238: return v == 0 || v == 0x00FF || v == 0xFF00;
    case 1283: return (v & 0xF0F0) == 0;
    case 239:
    case 242:
    case 245: return ModeOk(v);
    case 240:
    case 241: return v <= TemperatureTop;
    case 243:
    case 244:
    case 246:
    case 247:
    case 252:
    case 253: return v <= shared;
    case 248:
    case 249:
    case 250: return TypeOk(v);
    case 251: return v < TemperatureTop;
    default: break;
    }
    if (reg >= 1312 && reg <= 1315)
        return TypeOk(v);
    if (reg >= 1728 && reg <= 1731)
        return v <= Millivolts;
    if (reg >= 1744 && reg <= 1747)
        return v <= Microamperes;
    // Channels lie 24 registers apart: n = 2 gives the mode registers 1568 and 1571, so 1569 and
    // 1570 are capped at 10000 and 1572 and 1573 at 20000.
    for (int n = 0; n < 4; ++n) {
        const int voltage = 1520 + 24 * n, current = 1523 + 24 * n;
        if (reg == voltage || reg == current)
            return ModeOk(v);
        if (reg > voltage && reg < voltage + 3)
            return v <= Millivolts;
        if (reg > current && reg < current + 3)
            return v <= Microamperes;
    }
    return true;
}

// The largest threshold of an analog input code, or -1 when the code names none.
int ThresholdTop(const TSimModule& module, quint8 input)
{
    // An input code is itself a holding register address: 90 falls in the voltages and gives
    // 10000, while 106, the clock, has another role and gives -1.
    const TSimRange* r = module.Bank().RangeAt(TSimSpace::HoldingRegisters, input);
    if (!r || r->role != TSimRole::Value)
        return -1;
    if (input >= SimReg::Currents)
        return Microamperes;
    if (input >= SimReg::Voltages)
        return Millivolts;
    return TemperatureTop;
}

bool LogicCommandOk(const TSimModule& module, const QVector<quint16>& r)
{
    const TSimModelInfo& m = module.Model();
    const quint8 input = r[0] >> 8, output = r[0] & 0xFF, action = r[1] >> 8, condition = r[1] & 0xFF;
    if (output >= m.doCount || action > 3)
        return false;
    // With four inputs, 0x20 to 0x23 count as digital and 0x30 to 0x33 as button; a model without
    // inputs matches neither.
    const bool digital = input >= 0x20 && input < 0x20 + m.diCount;
    const bool button = input >= 0x30 && input < 0x30 + m.diCount;
    switch (condition) {
    case 0: return true;
    case 1:
    case 2: return input == 0 || digital;
    case 0xFF: return input == 0 || button;
    case 3:
    case 4: {
        if (input == 0)
            return r[2] == 0;
        const int top = ThresholdTop(module, input);
        return top >= 0 && r[2] <= top;
    }
    default: return false;
    }
}

} // namespace

quint8 TSimReportLimits::CheckWrite(TSimModule& module, TSimSpace space, quint16 start, const QVector<quint16>& values)
{
    if (space != TSimSpace::HoldingRegisters)
        return seNone;
    for (int i = 0; i < values.size(); ++i)
        if (!ReportValueOk(module, quint16(start + i), values[i]))
            return seIllegalValue;
    const TSimRegisterBank& bank = module.Bank();
    for (int k = 0; k < SimReg::LogicCount; ++k) {
        const quint16 first = quint16(SimReg::LogicFirst + 4 * k);
        if (!SimOverlaps(start, int(values.size()), first, 4) || !bank.Has(TSimSpace::HoldingRegisters, first, 4))
            continue;
        // The command as it would stand after the write.
        QVector<quint16> r = bank.Read(TSimSpace::HoldingRegisters, first, 4);
        // A write may cover only part of a command: one value at 143 replaces r[1], and the other
        // three registers keep their stored values.
        for (int j = 0; j < 4; ++j) {
            const int at = first + j - start;
            if (at >= 0 && at < values.size())
                r[j] = values[at];
        }
        if (!LogicCommandOk(module, r))
            return seIllegalValue;
    }
    return seNone;
}
