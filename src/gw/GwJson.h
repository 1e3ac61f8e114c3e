#pragma once
#include "GwModule.h"

#include <QJsonObject>
#include <QString>

// The answer to one command, as published on …/<module>/result.
struct TGwResult {
    QString id;      // from the payload; empty when none came
    QString module;  // as the topic named it
    QString command; // "set/do/2", "set/devname", "command/restart"
    QString value;   // what was asked, as text; empty for module commands
    TGwOutcome outcome = TGwOutcome::Refused;
    QString reason;
    std::optional<bool> doReadBack;
    QStringList rowReadBack;
    bool secretRow = false; // a password row: what was written and read back is not repeated
    qint64 timeMs = 0;
};

// The payloads the gateway publishes. The vocabulary of a module's state (the keys
// of inputs, outputs, analog channels, clock and read flags) lives in State() alone.
namespace GwJson {

// {"di": [true, null, …], "do": […], "voltage1": {"value": 4.761, "unit": "V"}, …,
//  "clock": "2026-12-15 03:24:56", "firmware": "V1.2.3", "read": {"di": true, "do": true,
//  "analog": true, "clock": true}, "time": "2026-12-15T08:24:52.369Z"}
QJsonObject State(const TGwShape& shape, const TGwState& state);
// Whether `now` has nothing to say that `published` did not: the same inputs,
// outputs, read flags and firmware, and every analog value within `deadband` (0: the
// same value). The time and the module clock move on their own and do not count.
bool SameValues(const TGwShape& shape, const TGwState& published, const TGwState& now, double deadband);
// {"connection", "sent", "accepted", "timeouts", "crcErrors", "exceptions", "unexpected",
//  "rttMs": {"last", "min", "mean", "max"} (null while none was timed), "time"}
QJsonObject Stats(const TGwLinkStats& stats, qint64 timeMs);
QJsonObject Result(const TGwResult& result);
// "2026-12-15T08:24:52.369Z"
QString IsoTime(qint64 msSinceEpoch);
QByteArray Compact(const QJsonObject& o);

} // namespace GwJson
