/*
 * Carries out the module's logic commands, reading them afresh from the holding registers on each
 * Advance, so a changed command takes effect without being loaded. Follow conditions set their
 * coil on every pass, while threshold conditions act only on the pass where FMet turns from false
 * to true. Commands run in register order, so the last one to set a shared coil wins.
 */
#include "SimLogicBehaviour.h"

#include "SimModule.h"
#include "SimRegisterTables.h"

void TSimLogicBehaviour::Advance(TSimModule& module, qint64 nowMs)
{
    Q_UNUSED(nowMs);
    TSimRegisterBank& bank = module.Bank();
    const TSimModelInfo& m = module.Model();
    for (int i = 0; i < SimReg::LogicCount; ++i) {
        const QVector<quint16> r = bank.Read(TSimSpace::HoldingRegisters, quint16(SimReg::LogicFirst + 4 * i), 4);
        // Each register packs two bytes: 0x2001 followed by 0x0001 makes output 1 follow digital
        // input 0, as input codes for digital inputs start at 0x20.
        const quint8 input = r[0] >> 8, output = r[0] & 0xFF, action = r[1] >> 8, condition = r[1] & 0xFF;
        if (condition == lcNone || output >= m.doCount)
            continue;
        const quint16 coil = quint16(m.doStart() + output);
        if (condition == lcFollow || condition == lcFollowInverted) {
            const int di = input - 0x20;
            if (di < 0 || di >= m.diCount)
                continue;
            const quint16 state = bank.Get(TSimSpace::DiscreteInputs, quint16(m.diStart() + di));
            bank.Set(TSimSpace::Coils, coil, condition == lcFollow ? state : state ^ 1);
            continue;
        }
        if (condition != lcAtLeast && condition != lcAtMost)
            continue;
        // The input code of an analog condition is the register of its value.
        const TSimRange* range = bank.RangeAt(TSimSpace::HoldingRegisters, input);
        if (!range || range->role != TSimRole::Value)
            continue;
        const quint16 value = bank.Get(TSimSpace::HoldingRegisters, input);
        const bool met = condition == lcAtLeast ? value >= r[2] : value <= r[2];
        // FMet starts out false, so a condition that already holds on the first pass acts at once.
        // After that the coil is left alone until the value stops meeting the threshold and meets
        // it again.
        if (met && !FMet[i]) {
            const quint16 now = bank.Get(TSimSpace::Coils, coil);
            bank.Set(TSimSpace::Coils, coil, action == laClose ? 1 : action == laToggle ? now ^ 1 : 0);
        }
        FMet[i] = met;
    }
}

void TSimLogicBehaviour::AfterWrite(TSimModule& module, TSimSpace space, quint16 start, const QVector<quint16>& values,
                                    qint64 nowMs)
{
    Q_UNUSED(module);
    Q_UNUSED(nowMs);
    if (space != TSimSpace::HoldingRegisters)
        return;
    // A command that was (re)written acts again on its next crossing.
    for (int i = 0; i < SimReg::LogicCount; ++i)
        if (SimOverlaps(start, int(values.size()), quint16(SimReg::LogicFirst + 4 * i), 4))
            FMet[i] = false;
}
