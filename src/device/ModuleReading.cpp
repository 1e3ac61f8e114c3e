/*
 * Turns the values held in a TIoPanelState into JSON objects, one for the module information and
 * one for the IO channels. InfoItemsOf narrows the fixed item table to what a register map reads,
 * and InfoJson then looks up those items by label; IoJson goes by the model's digital counts and
 * by the channels it is given. The panel state is read and not changed, and a requested value that
 * is not known keeps its key with null.
 */
#include "ModuleReading.h"

#include "IoPanelState.h"
#include "RegisterMap.h"

#include <QDate>
#include <QJsonArray>
#include <QTime>

namespace ModuleReading {

namespace {

QJsonValue TextOrNull(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// The clock label's value is "YYYY-MM-DD hh:mm:ss W", the digits as the module sent
// them in BCD: a byte that is no BCD shows as a hex digit and makes no date.
void AddClock(QJsonObject& out, const std::optional<QString>& text)
{
    // Both keys are written first, so the early returns below still leave them in the object as
    // null.
    out["clock"] = QJsonValue::Null;
    out["weekday"] = QJsonValue::Null;
    if (!text)
        return;
    const QStringList parts = text->split(QLatin1Char(' '));
    if (parts.size() != 3)
        return;
    const QDate date = QDate::fromString(parts[0], QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(parts[1], QStringLiteral("HH:mm:ss"));
    // Clock and weekday are judged apart: "2024-02-30 10:00:00 5" leaves the clock null, as there
    // is no such date, but still gives weekday 5.
    if (date.isValid() && time.isValid())
        out["clock"] = date.toString(Qt::ISODate) + QLatin1Char('T') + time.toString(Qt::ISODate);
    bool ok = false;
    const int weekday = parts[2].toInt(&ok);
    if (ok && weekday >= 1 && weekday <= 7)
        out["weekday"] = weekday;
}

QJsonValue StateJson(bool on, bool known)
{
    return known ? QJsonValue(on) : QJsonValue(QJsonValue::Null);
}

} // namespace

const QList<TInfoItem>& InfoItems()
{
    static const QList<TInfoItem> items{
        {"name", TLabel3, "cxLabel3"},  {"firmware", TRversion, "cxLabel1"}, {"hardware", TYversion, "cxLabel6"},
        {"mac", TMACRead, "cxLabel24"}, {"clock", Tbcd, "cxLabelDateTime"},
    };
    return items;
}

QList<TInfoItem> InfoItemsOf(const TRegisterMap& map)
{
    QList<TInfoItem> out;
    const QList<const TDataBind*> entries = map.DictionaryEntries();
    // The table is the outer loop so that the result keeps its order, and the break below adds an
    // item once even when several entries share its type.
    for (const TInfoItem& item : InfoItems())
        for (const TDataBind* e : entries)
            if (e->DataType == item.type && e->FunCodeR != 0) {
                out.append(item);
                break;
            }
    return out;
}

QJsonObject InfoJson(const TIoPanelState& io, const QList<TInfoItem>& items)
{
    QJsonObject out;
    for (const TInfoItem& item : items) {
        const std::optional<QString> value = io.Info(QLatin1String(item.label));
        if (item.type == Tbcd)
            AddClock(out, value);
        else
            out[QLatin1String(item.key)] = TextOrNull(value);
    }
    return out;
}

QString ChannelKey(const TIoChannel& c)
{
    if (c.meter >= 1 && c.meter <= 4)
        return QStringLiteral("voltage%1").arg(c.meter);
    // Meters 5 to 8 count from 1 again, so meter 6 becomes "current2"; a meter outside 1..8 leaves
    // the thermometer number to decide.
    if (c.meter >= 5 && c.meter <= 8)
        return QStringLiteral("current%1").arg(c.meter - 4);
    return c.thermometer == 1 ? QStringLiteral("temperature") : QStringLiteral("temperature%1").arg(c.thermometer);
}

QJsonObject IoJson(const TIoPanelState& io, int model, const QList<TIoChannel>& channels)
{
    QJsonArray di, dout;
    for (int n = 1; n <= TIoPanelState::DiCount(model); ++n)
        di.append(StateJson(io.Led(n), io.LedKnown(n)));
    for (int n = 1; n <= TIoPanelState::DoCount(model); ++n)
        dout.append(StateJson(io.SwitchState(n).on, io.SwitchState(n).known));
    QJsonObject analog;
    for (const TIoChannel& c : channels) {
        const TIoPanelState::Gauge g = IoChannels::GaugeOf(io, c);
        const std::optional<double> value = IoChannels::Value(io, c);
        // A negative raw count or a missing value makes value, raw and overflow null together,
        // while the unit is still given.
        const bool read = g.raw >= 0 && value;
        analog[ChannelKey(c)] = QJsonObject{{"value", read ? QJsonValue(*value) : QJsonValue()},
                                            {"unit", c.Unit()},
                                            {"raw", read ? QJsonValue(g.raw) : QJsonValue()},
                                            {"overflow", read ? QJsonValue(g.overflow) : QJsonValue()}};
    }
    return QJsonObject{{"di", di}, {"do", dout}, {"analog", analog}};
}

} // namespace ModuleReading
