#pragma once
#include "GwConfig.h"
#include "GwShape.h"
#include "GwTopics.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct TGwDiscoveryMessage {
    QString topic;      // <haPrefix>/<component>/<node>/<object>/config
    QByteArray payload; // retained JSON
};

// Home Assistant's MQTT discovery for one module: a binary_sensor per DI, a switch
// per DO, a sensor per analog channel (device class and unit), all of one device
// named after the module, with its model and firmware. Available while both the
// gateway's status and the module's availability say "online".
namespace GwHaDiscovery {
QList<TGwDiscoveryMessage> Messages(const TGwConfig& config, const TGwModuleConfig& module, const TGwShape& shape,
                                    const QString& firmware);
// Home Assistant's spelling of a unit ("°C" for "℃").
QString HaUnit(const QString& unit);
} // namespace GwHaDiscovery
