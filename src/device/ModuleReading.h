#pragma once
#include "device/DataBind.h"
#include "device/IoChannels.h"

#include <QJsonObject>
#include <QList>
#include <QString>

class TIoPanelState;
class TRegisterMap;

// What a module shows, under keys that say what each value is: the vocabulary of the
// command line's JSON and of anything that publishes a module's state as it is. Keys
// and values never depend on the language or on the window's control names; numbers
// are JSON numbers in their unit and a value not read yet is null.
//
//   information: "name", "firmware", "hardware", "mac", "clock" (ISO 8601 date and
//                time of the module's own clock, no zone) with "weekday" (1 = Monday
//                .. 7 = Sunday), each as the model has it
//   IO:          "di" and "do" (arrays, element k-1 is channel k: true, false or
//                null), "analog" with one object per channel the model reads:
//                "voltage1".."voltage4", "current1".."current4", "temperature",
//                "temperature2", each {"value", "unit", "raw", "overflow"}
namespace ModuleReading {

// One item of the module information, the reply type that fills it and the label of
// the core it fills.
struct TInfoItem {
    const char* key;   // "name", "firmware", "hardware", "mac", "clock"
    TDtaType type;     // TLabel3, TRversion, TYversion, TMACRead, Tbcd
    const char* label; // the core's label name (cxLabel3 ...), for the texts the view got
};

// Every item, in the order they are listed.
const QList<TInfoItem>& InfoItems();
// The items a full read with `map` fills: those whose registers it reads.
QList<TInfoItem> InfoItemsOf(const TRegisterMap& map);
// The values of `items` ("clock" adds "weekday"); null for what was not read, and
// for a clock (or weekday) whose digits make no date and time.
QJsonObject InfoJson(const TIoPanelState& io, const QList<TInfoItem>& items);

// The key of an analog channel: "voltage1", "current2", "temperature" (thermometer 1),
// "temperature2".
QString ChannelKey(const TIoChannel& channel);
// "di", "do" (the model's counts) and "analog" (the channels given).
QJsonObject IoJson(const TIoPanelState& io, int model, const QList<TIoChannel>& channels);

} // namespace ModuleReading
