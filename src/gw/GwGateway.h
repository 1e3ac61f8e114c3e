#pragma once
#include "GwConfig.h"
#include "GwLog.h"
#include "GwModuleRunner.h"
#include "GwTopics.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

class IGwModuleFactory;
class TGwMetrics;
class TGwRowCheck;
class TMqttClient;
struct TMqttMessage;

// The gateway: a runner per configured module, the MQTT client, the metrics. It
// publishes what the runners learn (state when it changed or at the heartbeat,
// availability, link statistics, Home Assistant discovery), keeps all of it to
// publish again after a reconnect, and turns command messages into checked commands
// or refusals. Stop() ends it cleanly: commands answered, every module and the
// gateway itself "offline", DISCONNECT, then Stopped().
class TGwGateway : public QObject {
    Q_OBJECT
public:
    // How long Stop() waits for the broker to acknowledge the last publications.
    static constexpr int StopWaitMs = 3000;

    TGwGateway(const TGwConfig& config, IGwModuleFactory& factory, TGwLog log, QObject* parent = nullptr);
    ~TGwGateway() override;

    // Makes the modules, starts the metrics (when configured) and the MQTT client.
    // False, with `error`, when one of these cannot start at all.
    bool Start(QString& error);
    void Stop();

    const TGwConfig& Config() const { return FConfig; }
    TMqttClient& Mqtt() { return *FMqtt; }
    TGwMetrics& Metrics() { return *FMetrics; }
    TGwModuleRunner* Runner(const QString& module) const;
    quint16 MetricsPort() const;

Q_SIGNALS:
    void Stopped();

private:
    void OnConnected();
    void OnMessage(const TMqttMessage& message);
    void OnPolled(TGwModuleRunner* runner, const TGwPollResult& result, qint64 durationMs, bool late);
    void OnState(TGwModuleRunner* runner);
    void OnAvailability(TGwModuleRunner* runner);
    void OnResult(const TGwResult& result, const QByteArray& correlationData);
    void Tick();
    void PublishState(TGwModuleRunner* runner, bool force);
    void PublishAvailability(TGwModuleRunner* runner);
    void PublishStats(TGwModuleRunner* runner);
    void PublishDiscovery(TGwModuleRunner* runner);
    void Refuse(TGwResult result, const QString& reason, const QByteArray& correlationData);
    const TGwRowCheck& RowCheck(const TGwModuleConfig& module);
    void Log(TGwLogLevel level, const QString& text) const;
    qint64 Now() const;

    TGwConfig FConfig;
    IGwModuleFactory& FFactory;
    TGwLog FLog;
    TGwTopics FTopics;
    std::unique_ptr<TGwMetrics> FMetrics;
    std::unique_ptr<TMqttClient> FMqtt;
    std::vector<std::unique_ptr<TGwModuleRunner>> FRunners;
    QHash<QString, TGwModuleRunner*> FByName;
    QHash<QString, std::shared_ptr<TGwRowCheck>> FRowChecks; // by model and sensors
    QHash<QString, QString> FDiscoveredFirmware;             // what the last discovery named
    QTimer FTick;
    qint64 FLastStatsMs = 0;
    bool FStopping = false;
};
