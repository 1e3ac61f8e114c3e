/*
 * Gives a module moving inputs: the constructor picks the living registers and fills in start
 * values, then Advance turns elapsed clock time into whole steps that flip a digital input or move
 * the analog values. The current values are kept in the module's register bank, so each step
 * continues from whatever the bank holds. The draws come from the module's own random source, so
 * changing their order changes what a seed produces.
 */
#include "SimLivingValues.h"

#include "SimModule.h"
#include "SimRegisterTables.h"

namespace {

constexpr int TempLow = 12000, TempHigh = 13000;      // 20..30 degC
constexpr int CurrentLow = 4000, CurrentHigh = 20000; // 4..20 mA
constexpr int VoltageLow = 0, VoltageHigh = 10000;    // 0..10 V

int Uniform(std::mt19937& rnd, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(rnd);
}

} // namespace

QList<TSimLivingValues::Channel> TSimLivingValues::LivingChannels(const TSimModule& module)
{
    const TSimModelInfo& m = module.Model();
    const TSimSensors& s = module.Sensors();
    QList<Channel> out;
    // Channels count from 1 but the sensor list from 0; a channel with neither a current nor a
    // voltage sensor adds nothing.
    auto analog = [&](int n, quint16 voltageReg, quint16 currentReg) {
        if (s[n - 1] == ssCurrent)
            out.append({currentReg, CurrentLow, CurrentHigh, QStringLiteral("current %1").arg(n)});
        else if (s[n - 1] == ssVoltage)
            out.append({voltageReg, VoltageLow, VoltageHigh, QStringLiteral("voltage %1").arg(n)});
    };
    if (m.layout == TSimLayout::Omegax) {
        out.append({SimReg::TemperatureOmegax, TempLow, TempHigh, QStringLiteral("temperature")});
        analog(1, SimReg::VoltageOmegax, SimReg::CurrentOmegax);
        return out;
    }
    if (m.temperature)
        out.append({SimReg::Temperatures, TempLow, TempHigh, QStringLiteral("temperature")});
    for (int n = 1; n <= m.analogChannels; ++n)
        analog(n, quint16(SimReg::Voltages + n - 1), quint16(SimReg::Currents + n - 1));
    return out;
}

TSimLivingValues::TSimLivingValues(TSimModule& module, bool still) : FChannels(LivingChannels(module)), FStill(still)
{
    const qint64 now = module.Clock().NowMs();
    FLastInputStep = FLastAnalogStep = now;
    // Start inside the middle half of each range, and with a few inputs set.
    for (const Channel& c : FChannels) {
        // For a temperature the quarter is 250, so the start lies in 12250..12750.
        const int quarter = (c.high - c.low) / 4;
        module.Bank().Set(TSimSpace::HoldingRegisters, c.reg,
                          quint16(Uniform(module.Random(), c.low + quarter, c.high - quarter)));
    }
    const TSimModelInfo& m = module.Model();
    for (int i = 0; i < m.diCount; ++i)
        module.Bank().Set(TSimSpace::DiscreteInputs, quint16(m.diStart() + i), quint16(Uniform(module.Random(), 0, 1)));
}

void TSimLivingValues::Advance(TSimModule& module, qint64 nowMs)
{
    if (FStill)
        return;
    if (nowMs - FLastInputStep >= InputStepMs) {
        // Only whole steps are taken and the remainder is kept: 5100 ms gives two steps, moves the
        // mark by 4000 and leaves 1100 towards the next. The mark also passes the steps beyond
        // MaxCatchUpSteps, so they are skipped for good and not made up on later calls.
        const qint64 steps = (nowMs - FLastInputStep) / InputStepMs;
        FLastInputStep += steps * InputStepMs;
        for (qint64 i = 0; i < qMin<qint64>(steps, MaxCatchUpSteps); ++i)
            StepInputs(module);
    }
    if (nowMs - FLastAnalogStep >= AnalogStepMs) {
        const qint64 steps = (nowMs - FLastAnalogStep) / AnalogStepMs;
        FLastAnalogStep += steps * AnalogStepMs;
        for (qint64 i = 0; i < qMin<qint64>(steps, MaxCatchUpSteps); ++i)
            StepAnalog(module);
    }
}

void TSimLivingValues::StepInputs(TSimModule& module)
{
    const TSimModelInfo& m = module.Model();
    // Without inputs the draw below would have the invalid range 0..-1.
    if (m.diCount == 0)
        return;
    const quint16 input = quint16(m.diStart() + Uniform(module.Random(), 0, m.diCount - 1));
    module.Bank().Set(TSimSpace::DiscreteInputs, input, module.Bank().Get(TSimSpace::DiscreteInputs, input) ^ 1);
}

void TSimLivingValues::StepAnalog(TSimModule& module)
{
    // A random walk pulled gently towards the middle of the range, so that values
    // wander visibly but stay inside it.
    for (const Channel& c : FChannels) {
        const int span = c.high - c.low;
        const int v = module.Bank().Get(TSimSpace::HoldingRegisters, c.reg);
        const int middle = c.low + span / 2;
        const int step = qMax(1, span / 50);
        // The pull is a twentieth of the distance to the middle, the random part at most a
        // fiftieth of the span. A current at 20000 is pulled by -400 and shifted by at most 320,
        // so it moves down by 80 to 720.
        int next = v + (middle - v) / 20 + Uniform(module.Random(), -step, step);
        // Brings a register that was set outside the range back into it, and keeps the result fit
        // for the unsigned 16-bit cast.
        next = qBound(c.low, next, c.high);
        module.Bank().Set(TSimSpace::HoldingRegisters, c.reg, quint16(next));
    }
}
