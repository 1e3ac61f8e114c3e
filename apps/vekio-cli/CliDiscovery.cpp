/*
 * Runs the two network commands, which find modules by a UDP broadcast and need no Modbus
 * connection. The command line is first tested for being one of them, then parsed into options,
 * then run; the first two steps share one parser, so they accept the same options. Both commands
 * start the same search. Listing waits out the search time and reports what answered, while
 * sending an order waits only until the wanted module has answered, queues the order on it and
 * waits for its outcome. The search object owns the transport and has to live until the reply is
 * printed.
 */
#include "CliDiscovery.h"

#include "CliOutput.h"
#include "CliReport.h"
#include "CliSearch.h"
#include "CliSession.h"
#include "app/ResourceStrings.h"
#include "util/DelayMs.h"
#include "util/Ipv4Text.h"
#include "util/TerminalText.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <functional>

namespace {

struct TParser {
    QCommandLineParser p;
    QCommandLineOption json{"json"}, verbose{QStringList{"v", "verbose"}};
    TParser()
    {
        // A single dash introduces a long name too, so "-word" is read as "--word" and not as a
        // row of one-letter options.
        p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        p.addOptions(CliSearchOptionList());
        p.addOptions({json, verbose});
    }
};

// One column of the table: module text made terminal-safe, padded to a display width
// (a module's name or a heading may hold CJK characters).
QString Cell(const QString& text, int width)
{
    // The text is cleaned before it is padded, so that the width is that of what is shown. The
    // extra blank keeps columns apart when a text fills its cell, as a 15-character IPv4 address
    // does.
    return CliReport::Pad(TerminalSafeText(text), width) + QLatin1Char(' ');
}

// The order for TEXT: "AT+X=v" a save, "AT+RESTART" management, "AT+X" a query; the
// "AT+" may be left out.
TOrder* MakeOrder(TOrders& orders, QString text)
{
    if (text.startsWith(QLatin1String("AT+"), Qt::CaseInsensitive))
        text = text.mid(3);
    // The first "=" splits the order, so "AT+X=a=b" saves "a=b" to X. This test comes before the
    // one for RESTART, so a text with "=" in it is a save whatever its name.
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq >= 0)
        return orders.AddSave(text.left(eq), text.mid(eq + 1));
    if (text.compare(QLatin1String("RESTART"), Qt::CaseInsensitive) == 0)
        return orders.AddManager(text);
    return orders.AddQuery(text);
}

// The order's outcome: a machine word in JSON, the language of the run on the line.
QString StatusWord(TOrderStatus s)
{
    // These words are fixed for scripts and do not follow the language. The default also covers an
    // order still unsent or waiting when the time ran out. StatusText has the same cases and has
    // to change along with it.
    switch (s) {
    case osSuccess: return QStringLiteral("ok");
    case osFailure: return QStringLiteral("refused");
    case osRequestTimedOut: return QStringLiteral("timed out");
    default: return QStringLiteral("no answer");
    }
}

QString StatusText(TOrderStatus s)
{
    switch (s) {
    case osSuccess: return OwnResStr(TOwnRes::resCliAtOk);
    case osFailure: return OwnResStr(TOwnRes::resCliAtRefused);
    case osRequestTimedOut: return OwnResStr(TOwnRes::resCliAtTimedOut);
    default: return OwnResStr(TOwnRes::resCliAtNoAnswer);
    }
}

} // namespace

// A line that does not parse here counts as not being a discovery command, since options unknown
// to this parser may belong to the other commands.
bool IsDiscoveryCommandLine(const QStringList& arguments)
{
    TParser t;
    if (!t.p.parse(arguments) || t.p.positionalArguments().isEmpty())
        return false;
    const QString command = t.p.positionalArguments().first();
    return command == QLatin1String("search") || command == QLatin1String("at");
}

std::optional<TCliDiscoveryOptions> ParseCliDiscoveryOptions(const QStringList& arguments, QString& error)
{
    TParser t;
    if (!t.p.parse(arguments)) {
        error = t.p.errorText();
        return std::nullopt;
    }
    TCliDiscoveryOptions o;
    const QStringList pos = t.p.positionalArguments();
    // Anything but "search" is taken as "at", so the caller should have asked
    // IsDiscoveryCommandLine first. value(0) gives an empty string for an empty list instead of
    // reading past its end.
    if (pos.value(0) == QLatin1String("search")) {
        if (pos.size() != 1) {
            error = QStringLiteral("search takes no arguments");
            return std::nullopt;
        }
    } else {
        o.command = TCliDiscoveryOptions::At;
        if (pos.size() != 3) {
            error = QStringLiteral("at wants IP and TEXT");
            return std::nullopt;
        }
        // The address is kept in its normal form because it is later compared with the address an
        // answer came from; an empty result marks a text that is no IPv4 address.
        o.ip = NormalIpv4Text(pos[1]);
        o.text = pos[2];
        if (o.ip.isEmpty()) {
            error = QStringLiteral("at wants the module's IPv4 address, not \"%1\"").arg(pos[1]);
            return std::nullopt;
        }
        if (o.text.trimmed().isEmpty() || o.text.contains(QLatin1Char('\r')) || o.text.contains(QLatin1Char('\n'))) {
            error = QStringLiteral("at wants one order on one line");
            return std::nullopt;
        }
    }
    TCliSearchOptions search;
    if (!ReadCliSearchOptions(t.p, search, error))
        return std::nullopt;
    // o.search still holds the default word at this point, so it has to be taken over before
    // o.search is replaced.
    if (search.word.isEmpty())
        search.word = o.search.word;
    o.search = search;
    o.json = t.p.isSet(t.json);
    o.verbose = t.p.isSet(t.verbose);
    return o;
}

QString CliDiscoveryUsage()
{
    return QStringLiteral(
        "Network (no --serial, --tcp or --model):\n"
        "  search [--word TEXT] [--search-port N] [--wait MS]\n"
        "                           broadcast the search word (default NET-IO, port 48899) through every\n"
        "                           local IPv4 address and list the modules answering within MS (1500):\n"
        "                           IP, name, MAC, Modbus address; --json adds the binding of each\n"
        "  at IP TEXT [--word TEXT] [--search-port N] [--wait MS]\n"
        "                           find the module answering from IP by a search, then send TEXT to it:\n"
        "                           AT+X queries, AT+X=v saves, AT+RESTART restarts; with resends, prints\n"
        "                           status and reply\n");
}

int RunCliDiscovery(const TCliDiscoveryOptions& o)
{
    TCliSearch search(o.search, o.verbose);
    TUdpTrx& trx = search.Trx();
    const bool table = !o.json && o.command == TCliDiscoveryOptions::Search;
    if (table)
        Out(Cell(QStringLiteral("IP"), 15) + Cell(OwnResStr(TOwnRes::resCliScanName), 20) +
            Cell(QStringLiteral("MAC"), 12) + QStringLiteral("ID\n"));
    // Table rows are printed as the modules answer. In JSON mode the callback prints nothing, and
    // the devices are gathered after the wait.
    const bool started = search.Start([table](TDevice* dev) {
        if (table)
            Out(Cell(dev->DsIp, 15) + Cell(dev->DsName, 20) + Cell(dev->DsMac, 12) + dev->DsVer + QLatin1Char('\n'));
    });
    if (!started)
        return TCliSession::ExitConnection;
    TUdpSvr& svr = trx.UdpSvr();
    if (o.command == TCliDiscoveryOptions::Search) {
        search.Wait();
        TDevices& devs = trx.Devices();
        if (o.json) {
            QJsonArray devices, bindings;
            for (int i = 0; i < devs.Count(); ++i)
                devices.append(TCliSearch::DeviceJson(*devs.GetItem(i)));
            for (int i = 0; i < svr.BindingCount(); ++i)
                bindings.append(svr.Binding(i).IP);
            Out(QString::fromUtf8(QJsonDocument(QJsonObject{{"devices", devices}, {"bindings", bindings}})
                                      .toJson(QJsonDocument::Indented)));
        } else {
            // A search that nobody answered still ends with ExitOk and a count of 0.
            Out(OwnResStr(TOwnRes::resCliSearchAnswered).arg(devs.Count()) + QLatin1Char('\n'));
        }
        return TCliSession::ExitOk;
    }

    // The module is the one answering from IP: the order goes to where the answer came
    // from, and a module reporting IP (a stale setting) may sit at another address.
    search.Wait([&] { return trx.Devices().GetDevByPeerIp(o.ip) != nullptr; });
    TDevice* dev = trx.Devices().GetDevByPeerIp(o.ip);
    if (!dev) {
        Err(QStringLiteral("vekio-cli: %1\n").arg(OwnResStr(TOwnRes::resCliAtNotFound).arg(o.ip, o.search.word)));
        return TCliSession::ExitFailed;
    }
    // The order is created in the device's own list and is not deleted here; the pointer is used
    // until the reply has been printed.
    TOrder* order = MakeOrder(dev->Orders(), o.text);
    trx.Enqueue(dev, order);
    trx.TmrSendTimer(); // the first send at once, the resends on the pump's ticks
    // Allows for the resends plus three more timer intervals: with 3 resends and an interval of
    // 1000 ms, that is 6000 ms. The wait ends earlier once the order leaves both of its pending
    // states.
    const int budget = (trx.iReSendNum() + 3) * trx.Timer().Interval();
    WaitUntilMs([order] { return order->OrderStatus != osUnExecuted && order->OrderStatus != osWaitResult; }, budget);
    QString reply = order->sNewRcv;
    if (o.json) {
        Out(QString::fromUtf8(QJsonDocument(QJsonObject{{"ip", dev->BindPeerIP()},
                                                        {"order", order->sToSendText.trimmed()},
                                                        {"status", StatusWord(order->OrderStatus)},
                                                        {"reply", reply}})
                                  .toJson(QJsonDocument::Indented)));
    } else {
        Out(OwnResStr(TOwnRes::resCliAtResult)
                .arg(dev->BindPeerIP(), order->sToSendText.trimmed(), StatusText(order->OrderStatus)) +
            (reply.isEmpty() ? QString() : OwnResStr(TOwnRes::resCliAtReply).arg(TerminalSafeText(reply))) +
            QLatin1Char('\n'));
    }
    return order->OrderStatus == osSuccess ? TCliSession::ExitOk : TCliSession::ExitFailed;
}
