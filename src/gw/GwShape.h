#pragma once
#include "model/ModelCatalog.h"

#include <QList>
#include <QString>

// One analog channel as the gateway names it in payloads, metrics and discovery.
struct TGwChannel {
    QString key;      // "voltage1", "current2", "temperature" (a second one: "temperature2")
    QString quantity; // "voltage", "current", "temperature"
    QString unit;     // "V", "mA", "℃"
    bool operator==(const TGwChannel&) const = default;
};

// What a module has, known from its model and sensors without asking it.
struct TGwShape {
    int model = 0;
    QString modelName; // "LAMDA-NW"
    int diCount = 0;
    int doCount = 0;
    QList<TGwChannel> channels; // the active analog channels, in the IO page's order
    bool hasClock = false;

    const TGwChannel* Channel(const QString& key) const;
};

namespace GwShape {
// The shape of `model` with the channel flags its sensors give; the channels are
// those the auto-refresh reads and the IO page shows active.
TGwShape Of(int model, const ModelCatalog::TChannelFlags& flags);
// "voltage 1" → "voltage1", "temperature 1" → "temperature", "temperature 2" → "temperature2".
QString ChannelKey(const QString& quantity);
} // namespace GwShape
