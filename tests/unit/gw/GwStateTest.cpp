/*
 * Follows a module from its model number and sensor choices to what the gateway publishes and
 * accepts for it. The Flags helper turns the choices into channel flags, GwShape::Of turns those
 * into a list of channels with DI and DO counts, and that shape decides which values appear in the
 * state JSON, which differences count as a change and which Home Assistant messages are made. Row
 * writes are checked against the same model and flags. Everything works on values built in memory,
 * so no broker or module is needed, and each test builds its own shape or check.
 */
#include "gw/GwHaDiscovery.h"
#include "gw/GwJson.h"
#include "gw/GwRowCheck.h"
#include "gw/GwShape.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Uses EXPECT_TRUE because a gtest ASSERT cannot be used in a function that returns a value. If
// the catalog refuses the choices, the test is marked failed but still goes on with the flags as
// they are.
ModelCatalog::TChannelFlags Flags(int model, QList<ModelCatalog::TSensor> choices)
{
    ModelCatalog::TChannelFlags f;
    EXPECT_TRUE(ModelCatalog::SensorFlags(model, choices, f));
    return f;
}

// Joins key and unit in channel order, so one list comparison checks names, units and order
// together.
QStringList Keys(const TGwShape& s)
{
    QStringList out;
    for (const TGwChannel& c : s.channels)
        out << c.key + QLatin1Char(' ') + c.unit;
    return out;
}

constexpr auto V = ModelCatalog::TSensor::Voltage;
constexpr auto A = ModelCatalog::TSensor::Current;

} // namespace

TEST(GwShape, ChannelsFollowTheModelAndItsSensors)
{
    // One choice covers both analog inputs of model 13: {V} gives voltage1 and voltage2, with the
    // temperature channel after them.
    const TGwShape lamda = GwShape::Of(13, Flags(13, {V}));
    EXPECT_EQ(lamda.modelName, "LAMDA-NW");
    // Compared with the catalog rather than with literals, so a corrected count in the catalog
    // needs no edit here.
    EXPECT_EQ(lamda.diCount, ModelCatalog::Find(13)->diCount);
    EXPECT_EQ(lamda.doCount, ModelCatalog::Find(13)->doCount);
    EXPECT_EQ(Keys(lamda), QStringList({"voltage1 V", "voltage2 V", "temperature ℃"}));
    EXPECT_EQ(Keys(GwShape::Of(13, Flags(13, {A}))), QStringList({"current1 mA", "current2 mA", "temperature ℃"}));
    // Model 17 takes one choice per input. Voltages are listed before currents, yet each key keeps
    // the number of its input: V, A, V, A gives voltage1, voltage3, current2, current4, not
    // voltage1, voltage2.
    const TGwShape delta = GwShape::Of(17, Flags(17, {V, A, V, A}));
    EXPECT_EQ(Keys(delta), QStringList({"voltage1 V", "voltage3 V", "current2 mA", "current4 mA"}));
    EXPECT_TRUE(GwShape::Of(11, {}).channels.isEmpty());
    EXPECT_EQ(GwShape::ChannelKey("temperature 2"), "temperature2");
}

TEST(GwStateJson, TheStateCarriesEveryValueNullWhileUnknown)
{
    const TGwShape shape = GwShape::Of(13, Flags(13, {V}));
    // Starting from Unknown matters for voltage2: it gets no value below, and must still appear in
    // the JSON with its unit and a null value.
    TGwState s = TGwState::Unknown(shape);
    s.di = {true, std::nullopt, false, true};
    s.dout = {false, true, std::nullopt, false};
    s.analog = {{"voltage1", 4.761}, {"temperature", 24.5}};
    s.clock = "2026-12-15 03:24:56";
    // The single false is the clock's flag. The clock text is still written to the JSON, so a
    // reader has to look at the flag to know whether the last read brought it.
    s.read = {true, true, true, false};
    s.timeMs = 1797576089369;
    const QJsonObject o = GwJson::State(shape, s);
    // QJsonObject keeps its keys sorted, so the text is stable and can be compared whole. A new
    // key has to be put in at its alphabetical place here.
    const QByteArray expected =
        R"({"clock":"2026-12-15 03:24:56","di":[true,null,false,true],"do":[false,true,null,false],)"
        R"("read":{"analog":true,"clock":false,"di":true,"do":true},"temperature":{"unit":"℃","value":24.5},)"
        R"("time":"2026-12-18T06:41:29.369Z","voltage1":{"unit":"V","value":4.761},)"
        R"("voltage2":{"unit":"V","value":null}})";
    EXPECT_EQ(GwJson::Compact(o).toStdString(), expected.toStdString());
}

TEST(GwStateJson, OnlyRealChangesCount)
{
    const TGwShape shape = GwShape::Of(13, Flags(13, {V}));
    TGwState a = TGwState::Unknown(shape);
    a.di = {true, false, false, false};
    a.dout = {false, false, false, false};
    // Each channel of the shape has a value in the base state, so a case that removes or shifts
    // one differs from it in that point alone.
    a.analog = {{"voltage1", 4.0}, {"voltage2", 5.0}, {"temperature", 20.0}};
    a.read = {true, true, true, true};
    a.clock = "2026-12-15 03:24:56";
    a.timeMs = 1000;
    struct TCase {
        const char* what;
        std::function<void(TGwState&)> change;
        // Largest analog difference that still counts as no change. With 0.05, going from 4.0 to
        // 4.04 is the same and 4.06 is not; with 0 even 4.001 is a change.
        double deadband;
        bool same;
    };
    // The deadband applies to two known values only: losing the temperature is a change even with
    // a deadband of 1000. Channels outside the shape are ignored, so current1 on a voltage model
    // changes nothing.
    const TCase cases[] = {
        {"time and clock move on their own",
         [](TGwState& s) {
             s.timeMs += 5000;
             s.clock = "later";
         },
         0, true},
        {"a DI", [](TGwState& s) { s.di[1] = true; }, 0, false},
        {"a DO becomes unknown", [](TGwState& s) { s.dout[0] = std::nullopt; }, 0, false},
        {"an analog value", [](TGwState& s) { s.analog["voltage1"] = 4.001; }, 0, false},
        {"within the deadband", [](TGwState& s) { s.analog["voltage1"] = 4.04; }, 0.05, true},
        {"beyond the deadband", [](TGwState& s) { s.analog["voltage1"] = 4.06; }, 0.05, false},
        {"a value lost", [](TGwState& s) { s.analog.remove("temperature"); }, 1000, false},
        {"a read flag", [](TGwState& s) { s.read.clock = false; }, 0, false},
        {"the firmware shows", [](TGwState& s) { s.firmware = "V1"; }, 0, false},
        {"a channel the model lacks", [](TGwState& s) { s.analog["current1"] = 3; }, 0, true},
    };
    for (const TCase& c : cases) {
        // A fresh copy for each case, so that changes do not add up from one case to the next.
        TGwState b = a;
        c.change(b);
        EXPECT_EQ(GwJson::SameValues(shape, a, b, c.deadband), c.same) << c.what;
    }
}

TEST(GwStateJson, ResultsAndStats)
{
    TGwResult r;
    r.id = "r1";
    r.module = "pump1";
    r.command = "set/do/2";
    r.value = "on";
    r.outcome = TGwOutcome::Done;
    r.doReadBack = true;
    // Zero is written as an ordinary time, the start of 1970, and not left out or turned into
    // null.
    r.timeMs = 0;
    EXPECT_EQ(GwJson::Compact(GwJson::Result(r)),
              R"({"command":"set/do/2","id":"r1","module":"pump1","outcome":"done","readBack":true,)"
              R"("time":"1970-01-01T00:00:00.000Z","value":"on"})");
    TGwResult secret;
    secret.module = "pump1";
    secret.command = "set/web-pwd";
    secret.value = "hunter2";
    // The text sits in both the value and the read-back, since either could carry it into the
    // JSON; secretRow has to keep both out.
    secret.rowReadBack = {"hunter2"};
    secret.secretRow = true;
    secret.outcome = TGwOutcome::Done;
    EXPECT_FALSE(GwJson::Compact(GwJson::Result(secret)).contains("hunter2"));
    TGwLinkStats s;
    s.sent = 12;
    s.timeouts = 2;
    const QJsonObject o = GwJson::Stats(s, 0);
    EXPECT_EQ(o["sent"].toInt(), 12);
    EXPECT_EQ(o["timeouts"].toInt(), 2);
    // Before any round trip has been measured the last time is null, which a reader cannot mistake
    // for a reply in 0 ms.
    EXPECT_TRUE(o["rttMs"].toObject()["last"].isNull());
}

TEST(GwRowCheck, RowsAreCheckedWithTheModelsOwnRules)
{
    const TGwRowCheck check(13, Flags(13, {V}));
    // Full row names, while the cases below use short ones such as modbus-addr: the check has to
    // resolve the short name before it looks in this list.
    const QStringList allowed{"cxMultiEditorRowDevname", "cxMultiEditorRowmodbusaddr"};
    struct TCase {
        const char* row;
        const char* text;
        // With no list, rows that could cut the connection are refused, as modbus-addr is. A list
        // that names such a row permits it, but then shuts out the rows it does not name, such as
        // out-hold. The value is still checked: address 254 is refused although its row is listed.
        std::optional<QStringList> writable;
        // Changes the outcome for rs485: the same valid text is accepted when this is false and
        // refused when it is true.
        bool serial;
        const char* refusal; // part of it; "" when it may be written
        // Empty means the write must be refused. A case with both this and the refusal empty
        // accepts any message, as long as there is one.
        const char* values;  // joined by |
    };
    const TCase cases[] = {
        {"devname", "Pump station 3", std::nullopt, false, "", "Pump station 3"},
        {"cxMultiEditorRowDevname", "P", std::nullopt, false, "", "P"},
        {"out-hold", "3", std::nullopt, false, "", "3"},
        {"rs485", "19200 EVEN 8 1", std::nullopt, false, "", "19200|EVEN|8|1"},
        {"rs485", "19200 EVEN 8 1", std::nullopt, true, "could cut the gateway's connection", ""},
        {"rs485", "19200 EVEN 8", std::nullopt, false, "takes 4 value(s), the payload has 3", ""},
        {"rs485", "19200 WEIRD 8 1", std::nullopt, false, "", ""}, // refused by the codec: any message
        {"modbus-addr", "9", std::nullopt, false, "could cut the gateway's connection", ""},
        {"modbus-addr", "9", allowed, false, "", "9"},
        {"modbus-addr", "254", allowed, false, "", ""},
        {"out-hold", "3", allowed, false, "not in this module's writableRows", ""},
        {"wan-ip", "192.168.1.300", std::nullopt, true, "", ""},
        {"password", "x", std::nullopt, false, "not written through MQTT", ""},
        {"nosuchrow", "1", std::nullopt, false, "no row \"nosuchrow\" to write on LAMDA-NW", ""},
        {"lora-mode", "1", std::nullopt, false, "to write on LAMDA-NW", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + c.text);
        const auto v = check.Check(c.row, c.text, std::nullopt, c.writable, c.serial);
        // Every string contains the empty string, so for cases without an expected refusal this
        // line passes and the values below decide.
        EXPECT_TRUE(v.refusal.contains(QString::fromUtf8(c.refusal))) << v.refusal.toStdString();
        if (QByteArray(c.values).isEmpty())
            EXPECT_FALSE(v.refusal.isEmpty()) << "written: " << v.values.join('|').toStdString();
        else
            EXPECT_EQ(v.values.join('|'), QString::fromUtf8(c.values)) << v.refusal.toStdString();
    }
    // The same four values given as a list instead of one text to be split. The result carries the
    // full row name even though the short one was passed in.
    const auto list = check.Check("rs485", "", QStringList{"9600", "NONE", "8", "1"}, std::nullopt, false);
    EXPECT_TRUE(list.refusal.isEmpty()) << list.refusal.toStdString();
    EXPECT_EQ(list.row, "cxMultiEditorRow485Param");
}

TEST(GwHaDiscovery, OneDeviceWithASensorPerChannelAndASwitchPerOutput)
{
    TGwConfig c;
    c.gateway = "site1";
    c.topicPrefix = "vekio/site1";
    TGwModuleConfig m;
    m.name = "pump1";
    const TGwShape shape = GwShape::Of(13, Flags(13, {V}));
    const auto messages = GwHaDiscovery::Messages(c, m, shape, "V1.2.3");
    // One message for each DI, DO and channel. Fatal on purpose: with a wrong count the lookups by
    // topic below would only add noise.
    ASSERT_EQ(messages.size(), shape.diCount + shape.doCount + shape.channels.size());
    QHash<QString, QJsonObject> byTopic;
    for (const auto& msg : messages)
        byTopic.insert(msg.topic, QJsonDocument::fromJson(msg.payload).object());
    // The slash of the prefix becomes an underscore in the identifier, because there it must stay
    // within one topic level. The command and state topics inside the payload keep their slashes.
    const QJsonObject sw = byTopic.value("homeassistant/switch/vekio_site1_pump1/do2/config");
    EXPECT_EQ(sw["command_topic"].toString(), "vekio/site1/pump1/set/do/2");
    EXPECT_EQ(sw["state_topic"].toString(), "vekio/site1/pump1/state");
    EXPECT_EQ(sw["device"].toObject()["sw_version"].toString(), "V1.2.3");
    EXPECT_EQ(sw["device"].toObject()["model"].toString(), "LAMDA-NW");
    EXPECT_EQ(sw["availability"].toArray().size(), 2);
    const QJsonObject temp = byTopic.value("homeassistant/sensor/vekio_site1_pump1/temperature/config");
    EXPECT_EQ(temp["device_class"].toString(), "temperature");
    // The state JSON writes the unit as the single character ℃, while Home Assistant expects a
    // degree sign followed by C, so discovery has to translate it.
    EXPECT_EQ(temp["unit_of_measurement"].toString(), "°C");
    // This path must match the layout of the state JSON, where each channel is an object with a
    // unit and a value. Renaming either key there breaks the template.
    EXPECT_EQ(temp["value_template"].toString(), "{{ value_json.temperature.value }}");
    EXPECT_TRUE(byTopic.contains("homeassistant/binary_sensor/vekio_site1_pump1/di1/config"));
    // Commands off: the outputs are shown, not switched.
    m.commands = false;
    for (const auto& msg : GwHaDiscovery::Messages(c, m, shape, QString()))
        EXPECT_FALSE(msg.topic.startsWith("homeassistant/switch/")) << msg.topic.toStdString();
}
