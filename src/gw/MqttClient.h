#pragma once
#include "GwBackoff.h"
#include "GwConfig.h"
#include "GwLog.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <memory>

struct mosquitto;
struct mqtt5__property;
class QSocketNotifier;

struct TMqttWill {
    QString topic;
    QByteArray payload;
    int qos = 1;
    bool retain = true;
};

struct TMqttMessage {
    QString topic;
    QByteArray payload;
    int qos = 0;
    bool retain = false;
    QByteArray correlationData; // MQTT 5; empty otherwise
};

// An MQTT client on the Qt event loop: libmosquitto without its thread. Its socket
// is watched by QSocketNotifiers (read always, write while libmosquitto has bytes to
// send), a one-second timer runs its keep-alive, and a lost connection is made again
// after a capped backoff until Stop(). Signals are emitted after libmosquitto's call
// has returned, never from inside it, so a slot may publish or stop the client.
class TMqttClient : public QObject {
    Q_OBJECT
public:
    TMqttClient(const TGwMqttConfig& config, const TMqttWill& will, TGwLog log, QObject* parent = nullptr);
    ~TMqttClient() override;

    // Sets libmosquitto up and starts connecting. False, with `error`, when it refuses
    // the settings (a TLS file it cannot load); a broker that does not answer is no
    // error: the client keeps trying.
    bool Start(QString& error);
    // Sends DISCONNECT once every publication of QoS 1 or 2 is acknowledged, or after
    // `waitMs`, then emits Stopped() (at once when not connected). No reconnect after.
    void Stop(int waitMs);

    bool IsConnected() const { return FConnected; }
    // Queues a publication; false, nothing queued, while not connected.
    bool Publish(const QString& topic, const QByteArray& payload, int qos, bool retain,
                 const QByteArray& correlationData = QByteArray());
    bool Subscribe(const QStringList& filters, int qos);
    // Publications of QoS 1 or 2 not yet acknowledged.
    int Unacknowledged() const { return int(FUnacked.size()); }
    // Connections made after the first one.
    int Reconnects() const { return FReconnects; }
    int ProtocolVersion() const { return FConfig.protocol; }

Q_SIGNALS:
    void Connected();
    void Disconnected(const QString& reason);
    void MessageReceived(const TMqttMessage& message);
    void Stopped();

private:
    struct TEvent {
        enum TKind { Connack, Disconnect, Message, Published } kind;
        int code = 0;
        TMqttMessage message;
    };

    static void OnConnect(mosquitto*, void* self, int rc, int flags, const mqtt5__property* props);
    static void OnDisconnect(mosquitto*, void* self, int rc, const mqtt5__property* props);
    static void OnMessage(mosquitto*, void* self, const struct mosquitto_message* m, const mqtt5__property* props);
    static void OnPublish(mosquitto*, void* self, int mid, int reason, const mqtt5__property* props);
    static void OnLog(mosquitto*, void* self, int level, const char* text);

    void TryConnect();
    void ReadSocket();
    void WriteSocket();
    void Misc();
    // After every call into libmosquitto: the notifiers follow its socket and its
    // wish to write, then the events it reported are handled.
    void Settle();
    void Dispatch();
    void Lost(const QString& reason);
    void FinishStop();
    void Log(TGwLogLevel level, const QString& text) const;

    TGwMqttConfig FConfig;
    TMqttWill FWill;
    TGwLog FLog;
    mosquitto* FMosq = nullptr;
    int FSocket = -1;
    std::unique_ptr<QSocketNotifier> FReadNotifier;
    std::unique_ptr<QSocketNotifier> FWriteNotifier;
    QTimer FMiscTimer;
    QTimer FRetryTimer;
    QTimer FStopTimer;
    TGwBackoff FBackoff;
    std::deque<TEvent> FEvents;
    QSet<int> FUnacked;
    bool FStarted = false;
    bool FStopping = false;
    bool FStopped = false;
    bool FConnected = false;
    bool FEverConnected = false;
    bool FDispatching = false;
    int FReconnects = 0;
    QString FLastFailure; // said once, not again at every try
};
