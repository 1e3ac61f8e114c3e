/*
 * Checks vekio-cli as a script sees it: exit status, stderr and stdout, for reads, writes, raw
 * requests and a scan. The peer is a simulated module or, for lost connections, a small server
 * inside the test process. The statuses keep the kinds of failure apart: 2 for a refused command
 * line or value, 3 for a connection that cannot be made or breaks, 4 for a module that leaves a
 * request unanswered or refuses it. Writes are checked by a second run that reads the module
 * again, so the program's own report of success is not the only proof.
 */
#include "CliRunner.h"
#include "SimLauncher.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// A module that accepts the connection, reads one request and hangs up.
class THangUpPeer {
public:
    // Port 0 lets the system choose a free port, which Address() then reports. The handlers run in
    // the test's own event loop, which turns because Cli() waits for the program with
    // QTest::qWaitFor; a blocking wait would leave the connection unserved.
    THangUpPeer()
    {
        FServer.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied until
            // it gives null.
            while (QTcpSocket* s = FServer.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                    // The request is taken out before closing, as closing a socket with unread
                    // data can reset the connection instead of ending it in order.
                    s->readAll();
                    s->close();
                });
                // The server owns the sockets it hands out, but would keep them until its own end;
                // deleteLater frees each one once its handlers have returned.
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(FServer.serverPort()); }

private:
    QTcpServer FServer;
};

// Puts the connection in front of the other arguments. Model and sensors are left to the caller,
// because some tests name a model other than the simulated one.
QStringList Tcp(const TSimLauncher& sim, const QStringList& more)
{
    return QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.Port())} + more;
}

// No module is running for these commands. Status 2 and not 3 shows that the mistake is found
// before a connection is tried.
TEST(CliTest, UsageErrorsGiveStatusTwoAndOneLine)
{
    // Each line has one mistake. The id 254 lies just above the highest address, 253, and "do 1"
    // lacks the state to switch to.
    const QList<QStringList> bad = {
        {"--tcp", "127.0.0.1", "--model", "KAPPA-NW"},         // no command
        {"--tcp", "127.0.0.1", "--model", "ZETA", "read"},     // unknown model
        {"--tcp", "127.0.0.1", "--model", "LAMDA-NW", "read"}, // sensors missing
        {"--model", "KAPPA-NW", "read"},                       // no connection
        {"--tcp", "127.0.0.1", "--serial", "/dev/null", "--model", "11", "read"},
        {"--tcp", "127.0.0.1", "--model", "11", "scan"}, // scan needs a serial line
        {"--tcp", "127.0.0.1", "--model", "11", "--id", "254", "read"},
        {"--tcp", "127.0.0.1", "--model", "11", "do", "1"},
        {"--tcp", "127.0.0.1", "--model", "11", "frobnicate"},
        {"--serial", "", "--model", "11", "read"}, // an empty port name is no TCP run
        {"--serial", " ", "--model", "11", "read"},
        {"--tcp", "127.1", "--model", "11", "read"}, // a module's address has four parts
        {"--tcp", "127.0.0.256", "--model", "11", "read"},
    };
    for (const QStringList& args : bad) {
        const CliRun r = Cli(args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("vekio-cli: "))) << r.err.toStdString();
        // One line per mistake, so a script can log stderr as it is, without a usage text behind
        // it.
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
    }
    EXPECT_EQ(Cli({"--help"}).status, 0);
}

// The module's address is read as decimal: "127.0.0.010" is 127.0.0.10, where the
// system's reader takes the octal 127.0.0.8.
TEST(CliTest, TheTcpAddressIsReadAsDecimal)
{
    TSimLauncher sim;
    sim.SetNetNs(QString(), QStringLiteral("127.0.0.10")); // loopback, no namespace
    ASSERT_TRUE(sim.Start({"--model", "KAPPA-NW"})) << sim.Error().toStdString();
    // The blank in front of the address is part of the test: it must be accepted as well.
    const CliRun r = Cli({"--tcp", QStringLiteral(" 127.0.0.010:%1").arg(sim.Port()), "--model", "11", "read"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("SIM-KAPPA-NW-1")) << r.out.toStdString();
}

TEST(CliTest, NoModuleToConnectToGivesStatusThree)
{
    // Both kinds of line are tried, a TCP port without a listener and, below, a serial device that
    // does not exist; they share one status.
    const CliRun r =
        Cli({"--tcp", QStringLiteral("127.0.0.1:%1").arg(TSimLauncher::UnusedPort()), "--model", "11", "read"});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(r.err.contains(QStringLiteral("cannot connect"))) << r.err.toStdString();
    EXPECT_EQ(Cli({"--serial", "/nonexistent/tty", "--model", "11", "read"}).status, 3);
}

TEST(CliTest, ReadJsonCarriesRowsModuleIoAndRegisters)
{
    TSimLauncher sim;
    // The simulator gets the model by name and the program by its number, 17. The JSON must give
    // the name back whichever was used.
    ASSERT_TRUE(sim.Start({"--model", "DELTA-CX", "--sensors", "current,voltage,voltage,current"},
                          TSimLauncher::TTransports::TcpOnly))
        << sim.Error().toStdString();
    const CliRun r = Cli(Tcp(sim, {"--model", "17", "--sensors", "current,voltage,voltage,current", "--json", "read"}));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(o.value("model").toString(), QStringLiteral("DELTA-CX"));
    EXPECT_EQ(o.value("id").toInt(), 1);
    EXPECT_EQ(o.value("timeouts").toInt(), 0);
    const QJsonArray rows = o.value("rows").toArray();
    // An assertion and not an expectation, because first() below must not be called on an empty
    // array.
    ASSERT_GT(rows.size(), 10);
    const QJsonObject first = rows.first().toObject();
    EXPECT_EQ(first.value("row").toString(), QStringLiteral("cxMultiEditorRowDevname"));
    EXPECT_EQ(first.value("caption").toString(), QStringLiteral("Device Name"));
    EXPECT_EQ(first.value("values").toArray().first().toString(), QStringLiteral("SIM-DELTA-CX-1"));
    // Records that the row was found. Without it the loop would pass silently if the row were
    // missing.
    bool serialRow = false;
    for (const QJsonValue& v : rows)
        if (v.toObject().value("row").toString() == QLatin1String("cxMultiEditorRow485Param")) {
            serialRow = true;
            EXPECT_EQ(v.toObject().value("values").toArray().size(), 4);
        }
    EXPECT_TRUE(serialRow);
    // The labels' values, without the captions of the window.
    const QJsonObject module = o.value("module").toObject();
    EXPECT_EQ(module.value("firmware").toString(), QStringLiteral("V1.2.3"));
    EXPECT_EQ(module.value("name").toString(), QStringLiteral("SIM-DELTA-CX-1"));
    // The keys of "analog" checked below come out sorted by name, not by channel. The number is
    // the place in the sensor list: current, voltage, voltage, current gives current1, voltage2,
    // voltage3 and current4.
    const QJsonObject io = o.value("io").toObject();
    EXPECT_EQ(io.value("di").toArray().size(), 4);
    EXPECT_EQ(io.value("do").toArray().size(), 4);
    // One object per channel, named by the sensor fitted to it.
    EXPECT_EQ(io.value("analog").toObject().keys(), (QStringList{"current1", "current4", "voltage2", "voltage3"}));
    int reports = 0, logic = 0;
    for (const QJsonValue& v : o.value("registers").toArray()) {
        // A true comparison adds 1, so both kinds are counted in one pass.
        reports += v.toObject().value("kind").toString() == QLatin1String("report");
        logic += v.toObject().value("kind").toString() == QLatin1String("logic");
    }
    EXPECT_EQ(logic, 8);
    EXPECT_EQ(reports, 31);

    // The table keeps the captions, in the language of the run; the JSON says the same in any.
    const QStringList zhArgs{"--model", "17", "--sensors", "current,voltage,voltage,current", "--lang", "zh"};
    // The same module is read once more in Chinese: the JSON value stays the bare "V1.2.3", while
    // the table prints the label with its caption.
    const CliRun zh = Cli(Tcp(sim, zhArgs + QStringList{"--json", "read"}));
    EXPECT_EQ(QJsonDocument::fromJson(zh.out).object().value("module").toObject().value("firmware").toString(),
              QStringLiteral("V1.2.3"));
    EXPECT_TRUE(Cli(Tcp(sim, zhArgs + QStringList{"read"})).out.contains("firmware  MCU软件版本:V1.2.3\n"));
}

// Makes several changes in separate runs, with refused commands in between, then reads everything
// back in one run. The refused ones must not disturb what was written before them.
TEST(CliTest, SetOutputRawAndCommands)
{
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "KAPPA-NW"}, TSimLauncher::TTransports::TcpOnly)) << sim.Error().toStdString();
    // A row may be named by a short name, as here, or by its full name, as in the next command,
    // which also passes several values for one row.
    EXPECT_EQ(Cli(Tcp(sim, {"--model", "11", "set", "devname", "Pump-7"})).status, 0);
    EXPECT_EQ(Cli(Tcp(sim, {"--model", "11", "set", "cxMultiEditorRow485Param", "38400", "ODD", "8", "1"})).status, 0);
    const CliRun rejected = Cli(Tcp(sim, {"--model", "11", "set", "wan-ip", "10.0.0.300"}));
    EXPECT_EQ(rejected.status, 2);
    EXPECT_TRUE(rejected.err.contains(QStringLiteral("The characters entered are not valid!")));
    EXPECT_EQ(Cli(Tcp(sim, {"--model", "11", "set", "lora-spd", "3"})).status, 2); // not on KAPPA-NW
    // Outputs are numbered from 1 on the command line; the JSON array starts at 0, so output 5 is
    // looked up with at(4) below.
    EXPECT_EQ(Cli(Tcp(sim, {"--model", "11", "do", "5", "on"})).status, 0);
    EXPECT_EQ(Cli(Tcp(sim, {"--model", "11", "sync-clock"})).status, 0);
    EXPECT_EQ(Cli(Tcp(sim, {"--model", "11", "factory-reset"})).status, 2); // OMEGAX only

    const QJsonObject o = QJsonDocument::fromJson(Cli(Tcp(sim, {"--model", "11", "--json", "read"})).out).object();
    // Values are gathered per row so that they can be compared as lists, with their number and
    // order.
    QStringList name, serial;
    for (const QJsonValue& v : o.value("rows").toArray()) {
        const QJsonObject row = v.toObject();
        QStringList values;
        for (const QJsonValue& x : row.value("values").toArray())
            values << x.toString();
        if (row.value("row").toString() == QLatin1String("cxMultiEditorRowDevname"))
            name = values;
        if (row.value("row").toString() == QLatin1String("cxMultiEditorRow485Param"))
            serial = values;
    }
    EXPECT_EQ(name, QStringList{"Pump-7"});
    EXPECT_EQ(serial, (QStringList{"38400", "ODD", "8", "1"}));
    EXPECT_TRUE(o.value("io").toObject().value("do").toArray().at(4).toBool());

    // A Modbus request without its checksum: device 1, function 3, start register 0x00B4, one
    // register. The reply repeats device and function and then gives the byte count, 2 for a
    // single register.
    const CliRun raw = Cli(Tcp(sim, {"--model", "11", "raw", "01 03 00 B4 00 01", "--crc"}));
    EXPECT_EQ(raw.status, 0) << raw.err.toStdString();
    EXPECT_TRUE(raw.out.startsWith("01 03 02 ")) << raw.out.toStdString();
}

// Output that is not JSON gives an empty array here, not an error, so the callers check the status
// or the values as well.
QJsonArray Rows(const CliRun& read)
{
    return QJsonDocument::fromJson(read.out).object().value("rows").toArray();
}

// Returns the values of the named row as texts, or an empty list if there is no such row.
QStringList RowValues(const QJsonArray& rows, const char* name)
{
    QStringList values;
    for (const QJsonValue& v : rows)
        if (v.toObject().value("row").toString() == QLatin1String(name))
            for (const QJsonValue& x : v.toObject().value("values").toArray())
                values << x.toString();
    return values;
}

// A refused or empty value is written nowhere and never reported as written.
TEST(CliTest, RefusedAndEmptyValuesWriteNothing)
{
    // Takes the rows before and after a series of refused writes and compares them as a whole. At
    // the end one accepted write shows that the same row can be written at all.
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "KAPPA-NW"}, TSimLauncher::TTransports::TcpOnly)) << sim.Error().toStdString();
    const QStringList read = Tcp(sim, {"--model", "11", "--json", "read"});
    const CliRun before = Cli(read);
    ASSERT_EQ(before.status, 0) << before.err.toStdString();
    // The refused commands below use 19200 baud. Making sure the module starts at 9600 means that
    // even a partly written row would be seen.
    ASSERT_EQ(RowValues(Rows(before), "cxMultiEditorRow485Param"), (QStringList{"9600", "NONE", "8", "1"}));

    const QString bad = QStringLiteral("The characters entered are not valid!");
    const QString range = QStringLiteral("The number entered is out of range (1-253)!");
    const QString empty = QStringLiteral("empty value, nothing written");
    // Each rs485 case has one wrong part among valid ones, in changing places, so every part must
    // be checked before the row is sent. Addresses 0 and 254 lie just outside the range 1 to 253.
    const QList<QPair<QStringList, QString>> cases = {
        {{"wan-ip", ""}, empty},
        {{"rs485", "", "NONE", "8", "1"}, empty},
        {{"rs485", "19200", "EVN", "8", "1"}, bad},
        {{"rs485", "19200", "NONE", "9", "1"}, bad},
        {{"rs485", "19200", "NONE", "seven", "1"}, bad},
        {{"rs485", "19200", "NONE", "8", "1.5"}, bad},
        {{"rs485", "19200", "NONE", "8", "3"}, bad},
        {{"rs485", "0", "NONE", "8", "1"}, bad},
        {{"modbus-addr", "0"}, range},
        {{"modbus-addr", "254"}, range},
        {{"tcpc-port", "0"}, bad},
    };
    for (const auto& c : cases) {
        for (const bool json : {false, true}) {
            QStringList args{"--model", "11"};
            if (json)
                args << "--json";
            const CliRun r = Cli(Tcp(sim, args + QStringList{"set"} + c.first));
            const std::string what = c.first.join(' ').toStdString();
            EXPECT_EQ(r.status, 2) << what;
            EXPECT_TRUE(r.err.contains(c.second)) << what << ": " << r.err.toStdString();
            EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << what;
            // Holds for JSON too: a refused command must not print the key "written", not even
            // with the value false.
            EXPECT_FALSE(r.out.contains("written")) << what << ": " << r.out.toStdString();
        }
    }
    const CliRun after = Cli(read);
    ASSERT_EQ(after.status, 0) << after.err.toStdString();
    EXPECT_EQ(Rows(after), Rows(before)); // not one register changed

    // What the lists offer is taken in any case.
    const CliRun lower = Cli(Tcp(sim, {"--model", "11", "--json", "set", "rs485", "19200", "even", "7", "2"}));
    EXPECT_EQ(lower.status, 0) << lower.err.toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(lower.out).object().value("written").toBool());
    // "even" was typed in lower case, but the module gives back "EVEN", the spelling of the list.
    EXPECT_EQ(RowValues(Rows(Cli(read)), "cxMultiEditorRow485Param"), (QStringList{"19200", "EVEN", "7", "2"}));
}

// A module that refuses the input read: the inputs are unknown, not off; the outputs
// it did answer for are shown.
TEST(CliTest, UnreadInputsAreUnknown)
{
    // The simulator plays a SIGMA-NW while the program is told model 11 and so asks for eight
    // inputs. The mismatch is intended: it produces a refused input read next to an output read
    // that is answered.
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "SIGMA-NW"}, TSimLauncher::TTransports::TcpOnly))
        << sim.Error().toStdString(); // has no inputs
    const CliRun json = Cli(Tcp(sim, {"--model", "11", "--json", "io"}));
    EXPECT_EQ(json.status, 4) << json.err.toStdString();
    const QJsonObject io = QJsonDocument::fromJson(json.out).object();
    const QJsonArray di = io.value("di").toArray(), dout = io.value("do").toArray();
    ASSERT_EQ(di.size(), 8);
    ASSERT_EQ(dout.size(), 8);
    for (int i = 0; i < 8; ++i) {
        // Null and false differ here: false would claim an input that is off. The answered outputs
        // must be real booleans.
        EXPECT_TRUE(di.at(i).isNull()) << i;
        EXPECT_TRUE(dout.at(i).isBool()) << i;
    }
    const CliRun table = Cli(Tcp(sim, {"--model", "11", "io"}));
    EXPECT_EQ(table.status, 4);
    // The table shows the same difference with "?", where a known state is "on" or "off".
    EXPECT_TRUE(table.out.contains("DI 1:? 2:? 3:? 4:? 5:? 6:? 7:? 8:?")) << table.out.toStdString();
    EXPECT_TRUE(table.out.contains("DO 1:off 2:off")) << table.out.toStdString();
}

// A device name with terminal control sequences is shown, not obeyed.
TEST(CliTest, ControlCharactersFromTheModuleAreEscapedInTables)
{
    TSimLauncher sim;
    // Started with its serial line as well, not TCP only, because the address scan at the end
    // needs it.
    ASSERT_TRUE(sim.Start({"--model", "KAPPA-NW"})) << sim.Error().toStdString();
    // The literal is split after \x07 because a hex escape takes as many hex digits as follow;
    // joined, \x07B would be read as one other character.
    const QString name = QString::fromUtf8("A\x1b[2J\x07"
                                           "B\nC\rD");
    ASSERT_EQ(Cli(Tcp(sim, {"--model", "11", "set", "devname", name})).status, 0);
    const CliRun table = Cli(Tcp(sim, {"--model", "11", "read"}));
    ASSERT_EQ(table.status, 0) << table.err.toStdString();
    // The raw newline cannot be ruled out this way, since the table uses it to end its lines. The
    // escaped text expected below covers it.
    EXPECT_FALSE(table.out.contains('\x1b'));
    EXPECT_FALSE(table.out.contains('\x07'));
    EXPECT_FALSE(table.out.contains('\r'));
    EXPECT_TRUE(table.out.contains("Dev Name:A\\e[2J\\x07B\\nC\\rD\n")) << table.out.toStdString();
    EXPECT_EQ(table.out.count("A\\e[2J\\x07B\\nC\\rD"), 2); // the row and the label
    // JSON carries the text itself, escaped by JSON.
    const CliRun json = Cli(Tcp(sim, {"--model", "11", "--json", "read"}));
    EXPECT_EQ(RowValues(Rows(json), "cxMultiEditorRowDevname"), QStringList{name});

    // The address scan lists the same name (253 steps of 100 ms).
    const CliRun scan = Cli({"--serial", sim.Link(), "--baud", "115200", "--model", "11", "scan"});
    ASSERT_EQ(scan.status, 0) << scan.err.toStdString();
    EXPECT_FALSE(scan.out.contains('\x1b'));
    EXPECT_TRUE(scan.out.contains("1   A\\e[2J\\x07B\\nC\\rD\n1 device(s)\n")) << scan.out.toStdString();
}

// Covers writes, commands without a value and a read, since each could report success after merely
// sending its request. The peer takes the request, so the connection itself succeeds and is lost
// only afterwards.
TEST(CliTest, PeerThatHangsUpMakesEveryCommandFail)
{
    THangUpPeer peer;
    const QList<QStringList> commands = {
        {"do", "1", "on"}, {"set", "wan-ip", "10.1.2.3"}, {"restart"}, {"sync-clock"}, {"set-address", "5"}, {"read"},
    };
    for (const QStringList& command : commands) {
        const CliRun r = Cli(QStringList{"--tcp", peer.Address(), "--model", "11"} + command);
        const std::string what = command.join(' ').toStdString();
        EXPECT_EQ(r.status, 3) << what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("vekio-cli: Connection lost, ")))
            << what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral(" request(s) unanswered"))) << what;
        // Words that the commands print after a success; none may appear on stdout once the
        // connection is gone.
        for (const char* success : {"DO-1", "written", "acknowledged", "set, module restarting"})
            EXPECT_FALSE(r.out.contains(success)) << what << ": " << r.out.toStdString();
    }

    // The JSON of a read says which rows were not read: none of them.
    const CliRun r = Cli({"--tcp", peer.Address(), "--model", "11", "--json", "read"});
    EXPECT_EQ(r.status, 3);
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    const QJsonArray rows = o.value("rows").toArray();
    ASSERT_GT(rows.size(), 10);
    // The default of true makes a missing "read" key fail the check, so each row must say openly
    // that it was not read.
    for (const QJsonValue& v : rows)
        EXPECT_FALSE(v.toObject().value("read").toBool(true)) << v.toObject().value("row").toString().toStdString();
    EXPECT_GT(o.value("lost").toInt(), 10);
    // Nor anything the module shows: each of the model's keys is there, and null.
    const QJsonObject module = o.value("module").toObject();
    // keys() is sorted, so this compares the set of names and not their order in the output.
    EXPECT_EQ(module.keys(), (QStringList{"clock", "firmware", "hardware", "name", "weekday"}));
    for (const QString& key : module.keys())
        EXPECT_TRUE(module.value(key).isNull()) << key.toStdString();
    for (const char* states : {"di", "do"})
        for (const QJsonValue& v : o.value("io").toObject().value(states).toArray())
            EXPECT_TRUE(v.isNull()) << states;
}

TEST(CliTest, UnansweredRequestsGiveStatusFour)
{
    TSimLauncher sim;
    // Here the connection stays up and only the reply is missing, which is what separates status 4
    // from the 3 of a lost connection.
    ASSERT_TRUE(sim.Start({"--model", "KAPPA-NW", "--drop", "1"}, TSimLauncher::TTransports::TcpOnly))
        << sim.Error().toStdString();
    // The same request as in the raw test above, written without blanks and in lower case; both
    // spellings are accepted.
    const CliRun raw = Cli(Tcp(sim, {"--model", "11", "raw", "010300b40001", "--crc"}));
    EXPECT_EQ(raw.status, 4);
    EXPECT_TRUE(raw.err.contains(QStringLiteral("no reply")));
    const CliRun restart = Cli(Tcp(sim, {"--model", "11", "restart"}));
    EXPECT_EQ(restart.status, 4);
    // A restart sends one request, and the count in the message must say so.
    EXPECT_TRUE(restart.err.contains(QStringLiteral("1 request(s) timed out"))) << restart.err.toStdString();
}

} // namespace
