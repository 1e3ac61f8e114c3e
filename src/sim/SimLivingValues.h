#pragma once
#include "SimBehaviour.h"

#include <QList>

// Inputs that change over time and analog values that drift inside their ranges.
// Everything follows the module's clock and random source, so a run with a fixed
// seed and a scripted clock is repeatable. Only the analog registers of the sensor
// kind fitted to a channel carry a living value; the others stay 0.
class TSimLivingValues : public ISimBehaviour {
public:
    // One digital input flips every InputStepMs; analog values take a step every AnalogStepMs.
    static constexpr qint64 InputStepMs = 2000;
    static constexpr qint64 AnalogStepMs = 500;
    // After a long pause only this many steps are caught up.
    static constexpr int MaxCatchUpSteps = 64;

    struct Channel {
        quint16 reg; // holding register of the value
        int low;     // range of the value in register units
        int high;
        QString what;
    };

    // `still`: the values of the start are kept, nothing moves.
    explicit TSimLivingValues(TSimModule& module, bool still = false);
    void Advance(TSimModule& module, qint64 nowMs) override;

    const QList<Channel>& Channels() const { return FChannels; }

    // The living analog registers of a module of this model and sensor fit:
    // temperatures 20..30 degC as degC x 100 + 10000, currents 4..20 mA as uA,
    // voltages 0..10 V as mV.
    static QList<Channel> LivingChannels(const TSimModule& module);

private:
    void StepInputs(TSimModule& module);
    void StepAnalog(TSimModule& module);

    QList<Channel> FChannels;
    bool FStill;
    qint64 FLastInputStep;
    qint64 FLastAnalogStep;
};
