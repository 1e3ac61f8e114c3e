#pragma once
#include "model/DataBind.h"
#include "model/ModelCatalog.h"

// A map entry of `model` as the register map makes it: start, type and the IO-panel
// target that goes with them.
inline TDataBind PanelEntry(int model, TDtaType type, quint16 start)
{
    TDataBind b;
    b.StartAddr = start;
    b.DataType = type;
    b.Panel = ModelCatalog::PanelTarget(model, type, start);
    return b;
}
