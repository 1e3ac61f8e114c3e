/*
 * Builds the payloads from which Home Assistant makes its entities for one module. Messages()
 * first prepares what the entities share (node name, device, availability), then walks the DIs,
 * the DOs and the analog channels; the local `add` merges the shared part into each object and
 * files it under its config topic. Nothing is sent or kept here, the caller gets the list. The
 * value templates read the JSON that GwJson::State() makes, so its keys and these templates must
 * change together.
 */
#include "GwHaDiscovery.h"

#include "GwJson.h"

#include <QJsonArray>
#include <QJsonObject>

namespace GwHaDiscovery {

QString HaUnit(const QString& unit)
{
    return unit == QStringLiteral("℃") ? QStringLiteral("°C") : unit;
}

QList<TGwDiscoveryMessage> Messages(const TGwConfig& config, const TGwModuleConfig& module, const TGwShape& shape,
                                    const QString& firmware)
{
    const TGwTopics topics(config.topicPrefix);
    // One arg() call fills both markers in a single pass, so a "%2" inside the gateway name stays
    // as it is. The node also starts each unique_id: a renamed gateway or module is a new device
    // to Home Assistant.
    const QString node = QStringLiteral("vekio_%1_%2").arg(config.gateway, module.name);
    QJsonObject device{{"identifiers", QJsonArray{node}},
                       {"name", module.name},
                       {"model", shape.modelName},
                       {"manufacturer", "VekIO"}};
    if (!firmware.isEmpty())
        device.insert("sw_version", firmware);
    const QJsonArray availability{
        QJsonObject{{"topic", topics.Status()}, {"payload_available", "online"}, {"payload_not_available", "offline"}},
        QJsonObject{{"topic", topics.Availability(module.name)},
                    {"payload_available", "online"},
                    {"payload_not_available", "offline"}}};
    QList<TGwDiscoveryMessage> out;
    auto add = [&](const QString& component, const QString& object, QJsonObject o) {
        o.insert("unique_id", node + QLatin1Char('_') + object);
        o.insert("object_id", node + QLatin1Char('_') + object);
        o.insert("state_topic", topics.State(module.name));
        o.insert("availability", availability);
        // Without "all", Home Assistant would follow whichever of the two topics spoke last.
        o.insert("availability_mode", "all");
        o.insert("device", device);
        out.append(
            {QStringLiteral("%1/%2/%3/%4/config").arg(config.haPrefix, component, node, object), GwJson::Compact(o)});
    };
    // Names and object ids count from 1, the JSON array from 0: di3 reads value_json.di[2]. A null
    // input renders as 'None', which Home Assistant takes as unknown, not as off.
    for (int i = 0; i < shape.diCount; ++i)
        add("binary_sensor", QStringLiteral("di%1").arg(i + 1),
            {{"name", QStringLiteral("DI %1").arg(i + 1)},
             {"value_template", QStringLiteral("{% set v = value_json.di[%1] %}{{ 'None' if v is none else "
                                               "('ON' if v else 'OFF') }}")
                                    .arg(i)}});
    for (int i = 0; i < shape.doCount; ++i) {
        QJsonObject o{{"name", QStringLiteral("DO %1").arg(i + 1)},
                      {"value_template", QStringLiteral("{% set v = value_json.do[%1] %}{{ 'None' if v is none "
                                                        "else ('on' if v else 'off') }}")
                                             .arg(i)},
                      {"state_on", "on"},
                      {"state_off", "off"},
                      {"payload_on", "on"},
                      {"payload_off", "off"}};
        if (module.commands) {
            o.insert("command_topic", topics.SetDo(module.name, i + 1));
        } else { // shown, not switched: a binary sensor has no state_on/state_off
            // payload_on and payload_off stay: the template gives lower-case words, while a binary
            // sensor expects ON and OFF by default.
            o.remove("state_on");
            o.remove("state_off");
        }
        add(module.commands ? "switch" : "binary_sensor", QStringLiteral("do%1").arg(i + 1), o);
    }
    for (const TGwChannel& c : shape.channels)
        add("sensor", c.key,
            {{"name", c.key},
             {"device_class", c.quantity},
             {"unit_of_measurement", HaUnit(c.unit)},
             {"state_class", "measurement"},
             {"value_template", QStringLiteral("{{ value_json.%1.value }}").arg(c.key)}});
    return out;
}

} // namespace GwHaDiscovery
