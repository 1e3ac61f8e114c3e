#pragma once
#include "SimRegisterBank.h"

#include <QVector>

class TSimModule;

// One piece of what a module does besides storing registers: its clock, its living
// inputs, its commands, its logic rules, and later its search answer and boot
// loaders. A module asks each behaviour in the order they were added.
class ISimBehaviour {
public:
    virtual ~ISimBehaviour() = default;

    // Brings the registers this behaviour keeps up to `nowMs`, before a request is served.
    virtual void Advance(TSimModule& module, qint64 nowMs)
    {
        Q_UNUSED(module);
        Q_UNUSED(nowMs);
    }
    // A write of `values` from `start` is about to be stored (address and role checks
    // have passed). Returns a Modbus exception code to refuse it, 0 to let it pass.
    virtual quint8 CheckWrite(TSimModule& module, TSimSpace space, quint16 start, const QVector<quint16>& values)
    {
        Q_UNUSED(module);
        Q_UNUSED(space);
        Q_UNUSED(start);
        Q_UNUSED(values);
        return 0;
    }
    // The write has been stored; the reply has not left yet.
    virtual void AfterWrite(TSimModule& module, TSimSpace space, quint16 start, const QVector<quint16>& values,
                            qint64 nowMs)
    {
        Q_UNUSED(module);
        Q_UNUSED(space);
        Q_UNUSED(start);
        Q_UNUSED(values);
        Q_UNUSED(nowMs);
    }
};

// True when [start, start + count) and [first, first + n) share an address.
inline bool SimOverlaps(quint16 start, int count, quint16 first, int n)
{
    return int(start) < int(first) + n && int(first) < int(start) + count;
}
