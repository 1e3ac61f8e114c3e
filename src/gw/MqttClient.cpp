/*
 * Runs a libmosquitto client on the Qt event loop. Socket notifiers call ReadSocket and
 * WriteSocket and a one-second timer calls Misc; these end in Settle, which fits the notifiers to
 * the current socket and lets Dispatch work through the queued events. The connection and message
 * callbacks only append to FEvents, so the matching Qt signals go out after the library call has
 * returned. A failed or dropped connection reaches Lost, which arms the timer for TryConnect until
 * Stop sets FStopping.
 */
#include "MqttClient.h"

#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <mutex>

namespace {

// libmosquitto's own set-up (OpenSSL's included) is done once per process and
// never undone while the process runs.
void InitLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// MOSQ_ERR_ERRNO means the cause is in errno, so call this before anything else can overwrite it.
QString ErrorText(int rc)
{
    if (rc == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(strerror(errno));
    return QString::fromUtf8(mosquitto_strerror(rc));
}

// A bounded number of reads per wake-up keeps a flood from starving the event loop;
// what is left wakes the loop again at once.
constexpr int MaxReadsPerWake = 64;

} // namespace

TMqttClient::TMqttClient(const TGwMqttConfig& config, const TMqttWill& will, TGwLog log, QObject* parent)
    : QObject(parent), FConfig(config), FWill(will), FLog(std::move(log)),
      FBackoff(config.reconnectMinMs, config.reconnectMaxMs)
{
    InitLibrary();
    FMiscTimer.setInterval(1000);
    connect(&FMiscTimer, &QTimer::timeout, this, &TMqttClient::Misc);
    // Single shot: each failure starts it again with the wait that the back-off gives.
    FRetryTimer.setSingleShot(true);
    connect(&FRetryTimer, &QTimer::timeout, this, &TMqttClient::TryConnect);
    FStopTimer.setSingleShot(true);
    connect(&FStopTimer, &QTimer::timeout, this, &TMqttClient::FinishStop);
}

TMqttClient::~TMqttClient()
{
    // The notifiers go first, because destroying the client closes the socket they watch.
    FReadNotifier.reset();
    FWriteNotifier.reset();
    if (FMosq)
        mosquitto_destroy(FMosq); // closes the socket; no DISCONNECT: Stop() sends that
}

void TMqttClient::Log(TGwLogLevel level, const QString& text) const
{
    if (FLog)
        FLog(level, text);
}

// True means the client is set up, not that the broker answered: a failed first connection is left
// to the retry timer. False comes with a text in `error` and leaves FStarted unset.
bool TMqttClient::Start(QString& error)
{
    if (FStarted)
        return true;
    const QByteArray id = FConfig.clientId.toUtf8();
    // `this` is what the static callbacks get back as `self`.
    FMosq = mosquitto_new(id.constData(), FConfig.cleanSession, this);
    if (!FMosq) {
        error = QStringLiteral("libmosquitto: cannot make a client (%1)").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // The version has to be chosen before connecting; any value other than 5 means MQTT 3.1.1.
    mosquitto_int_option(FMosq, MOSQ_OPT_PROTOCOL_VERSION,
                         FConfig.protocol == 5 ? MQTT_PROTOCOL_V5 : MQTT_PROTOCOL_V311);
    mosquitto_int_option(FMosq, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_v5_callback_set(FMosq, &TMqttClient::OnConnect);
    mosquitto_disconnect_v5_callback_set(FMosq, &TMqttClient::OnDisconnect);
    mosquitto_message_v5_callback_set(FMosq, &TMqttClient::OnMessage);
    mosquitto_publish_v5_callback_set(FMosq, &TMqttClient::OnPublish);
    mosquitto_log_callback_set(FMosq, &TMqttClient::OnLog);
    int rc = MOSQ_ERR_SUCCESS;
    if (!FConfig.username.isEmpty()) {
        const QByteArray user = FConfig.username.toUtf8();
        const QByteArray password = FConfig.password.toUtf8();
        // Null means that no password is sent at all, which differs from sending an empty one.
        rc = mosquitto_username_pw_set(FMosq, user.constData(), FConfig.HasPassword() ? password.constData() : nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            error = QStringLiteral("the user name is refused by libmosquitto: %1").arg(ErrorText(rc));
            return false;
        }
    }
    // The will travels in the CONNECT packet, so it has to be set before the first TryConnect.
    if (!FWill.topic.isEmpty()) {
        const QByteArray topic = FWill.topic.toUtf8();
        rc = mosquitto_will_set(FMosq, topic.constData(), int(FWill.payload.size()), FWill.payload.constData(),
                                FWill.qos, FWill.retain);
        if (rc != MOSQ_ERR_SUCCESS) {
            error = QStringLiteral("the last will is refused by libmosquitto: %1").arg(ErrorText(rc));
            return false;
        }
    }
    if (FConfig.tls) {
        const QByteArray ca = FConfig.tls->caFile.toLocal8Bit();
        const QByteArray cert = FConfig.tls->certFile.toLocal8Bit();
        const QByteArray key = FConfig.tls->keyFile.toLocal8Bit();
        // Null for certificate and key means that the client presents no certificate of its own.
        rc = mosquitto_tls_set(FMosq, ca.constData(), nullptr, cert.isEmpty() ? nullptr : cert.constData(),
                               key.isEmpty() ? nullptr : key.constData(), nullptr);
        // The library's option turns host name checking off, hence the negation of verifyHostname.
        if (rc == MOSQ_ERR_SUCCESS)
            rc = mosquitto_tls_insecure_set(FMosq, !FConfig.tls->verifyHostname);
        if (rc != MOSQ_ERR_SUCCESS) {
            error = QStringLiteral("TLS set-up refused (%1): %2").arg(FConfig.tls->caFile, ErrorText(rc));
            return false;
        }
    }
    FStarted = true;
    FMiscTimer.start();
    TryConnect();
    return true;
}

void TMqttClient::TryConnect()
{
    // A socket that is already open means an attempt is under way or its end is still to be
    // handled.
    if (FStopping || FConnected || FSocket >= 0)
        return;
    const QByteArray host = FConfig.host.toUtf8();
    // The first attempt hands over host, port and keep-alive; later ones use what the client has
    // stored from it.
    const int rc = FEverConnected || FBackoff.Tries() > 0
                       ? mosquitto_reconnect_async(FMosq)
                       : mosquitto_connect_async(FMosq, host.constData(), FConfig.port, FConfig.keepAliveS);
    // Only an error that leaves no socket counts as a failure here; otherwise Settle takes over
    // whatever socket there is.
    if (rc != MOSQ_ERR_SUCCESS && mosquitto_socket(FMosq) < 0) {
        Lost(QStringLiteral("cannot reach %1:%2: %3").arg(FConfig.host).arg(FConfig.port).arg(ErrorText(rc)));
        return;
    }
    Settle();
}

void TMqttClient::ReadSocket()
{
    for (int i = 0; i < MaxReadsPerWake; ++i) {
        // Cleared so that an EAGAIN left by an earlier call is not taken for a drained socket.
        errno = 0;
        const int rc = mosquitto_loop_read(FMosq, 1);
        // libmosquitto reads one packet per call and says nothing of what is left:
        // EAGAIN means the socket (and TLS's buffer) is drained.
        const bool drained = errno == EAGAIN || errno == EWOULDBLOCK;
        if (rc != MOSQ_ERR_SUCCESS || drained || mosquitto_socket(FMosq) < 0)
            break;
        // After 64 reads without draining, a zero timer carries on once other events have had
        // their turn. The notifier alone would not do: bytes already in TLS's buffer do not make
        // the descriptor readable. The timer is bound to this object and lapses with it.
        if (i + 1 == MaxReadsPerWake)
            QTimer::singleShot(0, this, [this] {
                if (FMosq && mosquitto_socket(FMosq) >= 0)
                    ReadSocket();
            });
    }
    Settle();
}

void TMqttClient::WriteSocket()
{
    mosquitto_loop_write(FMosq, 1);
    Settle();
}

void TMqttClient::Misc()
{
    // Keep-alive pings and the detection of a silent broker depend on this regular call.
    if (FMosq && mosquitto_socket(FMosq) >= 0) {
        mosquitto_loop_misc(FMosq);
        Settle();
    }
}

// Run after calls into the library, since any of them may open or close the socket, leave data to
// write or queue events.
void TMqttClient::Settle()
{
    const int socket = FMosq ? mosquitto_socket(FMosq) : -1;
    if (socket != FSocket) {
        // The old descriptor is closed already (or about to be reused): forget it
        // before the event loop looks at it again.
        FReadNotifier.reset();
        FWriteNotifier.reset();
        FSocket = socket;
        if (socket >= 0) {
            FReadNotifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
            connect(FReadNotifier.get(), &QSocketNotifier::activated, this, &TMqttClient::ReadSocket);
            FWriteNotifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
            connect(FWriteNotifier.get(), &QSocketNotifier::activated, this, &TMqttClient::WriteSocket);
        }
    }
    // A socket is writable nearly all the time, so a notifier left on would keep the event loop
    // spinning. It is on only while the library has something to send.
    if (FWriteNotifier)
        FWriteNotifier->setEnabled(mosquitto_want_write(FMosq));
    // Catches a socket that went away without an event. With events still queued, the Disconnect
    // case in Dispatch decides instead, and a running retry timer means the loss is already dealt
    // with.
    if (FSocket < 0 && FStarted && !FStopping && !FRetryTimer.isActive() && FEvents.empty() && !FConnected)
        Lost(FLastFailure.isEmpty() ? QStringLiteral("connection closed") : FLastFailure);
    // Kept last: a receiver may delete this object, so callers use only local values after Settle.
    Dispatch();
}

void TMqttClient::Lost(const QString& reason)
{
    if (FStopping)
        return;
    const int wait = FBackoff.Next();
    // A reason equal to the last one is logged at debug level, so a broker that stays unreachable
    // does not give a warning per try. A successful connection clears FLastFailure, and the next
    // loss is a warning again.
    if (reason != FLastFailure)
        Log(TGwLogLevel::Warning, QStringLiteral("MQTT: %1; trying again in %2 ms (then every %3 ms at most)")
                                      .arg(reason)
                                      .arg(wait)
                                      .arg(FConfig.reconnectMaxMs));
    else
        Log(TGwLogLevel::Debug, QStringLiteral("MQTT: %1; next try in %2 ms").arg(reason).arg(wait));
    FLastFailure = reason;
    FRetryTimer.start(wait);
}

void TMqttClient::Dispatch()
{
    // Receivers may call Publish or Subscribe, which come back here through Settle. The inner call
    // returns at once and the outer loop takes the new events in order.
    if (FDispatching)
        return;
    FDispatching = true;
    // Turns null if a receiver deletes this object; the loop then ends and no member is touched.
    const QPointer<TMqttClient> alive(this);
    while (alive && !FEvents.empty()) {
        // Moved out before it is handled, because FinishStop may clear the queue meanwhile.
        const TEvent e = std::move(FEvents.front());
        FEvents.pop_front();
        switch (e.kind) {
        case TEvent::Connack:
            if (e.code == 0) {
                // The first connection does not count: three accepted ones give two reconnects.
                if (FEverConnected)
                    ++FReconnects;
                FConnected = true;
                FEverConnected = true;
                FBackoff.Reset();
                FLastFailure.clear();
                Log(TGwLogLevel::Info, QStringLiteral("MQTT: connected to %1:%2 as %3")
                                           .arg(FConfig.host)
                                           .arg(FConfig.port)
                                           .arg(FConfig.clientId));
                Q_EMIT Connected();
            } else {
                // Only the reason is noted here; the retry comes from the Disconnect event or from
                // Settle.
                FLastFailure = QStringLiteral("the broker refused the connection: %1")
                                   .arg(QString::fromUtf8(FConfig.protocol == 5 ? mosquitto_reason_string(e.code)
                                                                                : mosquitto_connack_string(e.code)));
            }
            break;
        case TEvent::Disconnect: {
            // Remembered so that Disconnected is emitted only if Connected went out before it.
            const bool was = FConnected;
            FConnected = false;
            FUnacked.clear(); // what was in flight is the broker's or lost: nobody waits for it now
            // A connection lost during a stop ends the wait, since no more acknowledgements can
            // come.
            if (FStopping) {
                FinishStop();
                break;
            }
            const QString reason =
                FLastFailure.isEmpty() ? QStringLiteral("connection lost (%1)").arg(ErrorText(e.code)) : FLastFailure;
            if (was)
                Q_EMIT Disconnected(reason);
            // `alive` is tested again because a receiver of Disconnected may have deleted this
            // object. A timer already running means the wait is set, and a second Lost would
            // lengthen the back-off for the same failure.
            if (alive && !FRetryTimer.isActive() && mosquitto_socket(FMosq) < 0)
                Lost(reason);
            break;
        }
        case TEvent::Message: Q_EMIT MessageReceived(e.message); break;
        case TEvent::Published:
            // `code` carries the packet id here. An id sent with QoS 0 is not in the set, and
            // removing it does nothing.
            FUnacked.remove(e.code);
            if (FStopping && FUnacked.isEmpty())
                FinishStop();
            break;
        }
    }
    if (alive)
        FDispatching = false;
}

// True means that the library took the message, not that the broker has it. Without a connection
// the message is refused and not kept for later. During a stop, publishing still works until
// FinishStop has run.
bool TMqttClient::Publish(const QString& topic, const QByteArray& payload, int qos, bool retain,
                          const QByteArray& correlationData)
{
    if (!FConnected || FStopped)
        return false;
    const QByteArray t = topic.toUtf8();
    int mid = 0;
    int rc;
    // Correlation data exists only in MQTT 5; under 3.1.1 the message goes out without it. The
    // length field has 16 bits, so 70000 bytes would be cut to 65535. The property list stays ours
    // after the publish and is freed here whatever the result.
    if (FConfig.protocol == 5 && !correlationData.isEmpty()) {
        mosquitto_property* props = nullptr;
        mosquitto_property_add_binary(&props, MQTT_PROP_CORRELATION_DATA, correlationData.constData(),
                                      quint16(qMin<qsizetype>(correlationData.size(), 65535)));
        rc = mosquitto_publish_v5(FMosq, &mid, t.constData(), int(payload.size()), payload.constData(), qos, retain,
                                  props);
        mosquitto_property_free_all(&props);
    } else {
        rc = mosquitto_publish(FMosq, &mid, t.constData(), int(payload.size()), payload.constData(), qos, retain);
    }
    // Only QoS 1 and 2 are acknowledged by the broker, so only these ids can hold up a stop.
    if (rc == MOSQ_ERR_SUCCESS && qos > 0)
        FUnacked.insert(mid);
    if (rc != MOSQ_ERR_SUCCESS)
        Log(TGwLogLevel::Debug, QStringLiteral("MQTT: publish on %1 failed: %2").arg(topic, ErrorText(rc)));
    Settle();
    return rc == MOSQ_ERR_SUCCESS;
}

// A filter that fails does not keep the others from being tried. True means that the requests were
// accepted locally; the broker's own answer is not waited for.
bool TMqttClient::Subscribe(const QStringList& filters, int qos)
{
    if (!FConnected)
        return false;
    bool ok = true;
    for (const QString& f : filters) {
        const QByteArray t = f.toUtf8();
        const int rc = mosquitto_subscribe(FMosq, nullptr, t.constData(), qos);
        if (rc != MOSQ_ERR_SUCCESS) {
            Log(TGwLogLevel::Warning, QStringLiteral("MQTT: cannot subscribe to %1: %2").arg(f, ErrorText(rc)));
            ok = false;
        }
    }
    Settle();
    return ok;
}

// Returns at once; the end is told by Stopped. With messages unacknowledged it waits for the last
// of them, for a lost connection or for `waitMs`, whichever comes first.
void TMqttClient::Stop(int waitMs)
{
    if (FStopping)
        return;
    FStopping = true;
    FRetryTimer.stop();
    if (!FConnected || FUnacked.isEmpty()) {
        // Let the event loop run once: what Publish() queued may still be unwritten.
        QTimer::singleShot(0, this, &TMqttClient::FinishStop);
        return;
    }
    FStopTimer.start(waitMs);
}

// Reached from the timers, the last acknowledgement or a lost connection; FStopped makes sure that
// Stopped is emitted once.
void TMqttClient::FinishStop()
{
    if (FStopped)
        return;
    FStopTimer.stop();
    // Both loops end after 16 writes, so a broker that has stopped reading cannot hold the program
    // here.
    if (FConnected && FMosq && mosquitto_socket(FMosq) >= 0) {
        // Write what is queued, then say goodbye: a clean DISCONNECT keeps the will unsent.
        for (int i = 0; i < 16 && mosquitto_want_write(FMosq) && mosquitto_socket(FMosq) >= 0; ++i)
            mosquitto_loop_write(FMosq, 1);
        mosquitto_disconnect(FMosq);
        for (int i = 0; i < 16 && mosquitto_want_write(FMosq) && mosquitto_socket(FMosq) >= 0; ++i)
            mosquitto_loop_write(FMosq, 1);
    }
    FStopped = true;
    FConnected = false;
    FMiscTimer.stop();
    FReadNotifier.reset();
    FWriteNotifier.reset();
    FSocket = -1;
    // Drops what the disconnect above may have queued, so that no Disconnected follows a planned
    // stop.
    FEvents.clear();
    Q_EMIT Stopped();
}

// ---- libmosquitto's callbacks: they only note what happened ------------------------

void TMqttClient::OnConnect(mosquitto*, void* self, int rc, int, const mqtt5__property*)
{
    static_cast<TMqttClient*>(self)->FEvents.push_back({TEvent::Connack, rc, {}});
}

void TMqttClient::OnDisconnect(mosquitto*, void* self, int rc, const mqtt5__property*)
{
    static_cast<TMqttClient*>(self)->FEvents.push_back({TEvent::Disconnect, rc, {}});
}

void TMqttClient::OnMessage(mosquitto*, void* self, const struct mosquitto_message* m, const mqtt5__property* props)
{
    if (!m || !m->topic)
        return;
    // The library frees its message once the callback returns, so topic and payload are copied.
    TMqttMessage msg;
    msg.topic = QString::fromUtf8(m->topic);
    if (m->payload && m->payloadlen > 0)
        msg.payload = QByteArray(static_cast<const char*>(m->payload), m->payloadlen);
    msg.qos = m->qos;
    msg.retain = m->retain;
    void* value = nullptr;
    uint16_t length = 0;
    // The call allocates a copy of the value, which is ours to free once the QByteArray has its
    // own.
    if (props && mosquitto_property_read_binary(props, MQTT_PROP_CORRELATION_DATA, &value, &length, false)) {
        msg.correlationData = QByteArray(static_cast<const char*>(value), length);
        free(value);
    }
    static_cast<TMqttClient*>(self)->FEvents.push_back({TEvent::Message, 0, std::move(msg)});
}

void TMqttClient::OnPublish(mosquitto*, void* self, int mid, int, const mqtt5__property*)
{
    // The packet id travels in `code`, where Dispatch looks it up in FUnacked.
    static_cast<TMqttClient*>(self)->FEvents.push_back({TEvent::Published, mid, {}});
}

void TMqttClient::OnLog(mosquitto*, void* self, int level, const char* text)
{
    // libmosquitto's own lines name packets and client ids, never the password.
    if (text && (level & (MOSQ_LOG_ERR | MOSQ_LOG_WARNING)))
        static_cast<TMqttClient*>(self)->Log(TGwLogLevel::Debug,
                                             QStringLiteral("libmosquitto: ") + QString::fromUtf8(text));
}
