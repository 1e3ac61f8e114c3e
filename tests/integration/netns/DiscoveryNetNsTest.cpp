// The network search and AT orders between a tool namespace and simulated modules in
// a module namespace: nothing here leaves the namespaces the tests make.
#include "../device/CliRunner.h"
#include "NetNs.h"
#include "SimLauncher.h"
#include "TestPaths.h"
#include "WaitUntil.h"
#include "discovery/UdpTrx.h"
#include "log/MemoryLogPane.h"
#include "platform/NetHost.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A module in the module namespace answering the search on `ip`.
bool StartModule(TSimLauncher& sim, const TNetNs& ns, const QString& ip, const QStringList& extra)
{
    // The namespace is set before Start so that the simulator runs on the module side of the pair,
    // where `ip` exists. Model, id and the other options come from the caller through `extra`.
    sim.SetNetNs(ns.ModuleNs(), ip);
    return sim.Start(QStringList{QStringLiteral("--udp"), ip} + extra, TSimLauncher::TTransports::TcpOnly);
}

// Counts lines, not occurrences: a line holding `part` twice adds 1. The tests use it with "<- "
// for datagrams received and "-> " for datagrams sent, which makes the log their record of the
// traffic.
int CountLines(const TMemoryLogPane& pane, const QString& part)
{
    int n = 0;
    for (const QString& line : pane.Texts())
        n += line.contains(part) ? 1 : 0;
    return n;
}

} // namespace

// The first search fills the device list through the callback, the second must leave list and
// bindings as they are, and a clear makes the same modules count as new again.
TEST(DiscoveryNetNs, TwoModulesAnswerOneSearchAndASecondSearchReusesTheBindings)
{
    TNetNs ns;
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.AddModuleAddress(0, 3));
    TSimLauncher a, b;
    // The MACs are fixed so that each module can be looked up by its own, whichever answer arrives
    // first.
    ASSERT_TRUE(StartModule(a, ns, ns.ModuleIp(0, 2), {"--model", "LAMDA-NW", "--id", "5", "--mac", "02AABBCC0005"}))
        << a.Error().toStdString();
    ASSERT_TRUE(StartModule(b, ns, ns.ModuleIp(0, 3), {"--model", "KAPPA-NW", "--id", "7", "--mac", "02AABBCC0007"}))
        << b.Error().toStdString();

    TMemoryLogPane pane;
    TUdpTrx trx;
    trx.CreatLogCtrl(&pane);
    QList<TDevice*> found;
    trx.RegisterOnNewDev([&](TDevice* dev) { found << dev; });
    trx.Search();
    // Search returns before the answers are in; they arrive while WaitUntil waits. On a failure
    // the whole log is printed, as it shows what was sent and received.
    ASSERT_TRUE(WaitUntil([&] { return found.size() == 2; }, 5000)) << pane.Texts().join('\n').toStdString();
    ASSERT_EQ(trx.UdpSvr().BindingCount(), 1);
    EXPECT_EQ(CountLines(pane, "Local IP:"), 1);
    EXPECT_EQ(CountLines(pane, ns.ToolIp() + ":48899 -> 255.255.255.255:48899"), 1);

    TDevice* five = trx.Devices().GetDevByMac("02AABBCC0005");
    TDevice* seven = trx.Devices().GetDevByMac("02AABBCC0007");
    ASSERT_TRUE(five && seven);
    EXPECT_EQ(five->DsIp, ns.ModuleIp(0, 2));
    // DsVer holds the module's address as text: the simulator was started with --id 5. The default
    // name below is made from model and id in the same way.
    EXPECT_EQ(five->DsVer, "5");
    EXPECT_EQ(five->DsName, "SIM-LAMDA-NW-5");
    EXPECT_EQ(seven->DsIp, ns.ModuleIp(0, 3));
    EXPECT_EQ(seven->DsVer, "7");
    for (TDevice* dev : {five, seven}) {
        // The binding is the local end the answer came in on, the peer is the module. Both are
        // kept per device because later orders are sent along the same path.
        EXPECT_EQ(dev->BindIP(), ns.ToolIp());
        EXPECT_EQ(dev->BindIndex(), 0);
        EXPECT_EQ(dev->BindPort(), 48899);
        EXPECT_EQ(dev->BindPeerIP(), dev->DsIp);
        EXPECT_EQ(dev->BindPeerPort(), 48899);
    }

    // Again without clearing: same bindings, no new hint; the answers come from known
    // peers and add nobody.
    const int rxBefore = CountLines(pane, "<- ");
    trx.Search();
    // Known modules do not reach the callback again, so `found` cannot show that the answers came.
    // Two more received lines than before the search do.
    ASSERT_TRUE(WaitUntil([&] { return CountLines(pane, "<- ") >= rxBefore + 2; }, 5000));
    EXPECT_EQ(CountLines(pane, "Local IP:"), 1);
    EXPECT_EQ(trx.Devices().Count(), 2);
    // After a clear the same answers are devices again.
    trx.Devices().Clear();
    // Emptied as well, or the two old entries would satisfy the wait below at once, before any new
    // answer had arrived.
    found.clear();
    trx.Search();
    EXPECT_TRUE(WaitUntil([&] { return found.size() == 2; }, 5000));
}

// Both interfaces must carry the broadcast, while the module sits behind the second one only. An
// order to it then has to leave through the second binding and no other.
TEST(DiscoveryNetNs, TwoLocalInterfacesGiveTwoBindingsAndTheWordLeavesThroughBoth)
{
    // Two pairs of interfaces, so the tool namespace has two local addresses and the search has to
    // open one binding for each.
    TNetNs ns(2);
    NETNS_OR_SKIP(ns);
    TSimLauncher sim;
    ASSERT_TRUE(StartModule(sim, ns, ns.ModuleIp(1), {"--model", "SIGMA-NW", "--id", "9"}))
        << sim.Error().toStdString();
    TMemoryLogPane pane;
    TUdpTrx trx;
    trx.CreatLogCtrl(&pane);
    trx.Search();
    ASSERT_TRUE(WaitUntil([&] { return trx.Devices().Count() == 1; }, 5000)) << pane.Texts().join('\n').toStdString();
    ASSERT_EQ(trx.UdpSvr().BindingCount(), 2);
    // The bindings follow the order of the pairs, which is what lets index 1 stand for the second
    // wire further down.
    EXPECT_EQ(trx.UdpSvr().Binding(0).IP, ns.ToolIp(0));
    EXPECT_EQ(trx.UdpSvr().Binding(1).IP, ns.ToolIp(1));
    EXPECT_EQ(CountLines(pane, ns.ToolIp(0) + ":48899 -> 255.255.255.255:48899"), 1);
    EXPECT_EQ(CountLines(pane, ns.ToolIp(1) + ":48899 -> 255.255.255.255:48899"), 1);
    // The module answered on its own wire only: found through the second binding.
    TDevice* dev = trx.Devices().GetItem(0);
    EXPECT_EQ(dev->DsIp, ns.ModuleIp(1));
    EXPECT_EQ(dev->BindIP(), ns.ToolIp(1));
    EXPECT_EQ(dev->BindIndex(), 1);

    // An order goes out through that binding alone.
    TQueryOrder* addr = dev->Orders().AddQuery("ADDR");
    addr->Params().Add();
    TQueryOrder* answered = nullptr;
    // Registered before the order is queued, so an answer cannot come in unseen.
    trx.RegisterOnRcvQuery([&](TDevice*, TQueryOrder* o) { answered = o; });
    trx.Enqueue(dev, addr);
    // The send step is called by hand after Enqueue, so the test does not depend on when a timer
    // fires.
    trx.TmrSendTimer();
    ASSERT_TRUE(WaitUntil([&] { return answered != nullptr; }, 5000));
    EXPECT_EQ(addr->OrderStatus, osSuccess);
    // The reply to ADDR is the module's --id, here 9, read back through the order's parameter.
    EXPECT_EQ(addr->Params().sParamsQueried(), "9");
    EXPECT_EQ(CountLines(pane, ns.ToolIp(1) + ":48899 -> " + ns.ModuleIp(1) + ":48899"), 1);
    // The port is left out of this pattern, so a datagram to the module through the first binding
    // would be counted whatever its port.
    EXPECT_EQ(CountLines(pane, ns.ToolIp(0) + ":48899 -> " + ns.ModuleIp(1)), 0);
}

TEST(DiscoveryNetNs, AChangedWordAndPortAreHonoured)
{
    TNetNs ns;
    NETNS_OR_SKIP(ns);
    TSimLauncher sim;
    // The module listens for the search on port 50000 instead of the usual 48899, so both the word
    // and the port have to be changed for it to answer.
    ASSERT_TRUE(StartModule(sim, ns, ns.ModuleIp(), {"--model", "OMEGAX", "--search-port", "50000", "--id", "3"}))
        << sim.Error().toStdString();
    TMemoryLogPane pane;
    TUdpTrx trx;
    trx.CreatLogCtrl(&pane);
    // The usual word on that port gets no answer from an OMEGAX ...
    TrUdpTrxParam param{QStringLiteral("NET-IO"), 50000, 50000};
    trx.SetTrxParam(&param);
    trx.Search();
    // ... its own word does.
    param._sSearchWord = QStringLiteral("omegax.local");
    // Handed over again after the word has changed, so the test does not rest on whether the first
    // call copied the struct or kept the pointer.
    trx.SetTrxParam(&param);
    trx.Search();
    ASSERT_TRUE(WaitUntil([&] { return trx.Devices().Count() == 1; }, 5000)) << pane.Texts().join('\n').toStdString();
    // The port in the parameters also moves the local end of the binding, not just the destination
    // of the broadcast.
    EXPECT_EQ(trx.UdpSvr().Binding(0).Port, 50000);
    // One broadcast for each of the two words, both through the single binding.
    EXPECT_EQ(CountLines(pane, "-> 255.255.255.255:50000"), 2);
    EXPECT_EQ(CountLines(pane, "<- "), 1); // the first word was not answered
    EXPECT_EQ(trx.Devices().GetItem(0)->DsVer, "3");
}

TEST(DiscoveryNetNs, CliSearchAndAtOrdersRoundTrip)
{
    TNetNs ns;
    NETNS_OR_SKIP(ns);
    TSimLauncher sim;
    ASSERT_TRUE(StartModule(sim, ns, ns.ModuleIp(), {"--model", "LAMDA-NW", "--id", "4", "--mac", "02AABBCC0004"}))
        << sim.Error().toStdString();
    const QString ip = ns.ModuleIp();

    // vekio-cli runs in the tool namespace: the test thread is there, so its children are too.
    CliRun r = Cli({"search", "--json", "--wait", "1000"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(r.out).object();
    // Asserted, because the next line takes element 0.
    ASSERT_EQ(json["devices"].toArray().size(), 1) << r.out.toStdString();
    const QJsonObject dev = json["devices"].toArray()[0].toObject();
    EXPECT_EQ(dev["ip"].toString(), ip);
    EXPECT_EQ(dev["mac"].toString(), "02AABBCC0004");
    EXPECT_EQ(dev["id"].toInt(), 4);
    EXPECT_EQ(dev["binding"].toString(), ns.ToolIp());
    // Lists the local addresses searched from, whether or not a module answered there; with one
    // pair it is the tool's single address.
    EXPECT_EQ(json["bindings"].toArray(), QJsonArray{ns.ToolIp()});

    r = Cli({"search"});
    ASSERT_EQ(r.status, 0);
    // The trailing space ends the address, so one that merely begins with the same digits does not
    // match.
    EXPECT_TRUE(r.out.contains(ip.toUtf8() + " ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("1 module(s) answered"));

    // The orders build on each other: this one sets the name, the next reads it back, and the
    // search after that must report it too.
    r = Cli({"at", ip, "AT+NAME=hall 7"});
    EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(": ok"));
    r = Cli({"at", ip, "AT+NAME", "--json"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject reply = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(reply["status"].toString(), "ok");
    // The JSON carries the module's reply as received, with its +OK= prefix.
    EXPECT_EQ(reply["reply"].toString(), "+OK=hall 7");
    // The new name is what the next search reports.
    r = Cli({"search", "--json", "--wait", "1000"});
    EXPECT_EQ(QJsonDocument::fromJson(r.out).object()["devices"].toArray()[0].toObject()["name"].toString(), "hall 7");

    r = Cli({"at", ip, "AT+BOGUS"});
    // A refusal by the module and a missing module below both give status 4. The refusal is
    // printed on stdout as the result of the order, the missing module on stderr.
    EXPECT_EQ(r.status, 4);
    EXPECT_TRUE(r.out.contains("refused")) << r.out.toStdString();
    r = Cli({"at", "198.18.0.99", "AT+NAME", "--wait", "500"});
    EXPECT_EQ(r.status, 4);
    EXPECT_TRUE(r.err.contains("no module at 198.18.0.99"));
}

// search and at print in the language of the run; JSON keeps its machine words.
TEST(DiscoveryNetNs, CliSearchAndAtPrintInTheLanguageOfTheRun)
{
    TNetNs ns;
    NETNS_OR_SKIP(ns);
    TSimLauncher sim;
    ASSERT_TRUE(StartModule(sim, ns, ns.ModuleIp(), {"--model", "LAMDA-NW", "--id", "4", "--mac", "02AABBCC0004"}))
        << sim.Error().toStdString();
    const QString ip = ns.ModuleIp();
    // Covers Chinese characters as well as full-width punctuation such as ： and （, so a Chinese
    // line whose only foreign sign is its colon still counts.
    const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));

    struct TCase {
        QStringList args;
        int status;
        QStringList english, chinese; // lines printed, on stdout or stderr
    };
    // A negative width pads on the right: "hall 4" has 6 characters and gets 14 spaces to fill 20,
    // then one more as separator. The row is the same in both languages.
    const QString module = QStringLiteral("%1 ").arg(ip, -15) + QStringLiteral("%1 ").arg("hall 4", -20) +
                           QStringLiteral("02AABBCC0004 4");
    // The order matters: the first case names the module "hall 4", and the search row in the
    // second expects that name.
    const TCase cases[] = {
        {{"at", ip, "AT+NAME=hall 4"}, 0, {ip + " AT+NAME=hall 4: ok (+OK)"}, {ip + " AT+NAME=hall 4：成功（+OK）"}},
        {{"search", "--wait", "1000"},
         0,
         {"IP              NAME                 MAC          ID", module, "1 module(s) answered"},
         // The heading keeps its columns: 名称 takes four terminal cells.
         {"IP              名称                 MAC          ID", module, "共 1 个模块应答"}},
        {{"at", ip, "AT+BOGUS"}, 4, {ip + " AT+BOGUS: refused (ERR)"}, {ip + " AT+BOGUS：被拒绝（ERR）"}},
        {{"at", "198.18.0.99", "AT+NAME", "--wait", "500"},
         4,
         {"vekio-cli: no module at 198.18.0.99 answered the search for \"NET-IO\""},
         {"vekio-cli: 198.18.0.99 处没有模块应答 \"NET-IO\" 的搜索"}},
    };
    for (const bool chinese : {false, true})
        for (const TCase& c : cases) {
            // The language is given for each run, ahead of the command, so the result does not
            // depend on the locale of the machine running the test.
            const QStringList args = QStringList{"--lang", chinese ? "zh" : "en"} + c.args;
            const CliRun r = Cli(args);
            ASSERT_EQ(r.status, c.status) << args.join(' ').toStdString() << "\n" << r.err.toStdString();
            // Results go to stdout and errors to stderr. They are joined so that one table of
            // cases can cover both.
            const QString printed = QString::fromUtf8(r.out) + r.err;
            const QStringList lines = printed.split(QLatin1Char('\n'));
            // Compared as whole lines, so extra or missing text in a line fails, not only a
            // missing phrase.
            for (const QString& line : chinese ? c.chinese : c.english)
                EXPECT_TRUE(lines.contains(line))
                    << args.join(' ').toStdString() << ": no line \"" << line.toStdString() << "\"\n"
                    << printed.toStdString();
            // Works both ways: an English run must print no Chinese sign at all, and a Chinese run
            // must print at least one.
            EXPECT_EQ(printed.contains(cjk), chinese) << args.join(' ').toStdString() << "\n" << printed.toStdString();
        }
    const CliRun json = Cli({"--lang", "zh", "at", ip, "AT+BOGUS", "--json"});
    EXPECT_EQ(json.status, 4);
    // Even with --lang zh the status stays "refused", so a script can compare it without knowing
    // the language.
    EXPECT_EQ(QJsonDocument::fromJson(json.out).object()["status"].toString(), "refused") << json.out.toStdString();
}

TEST(DiscoveryNetNs, AHeldPortNamesItsHolderAndABindFailureIsLogged)
{
    TNetNs ns;
    NETNS_OR_SKIP(ns);
    QProcess holder; // started from the test thread: inside the tool namespace
    holder.start(QStringLiteral("socat"),
                 {QStringLiteral("-u"), QStringLiteral("UDP4-RECV:48899"), QStringLiteral("OPEN:/dev/null")});
    ASSERT_TRUE(holder.waitForStarted());
    // A started process has not necessarily bound its port yet. Without this wait F5Bindings could
    // get the port first and succeed.
    ASSERT_TRUE(WaitUntil([&] { return GetUdpPortOwnerPid(48899) == holder.processId(); }, 5000));

    TMemoryLogPane pane;
    TUdpTrx trx;
    trx.CreatLogCtrl(&pane);
    // A held port makes the call return false and leaves no binding behind, not even a partial
    // one. The log then has to name the port, the process id and the program's path.
    EXPECT_FALSE(trx.UdpSvr().F5Bindings(48899));
    EXPECT_FALSE(trx.UdpSvr().Active());
    EXPECT_EQ(trx.UdpSvr().BindingCount(), 0);
    const QString log = pane.Texts().join('\n');
    EXPECT_TRUE(log.contains("Port: 48899")) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Process ID: %1").arg(holder.processId())));
    EXPECT_TRUE(log.contains("Path: ") && log.contains("socat"));
    // Killed and waited for, so the port is free again and the next failure can only come from the
    // address.
    holder.kill();
    holder.waitForFinished();

    // An address that is not this host's: the bind fails and says why.
    pane.Clear();
    // Replaces the list of local addresses with one that no interface here has, so the bind itself
    // is refused by the system.
    trx.UdpSvr().LocalIpSource = [] { return QStringList{QStringLiteral("198.18.250.1")}; };
    EXPECT_FALSE(trx.UdpSvr().F5Bindings(48899));
    EXPECT_FALSE(trx.UdpSvr().Active());
    const QString warn = pane.Texts().join('\n');
    EXPECT_TRUE(warn.contains("198.18.250.1:48899")) << warn.toStdString();
    EXPECT_TRUE(warn.contains("Warn"));
}

TEST(DiscoveryNetNs, RepliesAreLoggedByKindAndAnIndexOutOfRangeSendsThroughAll)
{
    TNetNs ns(2);
    NETNS_OR_SKIP(ns);
    TMemoryLogPane pane;
    TUdpSvr svr;
    svr.CreatLogCtrl(&pane);
    QList<TUdpBinding> got;
    svr.OnRead = [&](const QByteArray&, const TUdpBinding& b) { got << b; };
    // Port 0 lets the system pick, so each binding's real port is read back from Binding() below
    // instead of being written as a constant.
    ASSERT_TRUE(svr.F5Bindings(0)); // system-chosen ports
    ASSERT_EQ(svr.BindingCount(), 2);
    // Datagrams to ourselves through the namespace's own addresses.
    const TUdpBinding second = svr.Binding(1);
    // The last argument picks the sending binding. Index 0 sends to the address of binding 1, so
    // it is received at index 1 with binding 0 as the peer.
    svr.SendStrTo(second.IP, second.Port, QStringLiteral("ERR 1"), 0);
    ASSERT_TRUE(WaitUntil([&] { return got.size() == 1; }));
    EXPECT_EQ(got[0].Index, 1);
    EXPECT_EQ(got[0].PeerIP, svr.Binding(0).IP);
    EXPECT_EQ(got[0].PeerPort, svr.Binding(0).Port);
    // Index 5 does not exist with two bindings, so the text leaves through both: one datagram
    // before plus two now makes three received.
    svr.SendStrTo(second.IP, second.Port, QStringLiteral("fine \u00e9"), 5); // through both bindings
    ASSERT_TRUE(WaitUntil([&] { return got.size() == 3; }));
    bool red = false, green = false;
    // Searched without regard to position, since other lines stand between the replies. A text
    // starting with ERR is red, another one green.
    for (const TMemoryLogPane::Line& line : pane.Lines()) {
        red = red || (line.text == "ERR 1" && line.colour == TLogColour::Red);
        green = green || (line.text == "fine ?" && line.colour == TLogColour::Green);
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(green); // sent as 7-bit ASCII
    // One sent line for the first call and two for the second.
    EXPECT_EQ(CountLines(pane, "-> " + second.IP), 3);
}

namespace {

// The address of a module set to a foreign subnet: no network of the tool's, so the
// module has no route back and answers the search by broadcast.
const QString ForeignIp = QStringLiteral("198.19.7.2");

// Puts the foreign address on the module side of the given pair, next to its normal one. It gives
// false when the ip command fails, so callers can assert on it.
bool AddForeignAddress(const TNetNs& ns, int pair)
{
    return TNetNs::RunIn(ns.ModuleNs(), {"ip", "addr", "add", ForeignIp + "/24", "dev", ns.ModuleIf(pair)});
}

} // namespace

TEST(DiscoveryNetNs, AModuleOnAForeignSubnetAnsweringByBroadcastIsFoundOnItsInterface)
{
    TNetNs ns(2);
    NETNS_OR_SKIP(ns);
    // Has to come before the simulator on that address starts, which needs the address to exist.
    ASSERT_TRUE(AddForeignAddress(ns, 1));
    TSimLauncher plain, foreign;
    ASSERT_TRUE(StartModule(plain, ns, ns.ModuleIp(0), {"--model", "LAMDA-NW", "--id", "5", "--mac", "02AABBCC0005"}))
        << plain.Error().toStdString();
    // --answer-broadcast makes this module answer to everyone on the wire, the only way its answer
    // can reach a tool in another subnet.
    ASSERT_TRUE(StartModule(foreign, ns, ForeignIp,
                            {"--model", "KAPPA-NW", "--id", "6", "--mac", "02AABBCC0006", "--answer-broadcast"}))
        << foreign.Error().toStdString();

    TMemoryLogPane pane;
    TUdpTrx trx;
    trx.CreatLogCtrl(&pane);
    trx.Search();
    ASSERT_TRUE(WaitUntil([&] { return trx.Devices().Count() == 2; }, 5000)) << pane.Texts().join('\n').toStdString();
    ASSERT_EQ(trx.UdpSvr().BindingCount(), 2);
    // Looked up by MAC, because the order in which the two answers arrive is not fixed.
    TDevice* dev = trx.Devices().GetDevByMac("02AABBCC0006");
    ASSERT_TRUE(dev);
    EXPECT_EQ(dev->DsIp, ForeignIp);
    EXPECT_EQ(dev->DsVer, "6");
    // It came in on the second wire: that binding is where later datagrams leave.
    EXPECT_EQ(dev->BindIP(), ns.ToolIp(1));
    EXPECT_EQ(dev->BindIndex(), 1);
    // The peer is the module's own foreign address, taken from the datagram's sender, not the
    // broadcast address it was sent to.
    EXPECT_EQ(dev->BindPeerIP(), ForeignIp);
    EXPECT_EQ(dev->BindPeerPort(), 48899);
    TDevice* five = trx.Devices().GetDevByMac("02AABBCC0005");
    ASSERT_TRUE(five);
    EXPECT_EQ(five->BindIndex(), 0);
    // The two answers are all that came in: our own broadcasts coming back to the
    // wildcard socket are neither logged nor parsed.
    EXPECT_EQ(CountLines(pane, "<- "), 2) << pane.Texts().join('\n').toStdString();
    EXPECT_EQ(CountLines(pane, ns.ToolIp(1) + ":48899 <- " + ForeignIp + ":48899"), 1);

    // vekio-cli lists it too, with the binding it came in on.
    trx.UdpSvr().SetActive(false);
    // The test's own socket was switched off just before this: the CLI runs in the same namespace
    // and needs port 48899 for itself.
    const CliRun r = Cli({"search", "--json", "--wait", "1000"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QStringList seen;
    for (const QJsonValue& v : QJsonDocument::fromJson(r.out).object()["devices"].toArray())
        seen << v["ip"].toString() + " " + v["binding"].toString();
    // Answers may arrive in either order, so the list is sorted before it is compared.
    seen.sort();
    EXPECT_EQ(seen, (QStringList{ns.ModuleIp(0) + " " + ns.ToolIp(0), ForeignIp + " " + ns.ToolIp(1)}))
        << r.out.toStdString();
}

TEST(DiscoveryNetNs, ALateCopyOfTheSearchAnswerIsNoReplyToTheWaitingOrder)
{
    TNetNs ns;
    NETNS_OR_SKIP(ns);
    TSimLauncher sim;
    ASSERT_TRUE(StartModule(sim, ns, ns.ModuleIp(),
                            {"--model", "LAMDA-NW", "--id", "4", "--mac", "02AABBCC0004", "--late-answer-copy"}))
        << sim.Error().toStdString();
    const QString ip = ns.ModuleIp();
    // The cases run in order against one module: the name set by the first is what the second
    // reads, and the third expects the --id, 4.
    struct Case {
        const char* order;
        const char* printed;
    } cases[] = {
        {"AT+NAME=hall 7", ": ok"},
        {"AT+NAME", ": ok (+OK=hall 7)"},
        {"AT+ADDR", ": ok (+OK=4)"},
    };
    for (const Case& c : cases) {
        // With -v the traffic is printed on stderr, which is how the test can see the copy without
        // a log pane of its own.
        const CliRun r = Cli({"at", ip, c.order, "-v"});
        EXPECT_EQ(r.status, 0) << c.order << "\n" << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.printed)) << r.out.toStdString();
        // The copy did come while the order waited, and was left alone.
        EXPECT_EQ(r.err.count(ip + ",02AABBCC0004,"), 2) << r.err.toStdString();
    }
}

TEST(DiscoveryNetNs, AtGoesOnlyToTheModuleAnsweringFromTheAddress)
{
    TNetNs ns;
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.AddModuleAddress(0, 3));
    const QString two = ns.ModuleIp(0, 2), three = ns.ModuleIp(0, 3);
    // The module at .2 still reports .3, the address it had before.
    TSimLauncher stale;
    // The answer's text says .3 while the datagram comes from .2, so the two sources of the
    // address disagree on purpose.
    ASSERT_TRUE(StartModule(stale, ns, two, {"--model", "LAMDA-NW", "--id", "2", "--report-ip", three}))
        << stale.Error().toStdString();

    // Going by the reported address would rename the wrong module. The CLI has to find nobody at
    // .3 instead and send nothing.
    CliRun r = Cli({"at", three, "AT+NAME=wrong", "--wait", "1000"});
    EXPECT_EQ(r.status, 4) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("no module at " + three)) << r.err.toStdString();
    r = Cli({"at", two, "AT+NAME"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Still the default name, which proves that "wrong" never arrived. It also shows the module
    // can be reached under the address it really answers from.
    EXPECT_TRUE(r.out.contains((two + " AT+NAME: ok (+OK=SIM-LAMDA-NW-2)").toUtf8())) << r.out.toStdString();

    // With the real .3 answering too, its order reaches it and the stale one is untouched.
    TSimLauncher real;
    // From here on two modules claim .3 in their answers, and only one of them sends from it.
    ASSERT_TRUE(StartModule(real, ns, three, {"--model", "LAMDA-NW", "--id", "3"})) << real.Error().toStdString();
    r = Cli({"at", three, "AT+NAME=hall 3"});
    EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
    r = Cli({"at", three, "AT+NAME", "--json"});
    EXPECT_EQ(QJsonDocument::fromJson(r.out).object()["reply"].toString(), "+OK=hall 3") << r.out.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(r.out).object()["ip"].toString(), three);
    // The stale module is read once more: its name must have survived the order meant for .3.
    r = Cli({"at", two, "AT+NAME"});
    EXPECT_TRUE(r.out.contains("(+OK=SIM-LAMDA-NW-2)")) << r.out.toStdString();
}

TEST(DiscoveryNetNs, AnIpv6OnlyHolderOfThePortLeavesTheSearchFreeADualStackOneIsNamed)
{
    TNetNs ns;
    NETNS_OR_SKIP(ns);
    TSimLauncher sim;
    ASSERT_TRUE(StartModule(sim, ns, ns.ModuleIp(), {"--model", "SIGMA-NW", "--id", "9"})) << sim.Error().toStdString();
    // Counts the IPv6 sockets on port 48899. It reads the table of the calling thread, since the
    // test thread is the one inside the tool namespace, and gives 0 if the table cannot be opened.
    const auto udp6Holders = [] {
        QFile table(QStringLiteral("/proc/thread-self/net/udp6"));
        return table.open(QIODevice::ReadOnly) ? UdpInodesOnPort(table.readAll(), 48899).size() : 0;
    };
    // `blocks` says whether the holder also takes the IPv4 port. An IPv6-only socket or one bound
    // to ::1 does not, while a dual-stack one on the wildcard address does.
    struct Case {
        const char* address;
        bool blocks;
    } cases[] = {
        {"UDP6-RECV:48899,ipv6only=1", false},
        {"UDP6-RECV:48899,bind=[::1]", false},
        {"UDP6-RECV:48899,ipv6only=0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        QProcess holder; // started from the test thread: inside the tool namespace
        holder.start(QStringLiteral("socat"), {"-u", c.address, "OPEN:/dev/null"});
        ASSERT_TRUE(holder.waitForStarted());
        // Waits for the socket itself, not just the process, or the search could bind before the
        // holder does.
        ASSERT_TRUE(WaitUntil([&] { return udp6Holders() == 1; }, 5000));

        TMemoryLogPane pane;
        TUdpTrx trx;
        trx.CreatLogCtrl(&pane);
        trx.Search();
        // Taken right after Search, which tries the bindings before it returns, so a hint about a
        // held port is already in it.
        const QString log = pane.Texts().join('\n');
        if (c.blocks) {
            EXPECT_FALSE(trx.UdpSvr().Active());
            EXPECT_TRUE(log.contains(QStringLiteral("Process ID: %1").arg(holder.processId()))) << log.toStdString();
            EXPECT_TRUE(log.contains("socat"));
        } else {
            EXPECT_TRUE(WaitUntil([&] { return trx.Devices().Count() == 1; }, 5000)) << log.toStdString();
            EXPECT_FALSE(log.contains("Port: 48899")) << log.toStdString();
        }
        holder.kill();
        holder.waitForFinished();
        // The port must be free before the next case, or its holder could not bind and the count
        // of 1 could belong to the previous one.
        ASSERT_TRUE(WaitUntil([&] { return udp6Holders() == 0; }, 5000));
    }
}
