/*
 * Works out what a module offers from its model and sensor flags, with no exchange with the
 * module. Of copies the fixed facts from the catalogue, then builds a temporary register map and
 * layout to find the active analog channels, each named through ChannelKey.
 */
#include "GwShape.h"

#include "device/IoChannels.h"
#include "link/ProcessValues.h"
#include "model/GridModel.h"
#include "model/ModelLayout.h"
#include "model/RegisterMap.h"

// The pointer leads into `channels`, so it holds only until that list changes; an unknown key
// gives null.
const TGwChannel* TGwShape::Channel(const QString& key) const
{
    for (const TGwChannel& c : channels)
        if (c.key == key)
            return &c;
    return nullptr;
}

namespace GwShape {

TGwShape Of(int model, const ModelCatalog::TChannelFlags& flags)
{
    TGwShape s;
    const TModelInfo* info = ModelCatalog::Find(model);
    // An unknown model returns the default shape: model 0, no inputs, outputs or channels.
    if (!info)
        return s;
    s.model = model;
    s.modelName = QLatin1String(info->name);
    s.diCount = info->diCount;
    s.doCount = info->doCount;
    // A negative clock register marks a model without a clock.
    s.hasClock = info->reg.clock >= 0;
    // The catalogue answers through the same objects the window is built from: a
    // register map and a layout of our own, made from values we hold here.
    TProcessValues values;
    values.GSelectType = model;
    for (int n = 1; n <= 4; ++n) {
        values.SetEletric(n, flags.eletric[n - 1]);
        values.SetVoltage(n, flags.voltage[n - 1]);
    }
    TGridModel grid;
    TRegisterMap map;
    map.BindRegisters(model, values, grid);
    const TLayout layout = ModelLayout::Build(model, values, QString());
    for (const TIoChannel& c : IoChannels::Active(model, layout, map)) {
        // "voltage 2" gives the quantity "voltage" and the key "voltage2".
        const QString quantity = c.Quantity().section(QLatin1Char(' '), 0, 0);
        s.channels.append({ChannelKey(c.Quantity()), quantity, c.Unit()});
    }
    return s;
}

QString ChannelKey(const QString& quantity)
{
    const QString kind = quantity.section(QLatin1Char(' '), 0, 0);
    const QString number = quantity.section(QLatin1Char(' '), 1, 1);
    // Only the first temperature loses its number; "voltage 1" keeps it and becomes "voltage1".
    if (kind == QLatin1String("temperature") && (number.isEmpty() || number == QLatin1String("1")))
        return kind;
    return kind + number;
}

} // namespace GwShape
