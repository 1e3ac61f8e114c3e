#pragma once
#include "IoPanelState.h"
#include "model/ModelLayout.h"

#include <QList>
#include <QString>
#include <optional>

class TRegisterMap;

// One analog instrument of the IO page as a recorded or plotted channel.
struct TIoChannel {
    const char* instrument; // objectName of its instrument
    const char* quantity;   // "voltage 1", "current 2", "temperature 1"
    const char* unit;       // "V", "mA", "℃" (UTF-8)
    int meter;              // 1..8, or 0 for a thermometer
    int thermometer;        // 1..2 when meter is 0

    QString Quantity() const { return QString::fromLatin1(quantity); }
    QString Unit() const { return QString::fromUtf8(unit); }
    // "voltage 1 (V)"
    QString Title() const { return Quantity() + QStringLiteral(" (") + Unit() + QLatin1Char(')'); }
};

namespace IoChannels {

// Every analog instrument, meters first, in the IO page's order.
const QList<TIoChannel>& All();
// The channels the auto-refresh reads on `model` with this register map and whose
// instruments do not look inactive in the layout.
QList<TIoChannel> Active(int model, const TLayout& layout, const TRegisterMap& map);
TIoPanelState::Gauge GaugeOf(const TIoPanelState& io, const TIoChannel& channel);
// The value in the channel's unit; nothing before it was read.
std::optional<double> Value(const TIoPanelState& io, const TIoChannel& channel);

} // namespace IoChannels
