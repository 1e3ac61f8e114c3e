#pragma once
#include "model/ModelCatalog.h"

#include <QList>
#include <QStringList>

// A model and the sensor choices tests run it with, as the selection dialog takes
// them: the simulator gets the same sensors as the channel flags the program is
// given, both from this one record.
struct TModelSetup {
    int model = 0;
    QList<ModelCatalog::TSensor> sensors;

    // --model and, for a model with analog choices, --sensors of vekio-sim.
    QStringList SimArgs() const;
    // The catalogue's channel flags of the choices, set on the process-wide values
    // (all cleared for a model without choices or with choices missing).
    void ApplyFlags() const;
};

// The nine models with the sensors the tests and the screenshots use.
QList<TModelSetup> AllModelSetups();
// The setup of `model` from that list ({model, no sensors} for any other number).
TModelSetup SetupOf(int model);
