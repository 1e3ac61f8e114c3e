/*
 * Maps the IO state's analog gauges to a fixed list of channels. Active narrows that list to the
 * ones a model's refresh feeds, and Value gives one channel's reading as a number; both go through
 * GaugeOf, where a negative raw value means not read yet.
 */
#include "IoChannels.h"

#include "model/RegisterMap.h"

namespace IoChannels {

const QList<TIoChannel>& All()
{
    static const QList<TIoChannel> all{
        {"Ab120Meter1", "voltage 1", "V", 1, 0},        {"Ab120Meter2", "voltage 2", "V", 2, 0},
        {"Ab120Meter3", "voltage 3", "V", 3, 0},        {"Ab120Meter4", "voltage 4", "V", 4, 0},
        {"Ab120Meter5", "current 1", "mA", 5, 0},       {"Ab120Meter6", "current 2", "mA", 6, 0},
        {"Ab120Meter7", "current 3", "mA", 7, 0},       {"Ab120Meter8", "current 4", "mA", 8, 0},
        {"AbThermometer4", "temperature 1", "℃", 0, 1}, {"AbThermometer3", "temperature 2", "℃", 0, 2},
    };
    return all;
}

QList<TIoChannel> Active(int model, const TLayout& layout, const TRegisterMap& map)
{
    // Which instruments a refresh feeds is the IO state's own knowledge: feed it
    // zeroes for every refresh read and see which instruments got a value.
    TIoPanelState probe;
    probe.SetModel(model);
    // At least one register is fed even for a zero Len, because ShowPanelAI ignores empty data and
    // the instrument would look unread.
    for (const TDataBind* entry : map.DictionaryEntries())
        if (entry->IsRefresh && entry->FunCodeR != 0 && entry->DataType == TPanelAI)
            probe.ShowPanelAI(*entry, QByteArray(2 * qMax<int>(1, entry->Len), '\0'));
    QList<TIoChannel> out;
    // A fed gauge now holds raw 0, an unfed one still -1.
    for (const TIoChannel& c : All())
        if (GaugeOf(probe, c).raw >= 0 && !layout.Inactive(QLatin1String(c.instrument)))
            out.append(c);
    return out;
}

TIoPanelState::Gauge GaugeOf(const TIoPanelState& io, const TIoChannel& channel)
{
    return channel.meter ? io.Meter(channel.meter) : io.Thermometer(channel.thermometer);
}

std::optional<double> Value(const TIoPanelState& io, const TIoChannel& channel)
{
    const TIoPanelState::Gauge g = GaugeOf(io, channel);
    if (g.raw < 0)
        return std::nullopt;
    bool ok = false;
    // The text is already scaled: raw 4000 on meter 5 reads "4.000" and gives 4.0.
    const double v = g.text.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

} // namespace IoChannels
