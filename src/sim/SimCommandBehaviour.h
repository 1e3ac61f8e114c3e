#pragma once
#include "SimBehaviour.h"

// The command register (179, or 25068 on model 19) and the address register it
// works with: 0x0001 restart, 0x0002 restore defaults, 0x5555 factory reset, 0xAAAA
// keep the current settings as defaults. Other command values and addresses outside
// 1..253 are refused with "illegal data value".
class TSimCommandBehaviour : public ISimBehaviour {
public:
    static constexpr quint16 CmdRestart = 0x0001;
    static constexpr quint16 CmdRestoreDefaults = 0x0002;
    static constexpr quint16 CmdFactoryReset = 0x5555;
    static constexpr quint16 CmdSetAsDefaults = 0xAAAA;

    quint8 CheckWrite(TSimModule& module, TSimSpace space, quint16 start, const QVector<quint16>& values) override;
    void AfterWrite(TSimModule& module, TSimSpace space, quint16 start, const QVector<quint16>& values,
                    qint64 nowMs) override;
};
