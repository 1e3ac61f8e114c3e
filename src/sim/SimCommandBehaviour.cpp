/*
 * Turns writes to the command register into actions of the module. CheckWrite refuses bad values
 * before anything is stored; AfterWrite then picks the command out of the stored write and calls
 * the matching module method.
 */
#include "SimCommandBehaviour.h"

#include "SimModule.h"

quint8 TSimCommandBehaviour::CheckWrite(TSimModule& module, TSimSpace space, quint16 start,
                                        const QVector<quint16>& values)
{
    if (space != TSimSpace::HoldingRegisters)
        return seNone;
    const TSimModelInfo& model = module.Model();
    // Each register of a block write is looked at, so one bad value refuses the whole write. A 0
    // written to the command register is refused too.
    for (int i = 0; i < values.size(); ++i) {
        const quint16 reg = quint16(start + i);
        const quint16 v = values[i];
        if (reg == model.commandRegister() && v != CmdRestart && v != CmdRestoreDefaults && v != CmdFactoryReset &&
            v != CmdSetAsDefaults)
            return seIllegalValue;
        if (reg == model.addressRegister() && (v < 1 || v > 253))
            return seIllegalValue;
    }
    return seNone;
}

void TSimCommandBehaviour::AfterWrite(TSimModule& module, TSimSpace space, quint16 start,
                                      const QVector<quint16>& values, qint64 nowMs)
{
    Q_UNUSED(nowMs);
    const quint16 reg = module.Model().commandRegister();
    if (space != TSimSpace::HoldingRegisters || !SimOverlaps(start, int(values.size()), reg, 1))
        return;
    // The command may sit inside a longer write: with register 179 and a start of 178 it is
    // values[1].
    const quint16 command = values[reg - start];
    // Cleared before the command runs, so the called method already finds 0 here.
    module.Bank().Set(TSimSpace::HoldingRegisters, reg, 0); // the register reads 0 again
    switch (command) {
    case CmdRestart: module.Restart(); break;
    case CmdRestoreDefaults: module.RestoreDefaults(); break;
    case CmdFactoryReset: module.FactoryReset(); break;
    case CmdSetAsDefaults: module.SaveAsDefaults(); break;
    default: break;
    }
}
