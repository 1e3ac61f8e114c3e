/*
 * Runs a set of polled modules against an MQTT broker: module state, availability and statistics
 * go out as topics, and command topics come back in. Start builds the runners, then the metrics
 * listener, then the client, and starts polling last. Runner signals update the metrics first and
 * then publish if the broker is connected; OnConnected sends the current picture again, so what
 * was skipped meanwhile is made good. An incoming command is either refused at once or submitted
 * to its runner, and both ways end in OnResult. Stop works in the opposite direction and needs the
 * client that Start made.
 */
#include "GwGateway.h"

#include "GwHaDiscovery.h"
#include "GwJson.h"
#include "GwMetrics.h"
#include "GwPayload.h"
#include "GwRowCheck.h"
#include "MqttClient.h"
#include "config/ConfigPlan.h"

#include <QDateTime>

namespace {
// The same two payloads serve the gateway's status topic and the modules' availability topics.
const QByteArray kOnline = "online";
const QByteArray kOffline = "offline";
} // namespace

// Opens nothing: the client does not exist until Start makes it, and the one-second timer is set
// up here but not yet running.
TGwGateway::TGwGateway(const TGwConfig& config, IGwModuleFactory& factory, TGwLog log, QObject* parent)
    : QObject(parent), FConfig(config), FFactory(factory), FLog(std::move(log)), FTopics(config.topicPrefix),
      FMetrics(std::make_unique<TGwMetrics>(config.gateway))
{
    FTick.setInterval(1000);
    connect(&FTick, &QTimer::timeout, this, &TGwGateway::Tick);
}

TGwGateway::~TGwGateway()
{
    // Runner signals end in slots that use FMqtt without a null check, so the client has to
    // outlive the runners.
    FRunners.clear(); // the modules, and their ports, go before the client
    FMqtt.reset();
}

void TGwGateway::Log(TGwLogLevel level, const QString& text) const
{
    if (FLog)
        FLog(level, text);
}

// Wall-clock milliseconds since the epoch. The heartbeat, the statistics interval and the time of
// a refusal use this one clock, so their values can be compared.
qint64 TGwGateway::Now() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Null for an unknown name. FRunners owns the runner, so the pointer must not be kept past
// Stopped, where the runners are destroyed.
TGwModuleRunner* TGwGateway::Runner(const QString& module) const
{
    return FByName.value(module);
}

quint16 TGwGateway::MetricsPort() const
{
    return FMetrics->Port();
}

bool TGwGateway::Start(QString& error)
{
    // The signals are connected while the runner is still idle, so its first poll is not missed.
    // One module that cannot be created fails the whole start, and the runners built before it are
    // dropped.
    for (const TGwModuleConfig& m : FConfig.modules) {
        const TGwShape shape = GwShape::Of(m.model, m.flags);
        QString why;
        std::unique_ptr<IGwModule> module = FFactory.Create(m, shape, why);
        if (!module) {
            error = QStringLiteral("module %1 (%2): %3").arg(m.name, m.Where(), why);
            FRunners.clear();
            FByName.clear();
            return false;
        }
        auto runner = std::make_unique<TGwModuleRunner>(m, shape, std::move(module));
        // Taken before the unique_ptr is moved into FRunners. The runner itself stays where it is
        // on the heap, so the lambdas and FByName can hold this pointer.
        TGwModuleRunner* r = runner.get();
        connect(r, &TGwModuleRunner::Polled, this,
                [this, r](const TGwPollResult& p, qint64 d, bool late) { OnPolled(r, p, d, late); });
        connect(r, &TGwModuleRunner::StateUpdated, this, [this, r] { OnState(r); });
        connect(r, &TGwModuleRunner::AvailabilityChanged, this, [this, r] { OnAvailability(r); });
        connect(r, &TGwModuleRunner::CommandFinished, this, &TGwGateway::OnResult);
        FMetrics->AddModule(m, shape);
        FByName.insert(m.name, r);
        FRunners.push_back(std::move(runner));
    }
    if (!FConfig.metrics.isEmpty()) {
        const auto where = GwTopics::ParseListenAddress(FConfig.metrics);
        if (!where || !FMetrics->Listen(where->first, where->second, error)) {
            // Keeps a reason that Listen has given; this text is for an address that could not be
            // parsed.
            if (error.isEmpty())
                error = QStringLiteral("metrics: \"%1\" is no IPv4:PORT").arg(FConfig.metrics);
            return false;
        }
        Log(TGwLogLevel::Info,
            QStringLiteral("metrics on http://%1:%2/metrics").arg(where->first).arg(FMetrics->Port()));
    }
    // The broker publishes this will when the connection is lost without a proper disconnect. It
    // has the topic and payload that Stop sends itself, so subscribers see the same "offline"
    // after a crash and after an orderly stop.
    TMqttWill will{FTopics.Status(), kOffline, FConfig.mqtt.qos, true};
    FMqtt = std::make_unique<TMqttClient>(FConfig.mqtt, will, FLog);
    connect(FMqtt.get(), &TMqttClient::Connected, this, &TGwGateway::OnConnected);
    connect(FMqtt.get(), &TMqttClient::Disconnected, this, [this](const QString& reason) {
        FMetrics->Mqtt(false);
        Log(TGwLogLevel::Warning, QStringLiteral("MQTT: disconnected (%1); polling goes on").arg(reason));
    });
    connect(FMqtt.get(), &TMqttClient::MessageReceived, this, &TGwGateway::OnMessage);
    // The runners live until the client has finished, and FByName is emptied with them because its
    // pointers would dangle.
    connect(FMqtt.get(), &TMqttClient::Stopped, this, [this] {
        FRunners.clear(); // ports closed
        FByName.clear();
        Q_EMIT Stopped();
    });
    if (!FMqtt->Start(error))
        return false;
    Log(TGwLogLevel::Info,
        QStringLiteral("gateway %1: %2 module(s), topics under %3, broker %4:%5%6%7")
            .arg(FConfig.gateway)
            .arg(FRunners.size())
            .arg(FConfig.topicPrefix, FConfig.mqtt.host)
            .arg(FConfig.mqtt.port)
            .arg(FConfig.mqtt.tls ? QStringLiteral(" (TLS)") : QString())
            .arg(FConfig.mqtt.username.isEmpty() ? QString() : QStringLiteral(", user %1").arg(FConfig.mqtt.username)));
    // Spread the first polls over the shortest interval, so modules do not all ask at once.
    const int n = int(FRunners.size());
    for (int i = 0; i < n; ++i) {
        const int interval = FRunners[i]->Config().intervalMs;
        // The delay is the module's own interval times i / n: four modules at 1000 ms start at 0,
        // 250, 500 and 750 ms. The product is taken in 64 bits because a long interval times a
        // high index can exceed an int.
        FRunners[i]->Start(n > 1 ? int(qint64(interval) * i / n) : 0);
    }
    // Counting from here puts the first timed statistics one full statsS after the start.
    FLastStatsMs = Now();
    FTick.start();
    return true;
}

// The order matters: FStopping makes OnMessage drop new commands, the runners then finish theirs
// while results can still be published, and the offline messages go out before the client is told
// to stop. A second call returns at once.
void TGwGateway::Stop()
{
    if (FStopping)
        return;
    FStopping = true;
    FTick.stop();
    Log(TGwLogLevel::Info, QStringLiteral("stopping: status offline, then disconnect"));
    for (auto& r : FRunners)
        r->Stop(); // commands under way are answered "cancelled"
    // The will covers the gateway's status topic alone, so without these a retained "online" would
    // stay behind for the modules.
    for (auto& r : FRunners)
        FMqtt->Publish(FTopics.Availability(r->Config().name), kOffline, FConfig.mqtt.qos, true);
    FMqtt->Publish(FTopics.Status(), kOffline, FConfig.mqtt.qos, true);
    FMqtt->Stop(StopWaitMs);
}

// Runs at the first connection and again at each reconnect. Commands are subscribed with at least
// QoS 1 even if the gateway publishes with 0: qos 0 gives 1, qos 2 gives 2.
void TGwGateway::OnConnected()
{
    FMetrics->Mqtt(true);
    if (FMqtt->Reconnects() > 0)
        FMetrics->MqttReconnected();
    // Everything retained goes out again: a broker that restarted without its
    // store has lost it, one that kept it gets the same values with newer times.
    FMqtt->Subscribe(FTopics.CommandFilters(), qMax(1, FConfig.mqtt.qos));
    // Replaces the retained "offline" that the will or an earlier Stop left at the broker.
    FMqtt->Publish(FTopics.Status(), kOnline, FConfig.mqtt.qos, true);
    for (auto& r : FRunners) {
        if (FConfig.haDiscovery)
            PublishDiscovery(r.get());
        PublishAvailability(r.get());
        // Forced, because an unchanged state would otherwise wait for its heartbeat.
        PublishState(r.get(), true);
        PublishStats(r.get());
    }
}

// Does nothing before the first state or while disconnected. Without `force` the runner decides
// whether a change or the heartbeat makes it due; heartbeatS 60 is passed as 60000 ms. The state
// is marked as published only when Publish accepts it, so after a failure it stays due and the
// next Tick tries again.
void TGwGateway::PublishState(TGwModuleRunner* r, bool force)
{
    const qint64 now = Now();
    if (!r->HasState() || !FMqtt->IsConnected())
        return;
    if (!force && !r->PublishDue(now, qint64(FConfig.heartbeatS) * 1000))
        return;
    if (FMqtt->Publish(FTopics.State(r->Config().name), GwJson::Compact(GwJson::State(r->Shape(), r->Latest())),
                       FConfig.mqtt.qos, true))
        r->MarkPublished(now);
}

// Before the runner has settled on online or offline nothing is sent, so a value the broker
// retained earlier stands until then.
void TGwGateway::PublishAvailability(TGwModuleRunner* r)
{
    if (r->Availability() == TGwAvailability::Unknown)
        return;
    FMqtt->Publish(FTopics.Availability(r->Config().name),
                   r->Availability() == TGwAvailability::Online ? kOnline : kOffline, FConfig.mqtt.qos, true);
}

// Does not check the connection itself; OnConnected and Tick call it while connected.
void TGwGateway::PublishStats(TGwModuleRunner* r)
{
    FMqtt->Publish(FTopics.Stats(r->Config().name), GwJson::Compact(GwJson::Stats(r->Module().Stats(), Now())),
                   FConfig.mqtt.qos, true);
}

// Remembers the firmware it announced, empty if not yet known. OnState compares against that, so
// discovery goes out again when the firmware becomes known or changes, not with each state.
void TGwGateway::PublishDiscovery(TGwModuleRunner* r)
{
    const QString firmware = r->HasState() ? r->Latest().firmware.value_or(QString()) : QString();
    FDiscoveredFirmware.insert(r->Config().name, firmware);
    for (const TGwDiscoveryMessage& m : GwHaDiscovery::Messages(FConfig, r->Config(), r->Shape(), firmware))
        FMqtt->Publish(m.topic, m.payload, FConfig.mqtt.qos, true);
}

// Counts failed polls as well as good ones. Failures are logged at debug level, since a module
// that is offline goes on failing at its slower pace; OnAvailability reports the change itself.
void TGwGateway::OnPolled(TGwModuleRunner* r, const TGwPollResult& result, qint64 durationMs, bool late)
{
    FMetrics->Polled(r->Config().name, result, durationMs, late);
    FMetrics->Stats(r->Config().name, r->Module().Stats());
    if (result.outcome != TGwOutcome::Done)
        Log(TGwLogLevel::Debug,
            QStringLiteral("%1: poll %2 (%3)").arg(r->Config().name, GwOutcomeName(result.outcome), result.reason));
}

void TGwGateway::OnState(TGwModuleRunner* r)
{
    FMetrics->State(r->Config().name, r->Latest());
    // The firmware shows with the first answer: discovery names it from then on.
    if (FConfig.haDiscovery && FMqtt->IsConnected() &&
        FDiscoveredFirmware.value(r->Config().name) != r->Latest().firmware.value_or(QString()))
        PublishDiscovery(r);
    // After discovery, and not forced: a state without a due change goes to the metrics but not to
    // the broker.
    PublishState(r, false);
}

void TGwGateway::OnAvailability(TGwModuleRunner* r)
{
    const bool online = r->Availability() == TGwAvailability::Online;
    FMetrics->Availability(r->Config().name, online);
    Log(online ? TGwLogLevel::Info : TGwLogLevel::Warning,
        online ? QStringLiteral("%1 (%2): online").arg(r->Config().name, r->Config().Where())
               : QStringLiteral("%1 (%2): offline after %3 unanswered polls; polled every %4 ms until it answers")
                     .arg(r->Config().name, r->Config().Where())
                     .arg(r->FailedInRow())
                     .arg(r->PaceMs()));
    // A change during a broker outage is not queued here; OnConnected publishes the availability
    // that holds by then.
    if (FMqtt->IsConnected())
        PublishAvailability(r);
}

// Gives unchanged states their heartbeat, to within about a second, as OnState alone depends on
// polls succeeding. FLastStatsMs stands still while disconnected, so overdue statistics go out at
// the first tick after the connection is back.
void TGwGateway::Tick()
{
    const qint64 now = Now();
    for (auto& r : FRunners)
        PublishState(r.get(), false);
    if (FConfig.statsS > 0 && now - FLastStatsMs >= qint64(FConfig.statsS) * 1000 && FMqtt->IsConnected()) {
        FLastStatsMs = now;
        for (auto& r : FRunners)
            PublishStats(r.get());
    }
}

// The common end of commands, whether from a runner or from Refuse. The result is published
// unretained, as it answers one request, and carries the request's correlation data back so the
// sender can match it.
void TGwGateway::OnResult(const TGwResult& result, const QByteArray& correlationData)
{
    // The name may come straight from a command topic. Unknown ones share a single label, so
    // made-up names cannot add metric series without end.
    FMetrics->Command(FByName.contains(result.module) ? result.module : QStringLiteral("(unknown)"), result.outcome);
    // The value of a secret row is left out of the log, and others are cut to 64 characters.
    Log(result.outcome == TGwOutcome::Done ? TGwLogLevel::Info : TGwLogLevel::Warning,
        QStringLiteral("%1 %2%3: %4%5")
            .arg(result.module, result.command,
                 result.value.isEmpty() || result.secretRow ? QString() : QLatin1Char(' ') + result.value.left(64),
                 GwOutcomeName(result.outcome),
                 result.reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(result.reason)));
    if (!FMqtt->Publish(FTopics.Result(result.module), GwJson::Compact(GwJson::Result(result)), FConfig.mqtt.qos, false,
                        correlationData))
        Log(TGwLogLevel::Warning, QStringLiteral("%1 %2: the result could not be published (broker unreachable)")
                                      .arg(result.module, result.command));
}

// Answers without involving a runner. `result` is a copy that already holds the module, command
// and id of the request, so the sender can tell what was refused.
void TGwGateway::Refuse(TGwResult result, const QString& reason, const QByteArray& correlationData)
{
    result.outcome = TGwOutcome::Refused;
    result.reason = reason;
    result.timeMs = Now();
    OnResult(result, correlationData);
}

// Builds a check once per model and sensors text and shares it: two modules of model 7 with
// "voltage" both use the key "7/voltage". The reference stays valid as the map grows, because the
// map holds pointers to the checks.
const TGwRowCheck& TGwGateway::RowCheck(const TGwModuleConfig& m)
{
    const QString key = QStringLiteral("%1/%2").arg(m.model).arg(m.sensors);
    auto it = FRowChecks.find(key);
    if (it == FRowChecks.end())
        it = FRowChecks.insert(key, std::make_shared<TGwRowCheck>(m.model, m.flags));
    return **it;
}

void TGwGateway::OnMessage(const TMqttMessage& message)
{
    if (FStopping)
        return;
    const TGwCommandTopic t = FTopics.ParseCommand(message.topic);
    if (t.kind == TGwCommandTopic::NotOurs)
        return;
    // A result goes to …/<module>/result: only under a name that can be a topic level of ours.
    if (!GwConfig::IsPlainName(t.module)) {
        // Logged but not answered, since the answer's topic would have to contain this name.
        Log(TGwLogLevel::Warning,
            QStringLiteral("command on a topic with no module name of ours, dropped: %1").arg(message.topic.left(200)));
        return;
    }
    // Filled in before the checks below, so that a refusal at any of them carries the command, the
    // id and the value.
    TGwResult result;
    result.module = t.module;
    result.command = t.what.left(200);
    const TGwPayload payload = GwPayload::Parse(message.payload, FConfig.mqtt.maxPayload);
    result.id = payload.id;
    // A list is joined for display only: "1" and "2" become "1 2". The row check gets the list
    // itself.
    result.value = payload.isList ? payload.list.join(QLatin1Char(' ')) : payload.text;
    if (result.value.size() > 256)
        result.value = result.value.left(256) + QStringLiteral("…");
    if (message.retain) {
        // A retained command would run again at every reconnect.
        Refuse(result, QStringLiteral("a retained command is not carried out"), message.correlationData);
        return;
    }
    if (t.kind == TGwCommandTopic::Malformed)
        return Refuse(result, t.error, message.correlationData);
    // An unknown module is still answered, under the name asked for, which has passed the
    // plain-name test.
    TGwModuleRunner* r = FByName.value(t.module);
    if (!r)
        return Refuse(result, QStringLiteral("no module \"%1\" on gateway %2").arg(t.module, FConfig.gateway),
                      message.correlationData);
    if (!payload.error.isEmpty())
        return Refuse(result, payload.error, message.correlationData);
    if (!r->Config().commands)
        return Refuse(result, QStringLiteral("commands are switched off for this module"), message.correlationData);

    TGwCommand c;
    switch (t.kind) {
    case TGwCommandTopic::SetDo: {
        // With four outputs, DO 5 is refused and the answer names the range 1..4; a model with
        // none gets its own wording.
        if (t.doNumber > r->Shape().doCount)
            return Refuse(result,
                          r->Shape().doCount == 0
                              ? QStringLiteral("%1 has no outputs").arg(r->Shape().modelName)
                              : QStringLiteral("%1 has DO 1..%2").arg(r->Shape().modelName).arg(r->Shape().doCount),
                          message.correlationData);
        // A list counts as neither on nor off and gets the same refusal as unreadable text.
        const std::optional<bool> on = payload.isList ? std::nullopt : GwPayload::OnOff(payload.text);
        if (!on)
            return Refuse(result, QStringLiteral("an output takes on or off"), message.correlationData);
        c.kind = TGwCommand::SetDo;
        c.doNumber = t.doNumber;
        c.on = *on;
        // The result shows the value as understood, not as spelled in the payload.
        result.value = *on ? QStringLiteral("on") : QStringLiteral("off");
        break;
    }
    case TGwCommandTopic::SetRow: {
        if (!payload.hasValue)
            return Refuse(result, QStringLiteral("a row takes a value"), message.correlationData);
        const TGwRowCheck::TVerdict v =
            RowCheck(r->Config())
                .Check(t.row, payload.text, payload.isList ? std::optional(payload.list) : std::nullopt,
                       r->Config().writableRows, r->Config().IsSerial());
        // Set before the refusal is looked at, so that a refused secret value stays out of the log
        // too.
        result.secretRow = ConfigPlan::IsSecretRow(v.row);
        if (!v.refusal.isEmpty())
            return Refuse(result, v.refusal, message.correlationData);
        c.kind = TGwCommand::SetRow;
        // The row as the check returned it, which need not be the text in the topic.
        c.row = v.row;
        c.values = v.values;
        break;
    }
    case TGwCommandTopic::Command:
        c.kind = TGwCommand::Command;
        c.command = t.command;
        // The payload's text plays no part in such a command, so the result does not show it as a
        // value.
        result.value.clear();
        break;
    default: return;
    }
    // Copied after the switch, because the cases above still change the value and the secret mark.
    c.result = result;
    c.correlationData = message.correlationData;
    // The outcome arrives later through CommandFinished, which leads to OnResult.
    r->Submit(std::move(c));
}
