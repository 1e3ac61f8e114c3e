/*
 * Equips a module with its behaviours in a fixed order, adding logic rules and the clock just
 * where its bank has the registers they need.
 */
#include "SimClockBehaviour.h"
#include "SimCommandBehaviour.h"
#include "SimLivingValues.h"
#include "SimLogicBehaviour.h"
#include "SimModule.h"
#include "SimRegisterTables.h"
#include "SimReportLimits.h"

void AddStandardBehaviours(TSimModule& module, bool still)
{
    module.AddBehaviour(std::make_unique<TSimLivingValues>(module, still));
    // Logic rules run after the inputs moved, so that outputs follow at once.
    if (module.Bank().Has(TSimSpace::HoldingRegisters, SimReg::LogicFirst, 4 * SimReg::LogicCount))
        module.AddBehaviour(std::make_unique<TSimLogicBehaviour>());
    // Modules lacking these four registers get no clock, so code that looks it up must expect
    // null.
    if (module.Bank().Has(TSimSpace::HoldingRegisters, SimReg::Clock, 4))
        module.AddBehaviour(std::make_unique<TSimClockBehaviour>(still));
    module.AddBehaviour(std::make_unique<TSimCommandBehaviour>());
    module.AddBehaviour(std::make_unique<TSimReportLimits>());
}
