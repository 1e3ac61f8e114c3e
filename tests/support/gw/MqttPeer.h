#pragma once
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

class TMosquittoBroker;

// The other side of the gateway's MQTT, written by someone else: mosquitto_sub and
// mosquitto_pub from mosquitto-clients, against a broker of the test.

struct TMqttSeen {
    bool retained = false;
    QString topic;
    QByteArray correlation; // MQTT 5 correlation data, empty when none
    QByteArray payload;
};

// A mosquitto_sub that runs while it lives and keeps every message it prints.
class TMqttSub {
public:
    // `extra`: more mosquitto_sub arguments (--cafile, -u/-P, …).
    TMqttSub(const TMosquittoBroker& broker, const QString& filter, const QStringList& extra = {});
    ~TMqttSub();

    // Waits until the broker has our subscription (its own log line says so).
    bool Start(TMosquittoBroker& broker);
    QList<TMqttSeen> Seen();
    QList<TMqttSeen> On(const QString& topic);
    // Waits (event loop running) until a message matches; the first that does.
    std::optional<TMqttSeen> WaitFor(const std::function<bool(const TMqttSeen&)>& match, int ms = 20000);
    std::optional<TMqttSeen> WaitFor(const QString& topic, const QByteArray& payload, int ms = 20000);
    QString Errors();

private:
    void Read();
    QProcess FProc;
    QString FId;
    QByteArray FPending;
    QList<TMqttSeen> FSeen;
};

// mosquitto_pub once; true when it exited 0.
bool MqttPub(const TMosquittoBroker& broker, const QString& topic, const QByteArray& payload,
             const QStringList& extra = {});
