/*
 * Keeps the gateway's Prometheus metrics in one registry and can serve them over HTTP. The
 * constructor registers the families, AddModule() makes a module's fixed series, and the calls
 * that report polls, states, availability and link counts then find that module in FModules and do
 * nothing when it was never added. Series for inputs, outputs and analog channels come and go with
 * their values, so an unknown value is missing rather than shown as 0. Listen() and Text() both
 * read the same registry, so Text() works without a server.
 */
#include "GwMetrics.h"

#include <prometheus/counter.h>
#include <prometheus/exposer.h>
#include <prometheus/family.h>
#include <prometheus/gauge.h>
#include <prometheus/histogram.h>
#include <prometheus/registry.h>
#include <prometheus/text_serializer.h>

#include <cmath>
#include <exception>

using namespace prometheus;

namespace {
std::string S(const QString& s)
{
    return s.toStdString();
}
// Upper bounds in seconds, shared by the poll and round-trip histograms, which is why both divide
// their milliseconds by 1000: 42 ms is observed as 0.042 and falls under the 0.05 bound.
const Histogram::BucketBoundaries kSeconds{0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5};
} // namespace

// References into the registry, which owns the families. The constructor fills this by position
// and many fields have the same type, so the order here must match the order there: two swapped
// counters would still compile and report under each other's names.
struct TGwMetrics::TFamilies {
    Family<Gauge>& up;
    Family<Gauge>& di;
    Family<Gauge>& dout;
    Family<Gauge>& analog;
    Family<Counter>& polls;
    Family<Counter>& late;
    Family<Histogram>& pollSeconds;
    Family<Counter>& requests;
    Family<Counter>& accepted;
    Family<Counter>& timeouts;
    Family<Counter>& crcErrors;
    Family<Counter>& exceptions;
    Family<Counter>& unexpected;
    Family<Histogram>& rtt;
    Family<Counter>& commands;
    Family<Gauge>& mqttConnected;
    Family<Counter>& mqttReconnects;
};

// What is kept per module, so that updates reach their series without a lookup by labels. The
// families own the metrics behind these pointers. The six link counters have no initial value;
// AddModule() sets them before the module enters FModules.
struct TGwMetrics::TModule {
    TGwShape shape;
    Gauge* up = nullptr;
    QList<Gauge*> di, dout;        // nullptr while unknown
    QHash<QString, Gauge*> analog; // absent while unknown
    Counter* late = nullptr;
    Histogram* pollSeconds = nullptr;
    Histogram* rtt = nullptr;
    Counter *requests, *accepted, *timeouts, *crcErrors, *exceptions, *unexpected;
    TGwLinkStats last;
};

TGwMetrics::TGwMetrics(const QString& gateway) : FRegistry(std::make_shared<Registry>())
{
    // Constant labels: each family carries them, so its series need to add only their own.
    const Labels g{{"gateway", S(gateway)}};
    auto& r = *FRegistry;
    FFamilies.reset(new TFamilies{
        BuildGauge()
            .Name("vekio_gw_module_up")
            .Help("1 while the module answers its polls, 0 once it is offline")
            .Labels(g)
            .Register(r),
        BuildGauge()
            .Name("vekio_gw_di")
            .Help("Digital input state (1 on, 0 off); absent while unknown")
            .Labels(g)
            .Register(r),
        BuildGauge()
            .Name("vekio_gw_do")
            .Help("Digital output state (1 on, 0 off); absent while unknown")
            .Labels(g)
            .Register(r),
        BuildGauge()
            .Name("vekio_gw_analog")
            .Help("Analog channel value in its unit; absent while unknown")
            .Labels(g)
            .Register(r),
        BuildCounter().Name("vekio_gw_polls_total").Help("Polls by outcome").Labels(g).Register(r),
        BuildCounter()
            .Name("vekio_gw_polls_late_total")
            .Help("Polls that started after their time")
            .Labels(g)
            .Register(r),
        BuildHistogram()
            .Name("vekio_gw_poll_duration_seconds")
            .Help("Time from a poll's start to its end")
            .Labels(g)
            .Register(r),
        BuildCounter().Name("vekio_gw_link_requests_total").Help("Requests sent").Labels(g).Register(r),
        BuildCounter().Name("vekio_gw_link_replies_total").Help("Replies accepted").Labels(g).Register(r),
        BuildCounter().Name("vekio_gw_link_timeouts_total").Help("Requests timed out").Labels(g).Register(r),
        BuildCounter()
            .Name("vekio_gw_link_crc_errors_total")
            .Help("Replies that failed their CRC")
            .Labels(g)
            .Register(r),
        BuildCounter().Name("vekio_gw_link_exceptions_total").Help("Exception replies").Labels(g).Register(r),
        BuildCounter()
            .Name("vekio_gw_link_unexpected_total")
            .Help("Frames that answered no request in flight")
            .Labels(g)
            .Register(r),
        BuildHistogram().Name("vekio_gw_link_rtt_seconds").Help("Request round-trip time").Labels(g).Register(r),
        BuildCounter().Name("vekio_gw_commands_total").Help("Commands by outcome").Labels(g).Register(r),
        BuildGauge().Name("vekio_gw_mqtt_connected").Help("1 while connected to the broker").Labels(g).Register(r),
        BuildCounter()
            .Name("vekio_gw_mqtt_reconnects_total")
            .Help("Connections to the broker after the first")
            .Labels(g)
            .Register(r),
    });
    // Making these two series now lets them show 0 before the first connection. The poll and
    // command counters, by contrast, appear with the first event of each outcome.
    FFamilies->mqttConnected.Add({}).Set(0);
    FFamilies->mqttReconnects.Add({});
}

TGwMetrics::~TGwMetrics()
{
    FExposer.reset(); // its threads end before the registry goes
}

// On failure `error` gets the reason and no server is left, while the metrics themselves go on
// being counted.
bool TGwMetrics::Listen(const QString& address, quint16 port, QString& error)
{
    try {
        // The exposer starts listening in its constructor and throws when it cannot, for instance
        // when the port is taken. The 2 is its number of worker threads.
        FExposer = std::make_unique<Exposer>(S(QStringLiteral("%1:%2").arg(address).arg(port)), 2);
        FExposer->RegisterCollectable(FRegistry);
        const std::vector<int> ports = FExposer->GetListeningPorts();
        // With port 0 the system picks a free one, so the real port has to be asked for.
        FPort = ports.empty() ? port : quint16(ports.front());
        return true;
    } catch (const std::exception& e) {
        error = QStringLiteral("cannot serve metrics on %1:%2: %3")
                    .arg(address)
                    .arg(port)
                    .arg(QString::fromLocal8Bit(e.what()));
        FExposer.reset();
        return false;
    }
}

// Must come before the module's first report. The input and output lists get their length here but
// hold null pointers; State() makes a gauge once a value is known.
void TGwMetrics::AddModule(const TGwModuleConfig& config, const TGwShape& shape)
{
    auto m = std::make_shared<TModule>();
    const std::string name = S(config.name);
    m->shape = shape;
    m->up = &FFamilies->up.Add({{"module", name}, {"model", S(shape.modelName)}});
    // A module counts as down until Availability() says otherwise.
    m->up->Set(0);
    m->di.resize(shape.diCount);
    m->dout.resize(shape.doCount);
    m->late = &FFamilies->late.Add({{"module", name}});
    m->pollSeconds = &FFamilies->pollSeconds.Add({{"module", name}}, kSeconds);
    m->rtt = &FFamilies->rtt.Add({{"module", name}}, kSeconds);
    m->requests = &FFamilies->requests.Add({{"module", name}});
    m->accepted = &FFamilies->accepted.Add({{"module", name}});
    m->timeouts = &FFamilies->timeouts.Add({{"module", name}});
    m->crcErrors = &FFamilies->crcErrors.Add({{"module", name}});
    m->exceptions = &FFamilies->exceptions.Add({{"module", name}});
    m->unexpected = &FFamilies->unexpected.Add({{"module", name}});
    FModules.insert(config.name, m);
}

// One poll gives one duration but may hold several requests, so each of its round trips is
// observed on its own.
void TGwMetrics::Polled(const QString& module, const TGwPollResult& result, qint64 durationMs, bool late)
{
    const auto m = FModules.value(module);
    if (!m)
        return;
    // Add() returns the existing series when the labels are already known, so this counts on
    // instead of starting again.
    FFamilies->polls.Add({{"module", S(module)}, {"outcome", S(GwOutcomeName(result.outcome))}}).Increment();
    if (late)
        m->late->Increment();
    m->pollSeconds->Observe(double(durationMs) / 1000.0);
    for (int ms : result.roundTripsMs)
        m->rtt->Observe(double(ms) / 1000.0);
}

// Brings the gauges in line with `state`. An input that goes on, unknown, off has a gauge at 1,
// then none, then a new one at 0.
void TGwMetrics::State(const QString& module, const TGwState& state)
{
    const auto m = FModules.value(module);
    if (!m)
        return;
    const std::string name = S(module);
    auto bits = [&](Family<Gauge>& family, QList<Gauge*>& gauges, const QList<std::optional<bool>>& values,
                    const char* label) {
        // The module's shape sets the range: values beyond it are ignored, and a list that is too
        // short reads as unknown.
        for (int i = 0; i < gauges.size(); ++i) {
            const std::optional<bool> v = i < values.size() ? values[i] : std::nullopt;
            if (!v) {
                if (gauges[i])
                    family.Remove(gauges[i]);
                // Remove() has destroyed the gauge, so a pointer kept here would be used after its
                // end at the next known value.
                gauges[i] = nullptr;
                continue;
            }
            // The label counts from 1, as the discovery names and command topics do: index 0 is
            // input "1".
            if (!gauges[i])
                gauges[i] = &family.Add({{"module", name}, {label, std::to_string(i + 1)}});
            gauges[i]->Set(*v ? 1 : 0);
        }
    };
    bits(FFamilies->di, m->di, state.di, "input");
    bits(FFamilies->dout, m->dout, state.dout, "output");
    for (const TGwChannel& c : m->shape.channels) {
        const auto v = state.analog.constFind(c.key);
        // Looking up a new key inserts a null pointer, and the reference lets the lines below
        // change the stored entry directly. NaN and infinity are handled as unknown, as in the
        // published JSON.
        Gauge*& g = m->analog[c.key];
        if (v == state.analog.constEnd() || !std::isfinite(*v)) {
            if (g)
                FFamilies->analog.Remove(g);
            g = nullptr;
            continue;
        }
        if (!g)
            g = &FFamilies->analog.Add({{"module", name}, {"channel", S(c.key)}, {"unit", S(c.unit)}});
        g->Set(*v);
    }
}

void TGwMetrics::Availability(const QString& module, bool online)
{
    if (const auto m = FModules.value(module))
        m->up->Set(online ? 1 : 0);
}

// Turns the module's running totals into increments, because a Prometheus counter can only grow.
// Round-trip times are left out: Polled() already observes them one by one.
void TGwMetrics::Stats(const QString& module, const TGwLinkStats& s)
{
    const auto m = FModules.value(module);
    if (!m)
        return;
    // The module counts since its connection opened; a smaller count means it started over.
    auto add = [](Counter* c, quint64 now, quint64 before) {
        // From 100 to 130 adds 30; a following 5 is below 130, so the count began again and all 5
        // are new.
        c->Increment(double(now >= before ? now - before : now));
    };
    add(m->requests, s.sent, m->last.sent);
    add(m->accepted, s.accepted, m->last.accepted);
    add(m->timeouts, s.timeouts, m->last.timeouts);
    add(m->crcErrors, s.crcErrors, m->last.crcErrors);
    add(m->exceptions, s.exceptions, m->last.exceptions);
    add(m->unexpected, s.unexpected, m->last.unexpected);
    // Has to come after the additions, which need the old totals; without it the next call would
    // add the same counts again.
    m->last = s;
}

// Needs no AddModule(): the series is found or made from the name and outcome alone.
void TGwMetrics::Command(const QString& module, TGwOutcome outcome)
{
    FFamilies->commands.Add({{"module", S(module)}, {"outcome", S(GwOutcomeName(outcome))}}).Increment();
}

void TGwMetrics::Mqtt(bool connected)
{
    FFamilies->mqttConnected.Add({}).Set(connected ? 1 : 0);
}

void TGwMetrics::MqttReconnected()
{
    FFamilies->mqttReconnects.Add({}).Increment();
}

// The same text format that the HTTP server gives out, collected at the moment of the call.
std::string TGwMetrics::Text() const
{
    return TextSerializer().Serialize(FRegistry->Collect());
}
