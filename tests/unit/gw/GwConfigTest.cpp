/*
 * Feeds JSON texts to GwConfig::Parse and checks what comes back: either a configuration with its
 * defaults filled in, or a list of errors that each carry a position and a key path. Small helpers
 * run the parser and turn the errors into printable lines. Most cases are pure text; the password
 * and TLS cases also write files into a temporary directory and hand that directory to the parser.
 * A result with errors has no configuration, while a warning leaves it in place, so the tests look
 * at the configuration before reading through it.
 */
#include "gw/GwConfig.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The directory is what relative file names in the text are resolved against; cases that name no
// file leave it out.
TGwConfigResult ParseText(const QByteArray& text, const QString& dir = QString())
{
    return GwConfig::Parse(text, dir);
}

// Renders the errors as FILE:LINE:COLUMN: path: message. The file name is put in here because
// Parse is given only the text and a directory.
QStringList Texts(const TGwConfigResult& r)
{
    QStringList out;
    for (const TGwConfigError& e : r.errors)
        out << e.Text(QStringLiteral("f.json"));
    return out;
}

} // namespace

// Covers both kinds of connection, one module over TCP and one on a serial line, and the values
// derived from the gateway name: "site1" ends up in the topic prefix and in the MQTT client id.
TEST(GwConfig, TheIssuedExampleReadsWithItsDefaults)
{
    const auto r = ParseText(R"({"gateway": "site1", "mqtt": {"host": "127.0.0.1", "port": 1883}, "modules": [
 {"name": "pump1", "model": "LAMDA-NW", "sensors": "voltage", "tcp": "127.0.0.1:28899", "id": 1, "intervalMs": 1000},
 {"name": "tank2", "model": "KAPPA-CM", "serial": "/dev/ttyUSB0", "baud": 9600, "id": 7}]})");
    // The configuration is empty if anything was wrong, so this must stop the test before the
    // reference below is bound; the streamed messages then say why.
    ASSERT_TRUE(r.config) << Texts(r).join('\n').toStdString();
    const TGwConfig& c = *r.config;
    EXPECT_EQ(c.topicPrefix, "vekio/site1");
    EXPECT_EQ(c.mqtt.clientId, "vekio-gw-site1");
    EXPECT_EQ(c.mqtt.protocol, 5);
    ASSERT_EQ(c.modules.size(), 2);
    const TGwModuleConfig& pump = c.modules[0];
    // Model names are turned into catalog numbers: LAMDA-NW reads as 13 and KAPPA-CM as 12.
    EXPECT_EQ(pump.model, 13);
    // The single choice "voltage" in the text sets the flags of both voltage inputs.
    EXPECT_TRUE(pump.flags.voltage[0] && pump.flags.voltage[1]);
    EXPECT_FALSE(pump.IsSerial());
    EXPECT_EQ(pump.tcpHost, "127.0.0.1");
    EXPECT_EQ(pump.tcpPort, 28899);
    EXPECT_EQ(pump.offlineIntervalMs, 10000);
    const TGwModuleConfig& tank = c.modules[1];
    EXPECT_EQ(tank.model, 12);
    ASSERT_TRUE(tank.IsSerial());
    EXPECT_EQ(tank.serial->port, "/dev/ttyUSB0");
    EXPECT_EQ(tank.serial->baud, 9600);
    EXPECT_EQ(tank.id, 7);
    EXPECT_EQ(tank.Where(), "/dev/ttyUSB0 #7");
}

// A value is looked up in the module first, then in "defaults". Module a gives neither key and
// takes 2000 ms and no commands; module b gives both and keeps its own 500 ms and commands.
TEST(GwConfig, DefaultsApplyToEveryModuleAndTheModuleWins)
{
    const auto r = ParseText(R"({"gateway": "g", "mqtt": {}, "defaults": {"intervalMs": 2000, "commands": false},
 "modules": [{"name": "a", "model": 11, "tcp": "10.0.0.010"}, {"name": "b", "model": 11, "tcp": "10.0.0.2:502",
 "intervalMs": 500, "commands": true}]})");
    ASSERT_TRUE(r.config) << Texts(r).join('\n').toStdString();
    EXPECT_EQ(r.config->modules[0].intervalMs, 2000);
    EXPECT_FALSE(r.config->modules[0].commands);
    EXPECT_EQ(r.config->modules[0].tcpHost, "10.0.0.10"); // leading zeros are decimal, as typed
    // Still 10000 although the interval is 2000 here and 1000 in the example above: the default
    // does not scale with the interval.
    EXPECT_EQ(r.config->modules[0].offlineIntervalMs, 10000);
    EXPECT_EQ(r.config->modules[1].intervalMs, 500);
    EXPECT_TRUE(r.config->modules[1].commands);
    EXPECT_EQ(r.config->modules[1].tcpPort, 502);
}

// Each file has one fault; the error names its line, column and key path.
TEST(GwConfig, EachErrorNamesItsPlace)
{
    struct TCase {
        const char* text;
        const char* expected; // the start of the one error's text
    };
    const TCase cases[] = {
        {"{\"gateway\": \"g\",\n \"mqtt\": {},\n \"modules\": [{\"name\": \"a\", \"model\": \"NOPE\", \"tcp\": "
         "\"1.2.3.4\"}]}",
         "f.json:3:37: modules[0].model: unknown model \"NOPE\""},
        {"{\"gateway\": \"g\", \"mqtt\": {\"port\": 0}, \"modules\": [{\"name\": \"a\", \"model\": 11, \"tcp\": "
         "\"1.2.3.4\"}]}",
         "f.json:1:35: mqtt.port: 0 is outside 1..65535"},
        {"{\"gateway\": \"g\", \"mqtt\": {\"prot\": 5}, \"modules\": [{\"name\": \"a\", \"model\": 11, \"tcp\": "
         "\"1.2.3.4\"}]}",
         "f.json:1:27: mqtt.prot: unknown key"},
        {"{\"gateway\": \"g\", \"mqtt\": {},\n\"modules\": [{\"name\": \"a/b\", \"model\": 11, \"tcp\": \"1.2.3.4\"}]}",
         "f.json:2:22: modules[0].name: should be 1..64 of A-Z"},
        {"{\"gateway\": \"g\", \"mqtt\": {}, \"modules\": [{\"name\": \"a\", \"model\": \"LAMDA-NW\", \"tcp\": "
         "\"1.2.3.4\"}]}",
         "f.json:1:42: modules[0]: LAMDA-NW needs \"sensors\" with 1 choice(s)"},
        {"{\"gateway\": \"g\", \"mqtt\": {}, \"modules\": [{\"name\": \"a\", \"model\": 11, \"sensors\": \"voltage\", "
         "\"tcp\": \"1.2.3.4\"}]}",
         "f.json:1:80: modules[0].sensors: KAPPA-NW has no analog sensors"},
        {"{\"gateway\": \"g\", \"mqtt\": {}, \"modules\": [{\"name\": \"a\", \"model\": 11, \"tcp\": \"1.2.3.400\"}]}",
         "f.json:1:76: modules[0].tcp: should be IPv4[:PORT]"},
        {"{\"gateway\": \"g\", \"mqtt\": {}, \"modules\": [{\"name\": \"a\", \"model\": 11, \"tcp\": \"1.2.3.4\", "
         "\"baud\": 9600}]}",
         "f.json:1:87: modules[0].baud: only for a module on a serial line"},
        {"{\"gateway\": \"g\", \"mqtt\": {}, \"modules\": [{\"name\": \"a\", \"model\": 11}]}",
         "f.json:1:42: modules[0]: give one of \"tcp\""},
        {"{\"gateway\": \"g\", \"mqtt\": {}, \"modules\": [{\"name\": \"a\", \"model\": 11, \"serial\": \"/dev/x\", "
         "\"id\": 254}]}",
         "f.json:1:95: modules[0].id: 254 is outside 1..253"},
        {"{\"gateway\": \"g\", \"mqtt\": {}, \"modules\": [{\"name\": \"a\", \"model\": 11, \"serial\": \"/dev/x\"},\n"
         "{\"name\": \"b\", \"model\": 11, \"serial\": \"/dev/x\", \"baud\": 19200, \"id\": 2}]}",
         "f.json:2:38: modules[1].serial: /dev/x is used by modules[0] with other line settings"},
        {"{\"gateway\": \"g\", \"mqtt\": {}, \"modules\": [{\"name\": \"a\", \"model\": 11, \"tcp\": \"1.2.3.4\"},\n"
         "{\"name\": \"b\", \"model\": 12, \"tcp\": \"1.2.3.4:28899\"}]}",
         "f.json:2:1: modules[1].id: 1.2.3.4:28899 #1 is polled by modules[0] already"},
        {"{\"gateway\": \"g\", \"mqtt\": {}, \"modules\": [{\"name\": \"a\", \"model\": 11, \"tcp\": \"1.2.3.4\"},\n"
         "{\"name\": \"a\", \"model\": 12, \"tcp\": \"1.2.3.5\"}]}",
         "f.json:2:10: modules[1].name: \"a\" is the name of modules[0] too"},
        {"{\"gateway\": \"g\", \"topicPrefix\": \"a/+/b\", \"mqtt\": {}, \"modules\": [{\"name\": \"a\", \"model\": "
         "11, "
         "\"tcp\": \"1.2.3.4\"}]}",
         "f.json:1:33: topicPrefix: holds a wildcard"},
        {"{\"gateway\": \"g\", \"mqtt\": {\"password\": \"pw\"}, \"modules\": [{\"name\": \"a\", \"model\": 11, "
         "\"tcp\": "
         "\"1.2.3.4\"}]}",
         "f.json:1:26: mqtt.username: missing: a password goes with a username"},
        {"{\"gateway\": \"g\", \"mqtt\": {}, \"modules\": [{\"name\": \"a\", \"model\": 11, \"tcp\": \"1.2.3.4\", "
         "\"intervalMs\": 2000, \"offlineIntervalMs\": 1000}]}",
         "f.json:1:128: modules[0].offlineIntervalMs: is below intervalMs"},
        {"{\"gateway\": \"g\", \"mqtt\": {}, \"modules\": [{\"name\": \"a\", \"model\": 11, \"tcp\": \"1.2.3.4\", "
         "\"writableRows\": [\"devname\", \"nosuchrow\"]}]}",
         "f.json:1:115: modules[0].writableRows[1]: no such row"},
        {"{\"gateway\": \"g\", \"mqtt\": {}, \"modules\": []}",
         "f.json:1:41: modules: should be a list of at least one"},
        {"{\"gateway\": \"g\", \"mqtt\": {}, \"modules\": [{\"name\": \"a\", \"model\": 11, \"tcp\": \"1.2.3.4\"}]",
         "f.json:1:87: not JSON"},
        {"{\"mqtt\": {}, \"modules\": [{\"name\": \"a\", \"model\": 11, \"tcp\": \"1.2.3.4\"}]}",
         "f.json:1:1: gateway: missing"},
    };
    for (const TCase& c : cases) {
        const auto r = ParseText(c.text);
        // The text of the case is added to each failure message below, as the cases share the same
        // checks.
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(r.config);
        // Exactly one error is required, so a single fault must not set off follow-up errors about
        // the same module or key.
        ASSERT_EQ(r.errors.size(), 1) << Texts(r).join('\n').toStdString();
        // Only the start is compared, which leaves the rest of a message, such as a list of valid
        // choices, free to change.
        EXPECT_TRUE(Texts(r).first().startsWith(QLatin1String(c.expected))) << Texts(r).first().toStdString();
    }
}

// Six faults are spread over the top level, the mqtt object and two modules. Parsing has to go on
// past each of them, across modules too, for all six paths to appear in one result.
TEST(GwConfig, EveryErrorOfAFileIsReportedAtOnce)
{
    const auto r = ParseText(R"({"gateway": "g h", "mqtt": {"qos": 3, "keepAliveS": 1}, "modules": [
 {"name": "a", "model": 11, "tcp": "1.2.3.4", "intervalMs": 5},
 {"name": "b", "model": "OMEGAX", "sensors": "amps", "serial": "/dev/x", "parity": "weird"}]})");
    EXPECT_FALSE(r.config);
    const QString all = Texts(r).join('\n');
    for (const char* path : {"gateway:", "mqtt.qos:", "mqtt.keepAliveS:", "modules[0].intervalMs:",
                             "modules[1].sensors:", "modules[1].parity:"})
        EXPECT_TRUE(all.contains(QLatin1String(path))) << path << "\n" << all.toStdString();
    // The count catches what the search for paths cannot: an error reported twice or one that
    // nobody expected.
    EXPECT_EQ(r.errors.size(), 6) << all.toStdString();
}

TEST(GwConfig, APasswordFileIsReadAndItsTextNeverShown)
{
    QTemporaryDir dir;
    QFile pw(dir.filePath("pw"));
    ASSERT_TRUE(pw.open(QIODevice::WriteOnly));
    pw.write("Hunter2-secret\n");
    pw.close();
    // Owner-only access is set explicitly, because the mode of a new file depends on the umask and
    // the first parse must give no warning.
    pw.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The %1 is filled in by QString::arg with the name of the password file, so that one text
    // serves all four parses.
    const QByteArray base = R"({"gateway": "g", "mqtt": {"username": "alice", "passwordFile": "%1"},
        "modules": [{"name": "a", "model": 11, "tcp": "1.2.3.4"}]})";
    const auto ok = ParseText(QString::fromUtf8(base).arg("pw").toUtf8(), dir.path());
    ASSERT_TRUE(ok.config) << Texts(ok).join('\n').toStdString();
    EXPECT_EQ(ok.config->mqtt.password, "Hunter2-secret"); // relative to the file, its line end dropped
    EXPECT_TRUE(ok.warnings.isEmpty());

    // Access for others is worth a warning but no refusal: the configuration is still returned.
    pw.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    const auto open = ParseText(QString::fromUtf8(base).arg("pw").toUtf8(), dir.path());
    ASSERT_TRUE(open.config);
    ASSERT_EQ(open.warnings.size(), 1);
    EXPECT_TRUE(open.warnings.first().contains("readable by others"));

    // Two lines: refused, and the message does not quote the file.
    ASSERT_TRUE(pw.open(QIODevice::WriteOnly | QIODevice::Truncate));
    pw.write("Hunter2-secret\nsecond line\n");
    pw.close();
    const auto bad = ParseText(QString::fromUtf8(base).arg("pw").toUtf8(), dir.path());
    ASSERT_FALSE(bad.config);
    // Error texts may end up in logs, so they name the key and leave out what the file holds.
    EXPECT_FALSE(Texts(bad).join('\n').contains("Hunter2"));
    EXPECT_TRUE(Texts(bad).join('\n').contains("mqtt.passwordFile"));

    // A file that cannot be read is an error at its key, not an empty password.
    const auto missing = ParseText(QString::fromUtf8(base).arg("nope").toUtf8(), dir.path());
    ASSERT_FALSE(missing.config);
    EXPECT_TRUE(Texts(missing).first().contains("mqtt.passwordFile: cannot read"));
}

TEST(GwConfig, TlsNeedsItsFilesAndMovesTheDefaultPort)
{
    QTemporaryDir dir;
    QFile ca(dir.filePath("ca.crt"));
    ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
    // One byte is enough here: Parse accepts the file without its being a real certificate.
    ca.write("x");
    ca.close();
    const auto ok = ParseText(R"({"gateway": "g", "mqtt": {"tls": {"caFile": "ca.crt"}},
        "modules": [{"name": "a", "model": 11, "tcp": "1.2.3.4"}]})",
                              dir.path());
    ASSERT_TRUE(ok.config) << Texts(ok).join('\n').toStdString();
    // The text gives no port; the mere presence of "tls" changes the default to 8883, the usual
    // port for MQTT over TLS.
    EXPECT_EQ(ok.config->mqtt.port, 8883);
    EXPECT_EQ(ok.config->mqtt.tls->caFile, dir.filePath("ca.crt"));
    // Two independent faults: a CA file that does not exist, and a certificate without the key
    // that has to go with it.
    const auto bad = ParseText(R"({"gateway": "g", "mqtt": {"tls": {"caFile": "nope.crt", "certFile": "c"}},
        "modules": [{"name": "a", "model": 11, "tcp": "1.2.3.4"}]})",
                               dir.path());
    const QString all = Texts(bad).join('\n');
    EXPECT_TRUE(all.contains("mqtt.tls.caFile: cannot read")) << all.toStdString();
    EXPECT_TRUE(all.contains("mqtt.tls.keyFile: missing")) << all.toStdString();
}
