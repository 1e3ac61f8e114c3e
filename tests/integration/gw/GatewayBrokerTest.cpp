// The gateway against a mosquitto of the test's own, with mosquitto_sub and
// mosquitto_pub on the other side and fake modules behind the seam.
#include "FakeGwModule.h"
#include "MosquittoBroker.h"
#include "MqttPeer.h"
#include "WaitUntil.h"
#include "gw/GwGateway.h"
#include "gw/MqttClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// Drives a gateway inside the test process and checks what other MQTT clients see of it: retained
// state and availability, command results, offline modules, a broker restart, two gateways side by
// side and the metrics page. The fixture starts the broker first, because the config text needs
// its port. A harness then builds the gateway on a factory of fake modules, and the tests change a
// fake's values or its answering and wait for the matching message. In the other direction they
// publish a command and compare the result message with the writes the fake recorded.
TGwConfig Config(const TMosquittoBroker& broker, const QString& gateway = QStringLiteral("site1"))
{
    // The first arg fills %1 with the gateway name, the second fills %2 with the broker's port.
    // pump1 takes commands while tank2 has them switched off, which one of the refusal cases
    // relies on. The short intervals let a test see several polls, an outage or a reconnect within
    // its time limits.
    const QByteArray text = QStringLiteral(R"({"gateway": "%1", "mqtt": {"host": "127.0.0.1", "port": %2,
        "reconnectMinMs": 100, "reconnectMaxMs": 400},
        "publish": {"heartbeatS": 3600},
        "modules": [
          {"name": "pump1", "model": "LAMDA-NW", "sensors": "voltage", "tcp": "127.0.0.1:28899", "intervalMs": 100,
           "offlineAfter": 2, "offlineIntervalMs": 200},
          {"name": "tank2", "model": "KAPPA-CM", "serial": "/dev/ttyUSB0", "id": 7, "intervalMs": 100,
           "commands": false}]})")
                                .arg(gateway)
                                .arg(broker.Port())
                                .toUtf8();
    const TGwConfigResult r = GwConfig::Parse(text, QString());
    // EXPECT and not ASSERT, because a fatal assertion cannot stand in a function that returns a
    // value. After a parse error value_or hands back a default config, so the first error's text
    // is reported and an empty optional is never read.
    EXPECT_TRUE(r.config) << (r.errors.isEmpty() ? "" : r.errors.first().Text("cfg").toStdString());
    return r.config.value_or(TGwConfig());
}

// A payload that is not a JSON object gives an empty object here, so lookups in it yield default
// values and the caller's comparison fails instead of crashing.
QJsonObject Json(const TMqttSeen& s)
{
    return QJsonDocument::fromJson(s.payload).object();
}

// Member order matters: factory and log are built before the gateway that uses them and destroyed
// after it, so the log callback, which reaches log through this, still has its target while the
// gateway is torn down.
struct TGatewayHarness {
    explicit TGatewayHarness(const TGwConfig& c)
        : gateway(c, factory, [this](TGwLogLevel, const QString& t) { log << t; })
    {
    }
    // True only when the gateway started and its MQTT connection was then seen to be up. The
    // connection is waited for separately, and the && skips that wait when the start itself
    // failed.
    bool Start()
    {
        QString error;
        const bool ok = gateway.Start(error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok && WaitUntil([&] { return gateway.Mqtt().IsConnected(); }, 20000);
    }
    TFakeGwFactory factory;
    QStringList log;
    TGwGateway gateway;
};

class GatewayBroker : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no config is built from the port
    // of a broker that is not running.
    void SetUp() override { ASSERT_TRUE(broker.Start()) << broker.Error().toStdString(); }
    TMosquittoBroker broker;
};

} // namespace

TEST_F(GatewayBroker, StateAndAvailabilityArriveRetainedForALateSubscriber)
{
    TGatewayHarness h(Config(broker));
    ASSERT_TRUE(h.Start());
    TMqttSub early(broker, "vekio/site1/#");
    ASSERT_TRUE(early.Start(broker));
    ASSERT_TRUE(early.WaitFor("vekio/site1/pump1/availability", "online"));
    // The state must have reached the broker before the late subscriber joins; otherwise that one
    // could get it live, without the retain flag.
    ASSERT_TRUE(early.WaitFor([](const TMqttSeen& s) { return s.topic == "vekio/site1/pump1/state"; }));

    // Someone who subscribes later gets the retained status, availability and state.
    TMqttSub late(broker, "vekio/site1/#");
    ASSERT_TRUE(late.Start(broker));
    const auto status = late.WaitFor("vekio/site1/status", "online");
    ASSERT_TRUE(status);
    // By default a broker sets the retain flag on messages it replays for a new subscription and
    // clears it on live ones, which is why the flag is checked on the late subscriber.
    EXPECT_TRUE(status->retained);
    const auto state = late.WaitFor([](const TMqttSeen& s) { return s.topic == "vekio/site1/pump1/state"; });
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->retained);
    const QJsonObject o = Json(*state);
    EXPECT_EQ(o["di"].toArray().size(), h.factory.made["pump1"]->shape.diCount);
    EXPECT_EQ(o["voltage1"].toObject()["value"].toDouble(), h.factory.made["pump1"]->analog["voltage1"]);
    EXPECT_EQ(o["voltage1"].toObject()["unit"].toString(), "V");
    EXPECT_TRUE(o["read"].toObject()["di"].toBool());
    EXPECT_TRUE(late.WaitFor("vekio/site1/tank2/availability", "online")->retained);
    EXPECT_TRUE(late.WaitFor([](const TMqttSeen& s) { return s.topic == "vekio/site1/tank2/stats"; }));

    // Unchanged values are not published again: dozens of polls, one state message.
    const int polls = h.factory.made["pump1"]->polls;
    ASSERT_TRUE(WaitUntil([&] { return h.factory.made["pump1"]->polls >= polls + 10; }, 30000));
    // Counted on the early subscriber, which has been listening through all of these polls.
    EXPECT_EQ(early.On("vekio/site1/pump1/state").size(), 1);
    // A change is.
    h.factory.made["pump1"]->analog["voltage1"] = 7.125;
    // 7.125 has an exact binary form, so comparing doubles with == holds after the trip through
    // JSON text.
    ASSERT_TRUE(early.WaitFor([](const TMqttSeen& s) {
        return s.topic == "vekio/site1/pump1/state" && Json(s)["voltage1"].toObject()["value"].toDouble() == 7.125;
    }));
}

TEST_F(GatewayBroker, ADoCommandIsDoneAndReadBackWithItsCorrelationData)
{
    TGatewayHarness h(Config(broker));
    ASSERT_TRUE(h.Start());
    TMqttSub sub(broker, "vekio/site1/#");
    ASSERT_TRUE(sub.Start(broker));
    ASSERT_TRUE(sub.WaitFor("vekio/site1/pump1/availability", "online"));
    // The correlation data travels as an MQTT 5 publish property, outside the payload, which is
    // the bare word "on".
    ASSERT_TRUE(MqttPub(broker, "vekio/site1/pump1/set/do/2", "on", {"-D", "publish", "correlation-data", "req-41"}));
    const auto result = sub.WaitFor([](const TMqttSeen& s) { return s.topic == "vekio/site1/pump1/result"; });
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->retained);
    EXPECT_EQ(result->correlation, "req-41");
    EXPECT_EQ(Json(*result)["outcome"].toString(), "done");
    EXPECT_EQ(Json(*result)["readBack"].toBool(), true);
    // Exactly one write, with the output number as it stood in the topic: set/do/2 becomes "do 2
    // on".
    EXPECT_EQ(h.factory.made["pump1"]->writes, QStringList{"do 2 on"});
    // The state shows the output as read back.
    EXPECT_TRUE(sub.WaitFor([](const TMqttSeen& s) {
        return s.topic == "vekio/site1/pump1/state" && Json(s)["do"].toArray().at(1).toBool();
    }));
    // MQTT 3.1.1 has no correlation data: the payload's id comes back.
    ASSERT_TRUE(MqttPub(broker, "vekio/site1/pump1/set/devname", R"({"id": "r-7", "value": "Pump station 3"})",
                        {"-V", "mqttv311"}));
    // Matching on the id as well as the topic keeps the earlier result of the do/2 command from
    // being taken for this one.
    const auto row = sub.WaitFor(
        [](const TMqttSeen& s) { return s.topic == "vekio/site1/pump1/result" && Json(s)["id"].toString() == "r-7"; });
    ASSERT_TRUE(row);
    EXPECT_EQ(Json(*row)["outcome"].toString(), "done");
    // For a row the read-back is an array of texts, while for an output it was a single bool.
    EXPECT_EQ(Json(*row)["readBack"].toArray().first().toString(), "Pump station 3");
    // The topic's short name "devname" ends up at the module as the full row name.
    EXPECT_EQ(h.factory.made["pump1"]->rows.value("cxMultiEditorRowDevname"), QStringList{"Pump station 3"});
}

// Each of these is answered "refused" with its reason, and no module is asked anything.
TEST_F(GatewayBroker, ARefusedCommandGetsAResultAndWritesNothing)
{
    TGatewayHarness h(Config(broker));
    ASSERT_TRUE(h.Start());
    // Only result topics are subscribed to, so the number of messages seen equals the number of
    // commands answered. The loop below depends on that.
    TMqttSub sub(broker, "vekio/site1/+/result");
    ASSERT_TRUE(sub.Start(broker));
    // The payload is a QByteArray because some cases carry 5000 bytes or bytes that are not valid
    // UTF-8. The reason is a fragment to be found in the reply, not the whole text.
    struct TCase {
        const char* topic;
        QByteArray payload;
        const char* reason;
    };
    // The cases cover the address (unknown module, output or row), the value, settings that could
    // cut the gateway's own connection, a module with commands off, and payloads that are too long
    // or unreadable. Output numbers are tried on both sides of 1..4: 5 is answered with the range,
    // 0 with the topic's form.
    const TCase cases[] = {
        {"vekio/site1/pump9/set/do/1", "on", "no module \"pump9\" on gateway site1"},
        {"vekio/site1/pump1/set/do/5", "on", "LAMDA-NW has DO 1..4"},
        {"vekio/site1/pump1/set/do/0", "on", "set/do/<n>"},
        {"vekio/site1/pump1/set/do/1", "maybe", "an output takes on or off"},
        {"vekio/site1/pump1/set/nosuchrow", "1", "no row \"nosuchrow\""},
        {"vekio/site1/pump1/set/modbus-addr", "9", "could cut the gateway's connection"},
        {"vekio/site1/pump1/set/wan-ip", "192.168.1.300", "could cut"},
        {"vekio/site1/pump1/set/out-hold", "70000", ""},
        {"vekio/site1/pump1/command/format", "now", "unknown command"},
        {"vekio/site1/tank2/set/do/1", "on", "commands are switched off"},
        {"vekio/site1/pump1/set/do/1", QByteArray(5000, 'x'), "payload of 5000 bytes, more than 1024"},
        {"vekio/site1/pump1/set/do/1", "{\"id\": \"a\", \"value\": ", "malformed JSON"},
        {"vekio/site1/pump1/set/do/1", QByteArray("\xff\xfe on"), "not UTF-8"},
    };
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.topic);
        ASSERT_TRUE(MqttPub(broker, c.topic, c.payload));
        ++n;
        // Commands go out one at a time: after the n-th publish the loop waits for the n-th
        // result, so last() belongs to this case. Even pump9, which is not configured, must be
        // answered on a topic that fits the subscription, or the wait would run out.
        ASSERT_TRUE(WaitUntil([&] { return sub.Seen().size() >= n; }, 20000)) << sub.Errors().toStdString();
        const QJsonObject r = Json(sub.Seen().last());
        EXPECT_EQ(r["outcome"].toString(), "refused");
        EXPECT_TRUE(r["reason"].toString().contains(QString::fromUtf8(c.reason)))
            << r["reason"].toString().toStdString();
    }
    // Checked after the whole loop, so a write that came late from an earlier case is caught too.
    for (TFakeGwModule* m : h.factory.made)
        EXPECT_TRUE(m->writes.isEmpty()) << m->writes.join(", ").toStdString();
}

TEST_F(GatewayBroker, AModuleThatStopsAnsweringIsOfflineAndItsCommandsTimeOutUnsent)
{
    TGatewayHarness h(Config(broker));
    ASSERT_TRUE(h.Start());
    TMqttSub sub(broker, "vekio/site1/#");
    ASSERT_TRUE(sub.Start(broker));
    ASSERT_TRUE(sub.WaitFor("vekio/site1/pump1/availability", "online"));
    h.factory.made["pump1"]->answering = false;
    // The command is sent only after "offline" has been seen, so it meets a module already known
    // to be silent and not one that is still being polled.
    ASSERT_TRUE(sub.WaitFor("vekio/site1/pump1/availability", "offline"));
    ASSERT_TRUE(MqttPub(broker, "vekio/site1/pump1/set/do/1", "on"));
    const auto r = sub.WaitFor([](const TMqttSeen& s) { return s.topic == "vekio/site1/pump1/result"; });
    ASSERT_TRUE(r);
    EXPECT_EQ(Json(*r)["outcome"].toString(), "timed-out");
    // A timed-out command must not have reached the module, since the sender has been told that it
    // was not done.
    EXPECT_TRUE(h.factory.made["pump1"]->writes.isEmpty());
    // It answers again: online, and the retained availability says so.
    h.factory.made["pump1"]->answering = true;
    // Looks at the last message, because the "online" from before the outage is in the same list.
    ASSERT_TRUE(WaitUntil([&] { return sub.On("vekio/site1/pump1/availability").last().payload == "online"; }, 20000));
    TMqttSub late(broker, "vekio/site1/pump1/availability");
    ASSERT_TRUE(late.Start(broker));
    EXPECT_TRUE(late.WaitFor("vekio/site1/pump1/availability", "online"));
}

// The broker is killed and started again on the same port, without its store: the
// gateway reconnects and its retained messages are there again, the latest values.
TEST_F(GatewayBroker, ABrokerRestartLosesNothingThatWasRetained)
{
    TGatewayHarness h(Config(broker));
    ASSERT_TRUE(h.Start());
    {
        // The inner scope destroys this subscriber before the broker is killed. Its only topic is
        // pump1's state, so the predicate that accepts any message still proves that a state was
        // published.
        TMqttSub sub(broker, "vekio/site1/pump1/state");
        ASSERT_TRUE(sub.Start(broker));
        ASSERT_TRUE(sub.WaitFor([](const TMqttSeen&) { return true; }));
    }
    broker.Kill();
    // The lost connection must be noticed first; otherwise the later wait for IsConnected() could
    // be met by the old connection.
    ASSERT_TRUE(WaitUntil([&] { return !h.gateway.Mqtt().IsConnected(); }, 20000));
    // Polling goes on while the broker is away, and the latest values are kept.
    const int polls = h.factory.made["pump1"]->polls;
    // This value first appears while the broker is down, so finding 3.5 afterwards shows that the
    // gateway published its current value on reconnecting and not what it had sent before.
    h.factory.made["pump1"]->analog["voltage2"] = 3.5;
    // Three more polls make sure that at least one of them read the new value before the broker
    // returns.
    ASSERT_TRUE(WaitUntil([&] { return h.factory.made["pump1"]->polls >= polls + 3; }, 20000));
    ASSERT_TRUE(broker.Restart()) << broker.Error().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return h.gateway.Mqtt().IsConnected(); }, 30000));
    EXPECT_GE(h.gateway.Mqtt().Reconnects(), 1);
    // Subscribes only after the restart, so what arrives with the retain flag was stored by the
    // new broker process.
    TMqttSub after(broker, "vekio/site1/#");
    ASSERT_TRUE(after.Start(broker));
    EXPECT_TRUE(after.WaitFor("vekio/site1/status", "online")->retained);
    EXPECT_TRUE(after.WaitFor("vekio/site1/pump1/availability", "online")->retained);
    EXPECT_TRUE(after.WaitFor("vekio/site1/tank2/availability", "online")->retained);
    const auto state = after.WaitFor([](const TMqttSeen& s) { return s.topic == "vekio/site1/pump1/state"; });
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->retained);
    EXPECT_EQ(Json(*state)["voltage2"].toObject()["value"].toDouble(), 3.5);
    // Commands work again: the subscription was made anew.
    ASSERT_TRUE(MqttPub(broker, "vekio/site1/pump1/set/do/3", "on"));
    EXPECT_TRUE(after.WaitFor([](const TMqttSeen& s) {
        return s.topic == "vekio/site1/pump1/result" && Json(s)["outcome"].toString() == "done";
    }));
}

TEST_F(GatewayBroker, TwoGatewaysOnOneBrokerDoNotClash)
{
    // Both gateways have modules of the same names, so only the gateway part of the topic tells
    // their messages apart.
    TGatewayHarness a(Config(broker, "north"));
    TGatewayHarness b(Config(broker, "south"));
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());
    TMqttSub sub(broker, "vekio/#");
    ASSERT_TRUE(sub.Start(broker));
    ASSERT_TRUE(sub.WaitFor("vekio/north/status", "online"));
    ASSERT_TRUE(sub.WaitFor("vekio/south/status", "online"));
    ASSERT_TRUE(MqttPub(broker, "vekio/south/pump1/set/do/1", "on"));
    // South's result shows that the command has been dealt with, which gives the two checks for
    // silence on north's side their meaning.
    ASSERT_TRUE(sub.WaitFor([](const TMqttSeen& s) { return s.topic == "vekio/south/pump1/result"; }));
    EXPECT_EQ(b.factory.made["pump1"]->writes, QStringList{"do 1 on"});
    EXPECT_TRUE(a.factory.made["pump1"]->writes.isEmpty());
    EXPECT_TRUE(sub.On("vekio/north/pump1/result").isEmpty());
    // One stopping leaves the other online.
    QObject::connect(&a.gateway, &TGwGateway::Stopped, [] {});
    a.gateway.Stop();
    ASSERT_TRUE(sub.WaitFor("vekio/north/status", "offline"));
    EXPECT_TRUE(b.gateway.Mqtt().IsConnected());
    // A new subscriber reads the broker's stored state: one retained status per gateway, with
    // north's "offline" not touching south's "online".
    TMqttSub late(broker, "vekio/+/status");
    ASSERT_TRUE(late.Start(broker));
    ASSERT_TRUE(late.WaitFor("vekio/south/status", "online"));
    ASSERT_TRUE(late.WaitFor("vekio/north/status", "offline"));
}

TEST_F(GatewayBroker, MetricsAreServedOverHttp)
{
    TGwConfig c = Config(broker);
    // Port 0 lets the system pick a free port, so parallel runs do not collide; MetricsPort() then
    // tells which one it was.
    c.metrics = "127.0.0.1:0";
    TGatewayHarness h(c);
    ASSERT_TRUE(h.Start());
    // The analog samples need a module state, so the page is not fetched before pump1 has one.
    ASSERT_TRUE(WaitUntil([&] { return h.gateway.Runner("pump1")->HasState(); }, 20000));
    ASSERT_NE(h.gateway.MetricsPort(), 0);
    // Declared outside the lambda so that the text of every attempt is kept and can be printed if
    // the wait fails.
    QByteArray body;
    // The exposer answers from its own threads; the event loop keeps polling meanwhile.
    ASSERT_TRUE(WaitUntil(
        [&] {
            QTcpSocket s;
            s.connectToHost("127.0.0.1", h.gateway.MetricsPort());
            if (!s.waitForConnected(5000))
                return false;
            // HTTP/1.0 without keep-alive asks the server to close after its answer. The close
            // makes waitForReadyRead return false, which ends the read loop without sitting out
            // its five seconds.
            s.write("GET /metrics HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
            while (s.waitForReadyRead(5000))
                body += s.readAll();
            return body.contains("vekio_gw_analog{") && body.contains("vekio_gw_module_up{");
        },
        20000))
        << body.toStdString();
    EXPECT_TRUE(body.contains("HTTP/1.1 200") || body.contains("HTTP/1.0 200")) << body.left(200).toStdString();
    EXPECT_TRUE(body.contains(R"(vekio_gw_module_up{gateway="site1",model="LAMDA-NW",module="pump1"} 1)"));
    EXPECT_TRUE(body.contains(R"(vekio_gw_mqtt_connected{gateway="site1"} 1)"));
}
