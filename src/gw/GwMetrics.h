#pragma once
#include "GwConfig.h"
#include "GwModule.h"

#include <QHash>
#include <QString>
#include <memory>
#include <string>

namespace prometheus {
class Exposer;
class Registry;
} // namespace prometheus

// The gateway's Prometheus metrics. The values live in prometheus-cpp's registry;
// its exposer (civetweb) serves the text exposition from threads of its own, which
// only read: the gauges, counters and histograms are atomic or locked inside
// prometheus-cpp, and every update comes from the event loop's thread.
class TGwMetrics {
public:
    explicit TGwMetrics(const QString& gateway);
    ~TGwMetrics();
    TGwMetrics(const TGwMetrics&) = delete;
    TGwMetrics& operator=(const TGwMetrics&) = delete;

    // Serves /metrics on `address`:`port` (0: a free port, see Port()). False, with
    // `error`, when it cannot listen there.
    bool Listen(const QString& address, quint16 port, QString& error);
    quint16 Port() const { return FPort; }

    void AddModule(const TGwModuleConfig& config, const TGwShape& shape);
    void Polled(const QString& module, const TGwPollResult& result, qint64 durationMs, bool late);
    void State(const QString& module, const TGwState& state);
    void Availability(const QString& module, bool online);
    void Stats(const QString& module, const TGwLinkStats& stats);
    void Command(const QString& module, TGwOutcome outcome);
    void Mqtt(bool connected);
    void MqttReconnected();

    // The exposition as a scrape gets it.
    std::string Text() const;

private:
    struct TModule;
    struct TFamilies;
    std::shared_ptr<prometheus::Registry> FRegistry;
    std::unique_ptr<TFamilies> FFamilies;
    QHash<QString, std::shared_ptr<TModule>> FModules;
    std::unique_ptr<prometheus::Exposer> FExposer;
    quint16 FPort = 0;
};
