/*
 * Checks the two halves of an incoming MQTT command. GwTopics, built with the gateway's prefix,
 * splits a topic into module and action, and GwPayload turns the bytes into a text or a list, plus
 * an optional id. Both report a problem through an error text instead of throwing, and the tables
 * compare only a part of that text. OnOff then reads a switch word out of a payload text.
 */
#include "gw/GwPayload.h"
#include "gw/GwTopics.h"

#include <gtest/gtest.h>

TEST(GwTopics, CommandTopicsAreTakenApart)
{
    const TGwTopics t(QStringLiteral("vekio/site1"));
    struct TCase {
        const char* topic;
        // NotOurs and Malformed are kept apart: a topic that is no command of this gateway gives
        // no module and no error, while a bad command keeps its module, so the error can be tied
        // to it.
        TGwCommandTopic::TKind kind;
        const char* module;
        // Stays 0 unless the topic is a valid set/do, which is why output 0 itself is refused. The
        // parser knows no model, so 12 passes here whatever the module has; 1234 and a signed +1
        // do not.
        int doNumber;
        const char* row;
        const char* error; // part of it
    };
    // The prefix has to end at a slash: site1x begins with site1 but belongs to another gateway.
    const TCase cases[] = {
        {"vekio/site1/pump1/set/do/2", TGwCommandTopic::SetDo, "pump1", 2, "", ""},
        {"vekio/site1/pump1/set/do/12", TGwCommandTopic::SetDo, "pump1", 12, "", ""},
        {"vekio/site1/pump1/set/devname", TGwCommandTopic::SetRow, "pump1", 0, "devname", ""},
        {"vekio/site1/pump1/command/restart", TGwCommandTopic::Command, "pump1", 0, "", ""},
        {"vekio/site1/pump1/command/sync-clock", TGwCommandTopic::Command, "pump1", 0, "", ""},
        {"vekio/site1/pump1/set/do/0", TGwCommandTopic::Malformed, "pump1", 0, "", "set/do/<n>"},
        {"vekio/site1/pump1/set/do/+1", TGwCommandTopic::Malformed, "pump1", 0, "", "set/do/<n>"},
        {"vekio/site1/pump1/set/do/2/x", TGwCommandTopic::Malformed, "pump1", 0, "", "set/do/<n>"},
        {"vekio/site1/pump1/set/do/1234", TGwCommandTopic::Malformed, "pump1", 0, "", "set/do/<n>"},
        {"vekio/site1/pump1/set/a/b", TGwCommandTopic::Malformed, "pump1", 0, "", "set/<row>"},
        {"vekio/site1/pump1/command/format", TGwCommandTopic::Malformed, "pump1", 0, "", "unknown command"},
        {"vekio/site1/pump1/state", TGwCommandTopic::NotOurs, "", 0, "", ""},
        {"vekio/site1/pump1/set", TGwCommandTopic::NotOurs, "", 0, "", ""},
        {"vekio/site2/pump1/set/do/1", TGwCommandTopic::NotOurs, "", 0, "", ""},
        {"vekio/site1x/pump1/set/do/1", TGwCommandTopic::NotOurs, "", 0, "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.topic);
        const TGwCommandTopic p = t.ParseCommand(QString::fromLatin1(c.topic));
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.module, QString::fromLatin1(c.module));
        EXPECT_EQ(p.doNumber, c.doNumber);
        EXPECT_EQ(p.row, QString::fromLatin1(c.row));
        EXPECT_TRUE(p.error.contains(QLatin1String(c.error))) << p.error.toStdString();
        // The check above passes for any error when the expected part is empty, so this one makes
        // sure that an error is there exactly when one is expected.
        EXPECT_EQ(p.error.isEmpty(), QByteArray(c.error).isEmpty());
    }
    EXPECT_EQ(t.ParseCommand("vekio/site1/pump1/command/sync-clock").command, TGwModuleCommand::SyncClock);
    // The set filter ends in #, so topics with too many levels, such as set/a/b, still arrive and
    // can be reported. It also matches the bare set topic, which the parser then leaves alone as
    // NotOurs.
    EXPECT_EQ(t.CommandFilters(), QStringList({"vekio/site1/+/set/#", "vekio/site1/+/command/+"}));
}

TEST(GwTopics, PrefixesThatCannotHeadTopicsAreNamed)
{
    // A space inside a level is allowed; only the structure of the levels and special characters
    // matter.
    for (const char* good : {"vekio/site1", "a", "plant 3/line-2"})
        EXPECT_TRUE(GwTopics::PrefixProblem(good).isEmpty()) << good;
    // Empty levels, the MQTT wildcards # and +, a leading $, which brokers keep for their own
    // topics, and control characters are all refused.
    for (const char* bad : {"", "/a", "a/", "a//b", "a/#", "a/+/b", "$SYS/x", "a\tb"})
        EXPECT_FALSE(GwTopics::PrefixProblem(bad).isEmpty()) << bad;
}

TEST(GwPayload, PlainAndJsonPayloadsAreReadAndBadOnesRefused)
{
    struct TCase {
        // A QByteArray rather than a C string, because one case holds a zero byte in the middle
        // and needs its length given.
        QByteArray payload;
        const char* text;
        // Checked for refused payloads too. An id read before the problem was found is kept, so
        // the refusal can be matched to its request; malformed JSON yields none, even if an id can
        // be seen in the text.
        const char* id;
        bool isList;
        const char* error; // part of it; "" when accepted
    };
    // JSON values end up as the same text a plain payload would give: true becomes on, 19.5 stays
    // 19.5 and the id 42 becomes a string. A missing value is accepted as empty text, an empty
    // list is not.
    const TCase cases[] = {
        {"on", "on", "", false, ""},
        {"  Pump station 3 \n", "Pump station 3", "", false, ""},
        {"", "", "", false, ""},
        {R"({"id": "r-17", "value": "off"})", "off", "r-17", false, ""},
        {R"({"id": 42, "value": true})", "on", "42", false, ""},
        {R"({"value": 19.5})", "19.5", "", false, ""},
        {R"({"id": "x", "value": ["19200", "EVEN", 8, 1]})", "", "x", true, ""},
        {R"({"id": "x"})", "", "x", false, ""},
        {R"({"id": "x", "value": {"a": 1}})", "", "x", false, "payload value should be"},
        {R"({"id": "x", "extra": 1})", "", "x", false, "payload key \"extra\" is unknown"},
        {R"({"id": "", "value": "on"})", "", "", false, "payload id should be"},
        {R"({"id": true})", "", "", false, "payload id should be"},
        {R"({"value": []})", "", "", false, "1..8 entries"},
        {R"({"value": ["a\u0001"]})", "", "", false, "no text or number"},
        {R"({"id": "x", "value": "on")", "", "", false, "malformed JSON"},
        {"{not json", "", "", false, "malformed JSON"},
        {QByteArray("o\xff\xfe"), "", "", false, "not UTF-8"},
        {QByteArray("on\0off", 6), "", "", false, "not UTF-8"},
        {"on\x1b[2J", "", "", false, "control character"},
        {QByteArray(1025, 'a'), "", "", false, "payload of 1025 bytes, more than 1024"},
    };
    for (const TCase& c : cases) {
        // Cut to 60 bytes so that the oversized case does not flood the failure output.
        SCOPED_TRACE(c.payload.left(60).toStdString());
        const TGwPayload p = GwPayload::Parse(c.payload, 1024);
        EXPECT_TRUE(p.error.contains(QLatin1String(c.error))) << p.error.toStdString();
        EXPECT_EQ(p.error.isEmpty(), QByteArray(c.error).isEmpty()) << p.error.toStdString();
        if (p.error.isEmpty()) {
            EXPECT_EQ(p.text, QString::fromUtf8(c.text));
            EXPECT_EQ(p.isList, c.isList);
        }
        EXPECT_EQ(p.id, QString::fromUtf8(c.id));
    }
    // Numbers in a list become text as well, so 8 and "8" are the same to whoever takes the list.
    EXPECT_EQ(GwPayload::Parse(R"({"value": ["19200", "EVEN", 8, 1]})", 1024).list,
              QStringList({"19200", "EVEN", "8", "1"}));
    EXPECT_EQ(GwPayload::Parse(QByteArray(1024, 'a'), 1024).error, QString()); // the limit itself is fine
}

TEST(GwPayload, OnOffWords)
{
    // Case and outer spaces are ignored, but a space inside the word is not, as "o n" below shows.
    for (const char* on : {"on", "ON", " On ", "1", "true", "TRUE"})
        EXPECT_EQ(GwPayload::OnOff(on), true) << on;
    for (const char* off : {"off", "OFF", "0", "false"})
        EXPECT_EQ(GwPayload::OnOff(off), false) << off;
    // Neither word gives nullopt and not false; otherwise a typing error such as "onn" would
    // switch an output off.
    for (const char* neither : {"", "2", "yes", "onn", "o n"})
        EXPECT_EQ(GwPayload::OnOff(neither), std::nullopt) << neither;
}
