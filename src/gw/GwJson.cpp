/*
 * Turns module states, link statistics and command results into JSON objects, and decides whether
 * a state differs enough from a published one. The functions keep no state of their own. The
 * shape, not the state, sets how many inputs, outputs and channels are written or compared, so a
 * state with short lists or absent channels still gives a complete object, with null for what is
 * unknown. State() and SameValues() share the same idea of "unknown", so they must be changed
 * together.
 */
#include "GwJson.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

// These words go into the result payloads and also into the outcome labels of the metrics, so
// changing one changes both.
QString GwOutcomeName(TGwOutcome outcome)
{
    switch (outcome) {
    case TGwOutcome::Done: return QStringLiteral("done");
    case TGwOutcome::Refused: return QStringLiteral("refused");
    case TGwOutcome::TimedOut: return QStringLiteral("timed-out");
    case TGwOutcome::Lost: return QStringLiteral("lost");
    case TGwOutcome::Cancelled: return QStringLiteral("cancelled");
    case TGwOutcome::NotSent: return QStringLiteral("not-sent");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new outcome lacks its name.
    return QStringLiteral("not-sent");
}

// resize() fills both lists with empty optionals, which State() writes as null: with diCount 2,
// "di" becomes [null, null]. The analog values stay absent, which also reads as unknown.
TGwState TGwState::Unknown(const TGwShape& shape)
{
    TGwState s;
    s.di.resize(shape.diCount);
    s.dout.resize(shape.doCount);
    return s;
}

namespace {

// An index outside the list counts as unknown, so callers may go by the shape's count without
// checking the list's length.
std::optional<bool> Bit(const QList<std::optional<bool>>& bits, int i)
{
    return i >= 0 && i < bits.size() ? bits[i] : std::nullopt;
}

QJsonArray Bits(const QList<std::optional<bool>>& bits, int count)
{
    QJsonArray a;
    for (int i = 0; i < count; ++i) {
        const std::optional<bool> b = Bit(bits, i);
        a.append(b ? QJsonValue(*b) : QJsonValue(QJsonValue::Null));
    }
    return a;
}

// A negative time means that none was measured; 0 is a real measurement and stays a number.
QJsonValue Ms(qint64 v)
{
    return v < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(double(v));
}

// Goes through Bit(), so an empty list equals a list of unknown bits, and entries past `count` are
// ignored.
bool SameBits(const QList<std::optional<bool>>& a, const QList<std::optional<bool>>& b, int count)
{
    for (int i = 0; i < count; ++i)
        if (Bit(a, i) != Bit(b, i))
            return false;
    return true;
}

} // namespace

namespace GwJson {

QString IsoTime(qint64 msSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC).toString(Qt::ISODateWithMs);
}

QByteArray Compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QJsonObject State(const TGwShape& shape, const TGwState& state)
{
    QJsonObject o;
    o.insert(QStringLiteral("di"), Bits(state.di, shape.diCount));
    o.insert(QStringLiteral("do"), Bits(state.dout, shape.doCount));
    for (const TGwChannel& c : shape.channels) {
        const auto it = state.analog.constFind(c.key);
        // JSON has no NaN or infinity, so a value that is not finite is published as null, like an
        // absent one. The unit is written in both cases.
        const bool known = it != state.analog.constEnd() && std::isfinite(*it);
        o.insert(c.key, QJsonObject{{QStringLiteral("value"), known ? QJsonValue(*it) : QJsonValue(QJsonValue::Null)},
                                    {QStringLiteral("unit"), c.unit}});
    }
    // A module with a clock keeps the key even while the time is unknown (null); one without a
    // clock never has it. The firmware below is left out until known.
    if (shape.hasClock)
        o.insert(QStringLiteral("clock"), state.clock ? QJsonValue(*state.clock) : QJsonValue(QJsonValue::Null));
    if (state.firmware)
        o.insert(QStringLiteral("firmware"), *state.firmware);
    o.insert(QStringLiteral("read"), QJsonObject{{QStringLiteral("di"), state.read.di},
                                                 {QStringLiteral("do"), state.read.dout},
                                                 {QStringLiteral("analog"), state.read.analog},
                                                 {QStringLiteral("clock"), state.read.clock}});
    o.insert(QStringLiteral("time"), IsoTime(state.timeMs));
    return o;
}

bool SameValues(const TGwShape& shape, const TGwState& published, const TGwState& now, double deadband)
{
    if (!SameBits(published.di, now.di, shape.diCount) || !SameBits(published.dout, now.dout, shape.doCount) ||
        !(published.read == now.read) || published.firmware != now.firmware)
        return false;
    for (const TGwChannel& c : shape.channels) {
        const auto a = published.analog.constFind(c.key);
        const auto b = now.analog.constFind(c.key);
        // NaN differs even from itself, so with a deadband of 0 an unreadable channel would
        // otherwise count as a change at each comparison.
        const bool knownA = a != published.analog.constEnd() && std::isfinite(*a);
        const bool knownB = b != now.analog.constEnd() && std::isfinite(*b);
        if (knownA != knownB)
            return false;
        // A difference equal to the deadband already counts as a change: with 0.5, going from 4.0
        // to 4.25 is the same, to 4.5 is not. Since `a` is the published value and not the
        // previous reading, a slow drift adds up until it is reported.
        if (knownA && (deadband > 0 ? std::fabs(*a - *b) >= deadband : *a != *b))
            return false;
    }
    return true;
}

QJsonObject Stats(const TGwLinkStats& s, qint64 timeMs)
{
    return QJsonObject{
        {QStringLiteral("connection"), s.connection},
        {QStringLiteral("sent"), double(s.sent)},
        {QStringLiteral("accepted"), double(s.accepted)},
        {QStringLiteral("timeouts"), double(s.timeouts)},
        {QStringLiteral("crcErrors"), double(s.crcErrors)},
        {QStringLiteral("exceptions"), double(s.exceptions)},
        {QStringLiteral("unexpected"), double(s.unexpected)},
        {QStringLiteral("rttMs"),
         QJsonObject{{QStringLiteral("last"), Ms(s.rttLastMs)},
                     {QStringLiteral("min"), Ms(s.rttMinMs)},
                     {QStringLiteral("mean"), s.rttMeanMs < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(s.rttMeanMs)},
                     {QStringLiteral("max"), Ms(s.rttMaxMs)}}},
        {QStringLiteral("time"), IsoTime(timeMs)},
    };
}

QJsonObject Result(const TGwResult& r)
{
    QJsonObject o;
    if (!r.id.isEmpty())
        o.insert(QStringLiteral("id"), r.id);
    o.insert(QStringLiteral("module"), r.module);
    o.insert(QStringLiteral("command"), r.command);
    // The mask keeps the key, so a reader still sees that a value was given.
    if (!r.value.isEmpty())
        o.insert(QStringLiteral("value"), r.secretRow ? QStringLiteral("***") : r.value);
    o.insert(QStringLiteral("outcome"), GwOutcomeName(r.outcome));
    if (!r.reason.isEmpty())
        o.insert(QStringLiteral("reason"), r.reason);
    // This tests whether a read-back exists, not its value: an output read back as off is
    // published as false. A secret row gets no "readBack" at all.
    if (r.doReadBack)
        o.insert(QStringLiteral("readBack"), *r.doReadBack);
    else if (!r.rowReadBack.isEmpty() && !r.secretRow)
        o.insert(QStringLiteral("readBack"), QJsonArray::fromStringList(r.rowReadBack));
    o.insert(QStringLiteral("time"), IsoTime(r.timeMs));
    return o;
}

} // namespace GwJson
