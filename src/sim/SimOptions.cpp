/*
 * Turns the command line into simulator options or one error message, and supplies the model list
 * and the help text. The parsing order matters because later checks lean on earlier results: the
 * model comes before sensors and UDP, the baud rate before the split pause, and UDP before the
 * Ethernet boot loader. The helpers return false after putting a message into the error text, and
 * the caller then returns at once. The Run action is set after the last check, so an early return
 * carries either an error or one of the help, version and list actions.
 */
#include "SimOptions.h"

#include "SimLineTiming.h"
#include "SimUdpSearch.h"
#include "util/HexText.h"

#include <QCommandLineParser>
#include <cmath>

namespace {

bool ParseProbability(const QCommandLineParser& p, const QString& name, double* out, QString* error)
{
    // An option that is not given counts as success and leaves the caller's default in place.
    if (!p.isSet(name))
        return true;
    bool ok = false;
    const double v = p.value(name).toDouble(&ok);
    // "nan" and "inf" read as numbers; a rate must be a real one.
    if (!ok || !std::isfinite(v) || v < 0 || v > 1) {
        *error = QStringLiteral("--%1 wants a probability from 0 to 1, not \"%2\"").arg(name, p.value(name));
        return false;
    }
    *out = v;
    return true;
}

// Both bounds are allowed values. The caller loads the default into the output first, and that
// default is not checked against the range: baud starts at 0 although the option takes 300 and up.
bool ParseInt(const QCommandLineParser& p, const QString& name, qint64 low, qint64 high, qint64* out, QString* error)
{
    if (!p.isSet(name))
        return true;
    bool ok = false;
    const qint64 v = p.value(name).toLongLong(&ok);
    if (!ok || v < low || v > high) {
        *error = QStringLiteral("--%1 wants a whole number from %2 to %3, not \"%4\"")
                     .arg(name)
                     .arg(low)
                     .arg(high)
                     .arg(p.value(name));
        return false;
    }
    *out = v;
    return true;
}

// "HOST:PORT", "HOST", ":PORT" or "PORT"; the parts left out are 127.0.0.1 and 28899.
bool ParseEndpoint(const QString& text, QHostAddress* host, quint16* port, QString* error)
{
    // The host and port texts are separated first and checked afterwards. Either may end up empty,
    // which leaves the caller's value for that part unchanged.
    QString h = text.trimmed(), portText;
    bool allDigits = !h.isEmpty();
    for (QChar c : h)
        allDigits = allDigits && c.isDigit();
    // Digits alone are a port, so "502" means port 502 on the default host. Without this case the
    // text would be tried as an IP address.
    if (allDigits) {
        portText = h;
        h.clear();
    } else if (const qsizetype colon = h.lastIndexOf(':'); colon >= 0 && !h.startsWith('[') && h.count(':') == 1) {
        portText = h.mid(colon + 1);
        h = h.left(colon);
    } else if (h.startsWith('[')) { // [::1]:PORT
        // The brackets keep the address's own colons apart from the port's. In "[::1]:502" the
        // closing bracket is at index 4, the port text starts at 6, and the host is the 3
        // characters from index 1.
        const qsizetype close = h.indexOf(']');
        if (close < 0) {
            *error = QStringLiteral("--tcp: cannot read \"%1\"").arg(text);
            return false;
        }
        if (h.mid(close + 1).startsWith(':'))
            portText = h.mid(close + 2);
        // The port text must be taken before this line, which overwrites the string it is cut
        // from.
        h = h.mid(1, close - 1);
    }
    if (!h.isEmpty()) {
        QHostAddress a;
        // The name localhost is handled here because setAddress reads literal addresses and looks
        // up no names.
        if (h.compare("localhost", Qt::CaseInsensitive) == 0)
            a = QHostAddress(QHostAddress::LocalHost);
        else if (!a.setAddress(h)) {
            *error = QStringLiteral("--tcp wants an IP address, not \"%1\"").arg(h);
            return false;
        }
        *host = a;
    }
    if (!portText.isEmpty()) {
        bool ok = false;
        const uint p = portText.toUInt(&ok);
        // Port 0 is accepted. The upper bound also makes the narrowing to 16 bits below lossless.
        if (!ok || p > 65535) {
            *error = QStringLiteral("--tcp wants a port from 0 to 65535, not \"%1\"").arg(portText);
            return false;
        }
        *port = quint16(p);
    }
    return true;
}

// --udp ADDR, --search-port N, --mac MAC, and how the answers depart from the plain
// ones: --report-ip TEXT, --answer-broadcast, --late-answer-copy.
bool ParseUdpOptions(const QCommandLineParser& p, TSimOptions& o, QString* error)
{
    if (!p.isSet("udp")) {
        // These options have no effect without the UDP service, so giving one alone is an error
        // instead of being silently ignored.
        for (const char* name : {"search-port", "mac", "report-ip", "answer-broadcast", "late-answer-copy"}) {
            if (p.isSet(QLatin1String(name))) {
                *error = QStringLiteral("--%1 needs --udp").arg(QLatin1String(name));
                return false;
            }
        }
        return true;
    }
    // Needs the model to be chosen already, as the pointer is dereferenced without a test.
    if (!SimModelHasEthernet(*o.model)) {
        *error = QStringLiteral("%1 has no Ethernet interface; leave out --udp").arg(o.model->name);
        return false;
    }
    QHostAddress a;
    if (!a.setAddress(p.value("udp")) || a.protocol() != QAbstractSocket::IPv4Protocol || a.isBroadcast() ||
        a == QHostAddress(QHostAddress::AnyIPv4)) {
        *error = QStringLiteral("--udp wants the module's IPv4 address, not \"%1\"").arg(p.value("udp"));
        return false;
    }
    o.udp = true;
    o.udpHost = a;
    // Holds the default port in 64 bits, so the range is checked before narrowing. Otherwise 70000
    // would wrap round to port 4464.
    qint64 v = o.searchPort;
    if (!ParseInt(p, "search-port", 1, 65535, &v, error))
        return false;
    o.searchPort = quint16(v);
    if (p.isSet("mac")) {
        QString mac = p.value("mac");
        // Both separators are removed before the check, so colons, dashes or bare digits are
        // accepted, and the stored form is twelve capital digits without separators.
        mac.remove(QLatin1Char(':')).remove(QLatin1Char('-'));
        if (!IsMacText(mac)) {
            *error = QStringLiteral("--mac wants 12 hexadecimal digits, not \"%1\"").arg(p.value("mac"));
            return false;
        }
        o.mac = mac.toUpper();
    }
    if (p.isSet("report-ip")) {
        // Kept exactly as typed, neither trimmed nor parsed as an address.
        o.reportIp = p.value("report-ip");
        // Any text the answer can carry as its first field (blanks and all).
        if (o.reportIp.isEmpty() || o.reportIp.contains(QLatin1Char(',')) || o.reportIp.contains(QLatin1Char('"'))) {
            *error = QStringLiteral("--report-ip wants the address text of the answer, without commas or quotes, "
                                    "not \"%1\"")
                         .arg(o.reportIp);
            return false;
        }
    }
    o.answerBroadcast = p.isSet("answer-broadcast");
    o.lateAnswerCopy = p.isSet("late-answer-copy");
    return true;
}

// --net-if IFACE and --fw-tag TAG: OMEGAX's Ethernet boot loader.
bool ParseNetBootOptions(const QCommandLineParser& p, TSimOptions* o, QString* error)
{
    if (p.isSet("fw-tag")) {
        const QString tag = p.value("fw-tag");
        // A character outside Latin-1 may be dropped or replaced in the conversion. The second
        // size test catches a dropped one, and converting back and comparing catches a replaced
        // one.
        if (tag.size() != 4 || tag.toLatin1().size() != 4 || QString::fromLatin1(tag.toLatin1()) != tag) {
            *error = QStringLiteral("--fw-tag wants 4 characters, not \"%1\"").arg(tag);
            return false;
        }
        o->fwTag = tag;
    }
    // Empty when the option is absent, which leaves the Ethernet boot loader off.
    o->netIf = p.value("net-if");
    if (!o->netIf.isEmpty()) {
        if (QString::fromLatin1(o->model->name) != QLatin1String("OMEGAX")) {
            *error = QStringLiteral("--net-if: the Ethernet boot loader is OMEGAX's, not %1's").arg(o->model->name);
            return false;
        }
        // Reads what ParseUdpOptions has stored, so that must run first. The MAC has to be given
        // explicitly here; one made from the seed does not count.
        if (!o->udp || o->mac.isEmpty()) {
            *error = QStringLiteral("--net-if needs --udp ADDR and --mac MAC");
            return false;
        }
    } else if (p.isSet("fw-tag")) {
        *error = QStringLiteral("--fw-tag needs --net-if");
        return false;
    }
    return true;
}

// --flash-ms MS, --slow-block N:MS (repeatable), --refuse-block N (repeatable).
bool ParseFlashOptions(const QCommandLineParser& p, TSimFlashConfig* f, QString* error)
{
    // A delay may be at most one minute, and block numbers go up to 1048576.
    constexpr int MaxMs = 60000, MaxBlock = 1 << 20;
    qint64 v = 0;
    if (!ParseInt(p, "flash-ms", 0, MaxMs, &v, error))
        return false;
    // Without --flash-ms this is 0, so blocks take no extra time to write.
    f->writeMs = int(v);
    for (const QString& text : p.values("slow-block")) {
        // Anything but two parts leaves both flags false, so "5" and "1:2:3" fail the test below,
        // while "5:300" gives block 5 a time of 300 ms.
        const QStringList parts = text.split(':');
        bool okBlock = false, okMs = false;
        const int block = parts.size() == 2 ? parts[0].toInt(&okBlock) : 0;
        const int ms = parts.size() == 2 ? parts[1].toInt(&okMs) : 0;
        if (!okBlock || !okMs || block < 1 || block > MaxBlock || ms < 0 || ms > MaxMs) {
            *error = QStringLiteral("--slow-block wants BLOCK:MS (block 1..%1, 0..%2 ms), not \"%3\"")
                         .arg(MaxBlock)
                         .arg(MaxMs)
                         .arg(text);
            return false;
        }
        f->slowBlocks.insert(block, ms);
    }
    for (const QString& text : p.values("refuse-block")) {
        bool ok = false;
        const int block = text.toInt(&ok);
        // Blocks count from 1, so 0 is refused here just as it is for --slow-block.
        if (!ok || block < 1 || block > MaxBlock) {
            *error = QStringLiteral("--refuse-block wants a block from 1 to %1, not \"%2\"").arg(MaxBlock).arg(text);
            return false;
        }
        f->refuseBlocks.append(block);
    }
    return true;
}

} // namespace

TSimParseResult ParseSimOptions(const QStringList& arguments, quint32 defaultSeed)
{
    TSimParseResult r;
    QCommandLineParser p;
    // Lets a single dash introduce a long name, so -model is read like --model and not as a row of
    // one-letter options.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The second text of an entry is the description, left empty because SimHelpText holds the
    // help. An entry with a third text takes a value; the others are plain switches.
    p.addOptions({
        {"model", "", "model"},  {"sensors", "", "kinds"}, {"id", "", "address"},   {"link", "", "path"},
        {"no-pty", ""},          {"tcp", "", "endpoint"},  {"baud", "", "baud"},    {"drop", "", "p"},
        {"corrupt", "", "p"},    {"split", "", "p"},       {"split-gap", "", "ms"}, {"garbage", "", "p"},
        {"delay", "", "ms"},     {"seed", "", "n"},        {"state", "", "file"},   {{"v", "verbose"}, ""},
        {"list-models", ""},     {{"h", "help"}, ""},      {"version", ""},         {"bootloader", ""},
        {"net-if", "", "iface"}, {"fw-tag", "", "tag"},    {"still", ""},
    });
    // The serial boot loader's flash.
    p.addOptions({{"flash-ms", "", "ms"}, {"slow-block", "", "block:ms"}, {"refuse-block", "", "block"}});
    // The network search (SimUdpSearch).
    p.addOptions({{"udp", "", "address"},
                  {"search-port", "", "port"},
                  {"mac", "", "mac"},
                  {"report-ip", "", "text"},
                  {"answer-broadcast", ""},
                  {"late-answer-copy", ""}});
    // Using parse keeps control here: it hands back an error text, where process would print it
    // and end the program. The first argument is taken as the program's name.
    if (!p.parse(arguments)) {
        r.error = p.errorText();
        return r;
    }
    if (!p.positionalArguments().isEmpty()) {
        r.error = QStringLiteral("unexpected argument \"%1\"").arg(p.positionalArguments().first());
        return r;
    }
    // Help, version and list are decided before any value is checked, so --help works even beside
    // a wrong model name. If several are given, help wins, then version.
    if (p.isSet("help")) {
        r.action = TSimParseResult::Help;
        return r;
    }
    if (p.isSet("version")) {
        r.action = TSimParseResult::Version;
        return r;
    }
    if (p.isSet("list-models")) {
        r.action = TSimParseResult::ListModels;
        return r;
    }

    // A reference into the result, so everything stored below is returned with it.
    TSimOptions& o = r.options;
    o.model = FindSimModel(p.isSet("model") ? p.value("model") : QStringLiteral("LAMDA-NW"));
    if (!o.model) {
        r.error = QStringLiteral("unknown model \"%1\" (see --list-models)").arg(p.value("model"));
        return r;
    }
    if (p.isSet("sensors")) {
        // Splitting keeps empty parts, so a trailing comma as in "current," gives an empty word
        // and is refused.
        for (const QString& word : p.value("sensors").split(',')) {
            const TSimSensor s = ParseSensor(word);
            if (s == ssNone) {
                r.error = QStringLiteral("--sensors wants current or voltage, not \"%1\"").arg(word);
                return r;
            }
            o.namedSensors.append(s);
        }
        // A shared sensor counts as one choice: LAMDA takes one kind, DELTA up to four. Naming
        // fewer than the channels is fine, but naming more is an error.
        const int channels = o.model->sharedSensor ? 1 : o.model->analogChannels;
        if (channels == 0) {
            r.error = QStringLiteral("%1 has no analog inputs; leave out --sensors").arg(o.model->name);
            return r;
        }
        if (o.namedSensors.size() > channels) {
            r.error = QStringLiteral("%1 takes %2 sensor kind%3, not %4")
                          .arg(o.model->name)
                          .arg(channels)
                          .arg(channels == 1 ? "" : "s")
                          .arg(o.namedSensors.size());
            return r;
        }
    }
    // Also runs when --sensors is absent, and the empty list then gives current sensors.
    o.sensors = SpreadSensors(*o.model, o.namedSensors);

    for (const QString& text : p.values("id")) {
        bool ok = false;
        const uint id = text.toUInt(&ok);
        if (!ok || id < 1 || id > 253) {
            r.error = QStringLiteral("--id wants a Modbus address from 1 to 253, not \"%1\"").arg(text);
            return r;
        }
        // The range check above comes first, so narrowing to 8 bits cannot fold 257 onto address 1
        // and report a false duplicate.
        if (o.ids.contains(quint8(id))) {
            r.error = QStringLiteral("address %1 is given twice").arg(id);
            return r;
        }
        o.ids.append(quint8(id));
    }
    // Guarantees at least one address, so the list of modules is not empty.
    if (o.ids.isEmpty())
        o.ids.append(1);

    o.pty = !p.isSet("no-pty");
    o.linkPath = p.value("link");
    // The link points to the pseudo-terminal, so it has no target without one.
    if (!o.pty && !o.linkPath.isEmpty()) {
        r.error = QStringLiteral("--link needs the pseudo-terminal; leave out --no-pty");
        return r;
    }
    if (p.isSet("tcp")) {
        o.tcp = true;
        // A part left out of the text keeps the host or port that the options started with.
        if (!ParseEndpoint(p.value("tcp"), &o.tcpHost, &o.tcpPort, &r.error))
            return r;
    }
    if (!ParseUdpOptions(p, o, &r.error))
        return r;
    // Checked once all three transports are known; any one of them is enough to run.
    if (!o.pty && !o.tcp && !o.udp) {
        r.error = QStringLiteral("nothing to serve: --no-pty without --tcp");
        return r;
    }

    // One variable serves the numeric options below and is reloaded with the right default before
    // each call.
    qint64 v = 0;
    if (!ParseInt(p, "baud", 300, 4000000, &v, &r.error))
        return r;
    o.baud = int(v);
    // The chain stops at the first failure, so the message belongs to the first wrong option in
    // this order.
    if (!ParseProbability(p, "drop", &o.faults.drop, &r.error) ||
        !ParseProbability(p, "corrupt", &o.faults.corrupt, &r.error) ||
        !ParseProbability(p, "split", &o.faults.split, &r.error) ||
        !ParseProbability(p, "garbage", &o.faults.garbage, &r.error))
        return r;
    // Without this reset, --baud 9600 alone would also set a delay of 9600 ms.
    v = 0;
    if (!ParseInt(p, "delay", 0, 60000, &v, &r.error))
        return r;
    o.faults.delayMs = int(v);
    // The default pause depends on the baud rate, so the rate must be settled first. An explicit
    // --split-gap replaces it.
    v = SimLineTiming::SplitGapMs(o.baud);
    if (!ParseInt(p, "split-gap", 1, 60000, &v, &r.error))
        return r;
    o.faults.splitGapMs = int(v);
    v = defaultSeed;
    // The upper bound is the largest 32-bit value, so the narrowing below loses nothing.
    if (!ParseInt(p, "seed", 0, 0xFFFFFFFFLL, &v, &r.error))
        return r;
    o.seed = quint32(v);
    o.still = p.isSet("still");
    o.statePath = p.value("state");
    o.verbose = p.isSet("verbose");
    o.bootLoader = p.isSet("bootloader");
    // The serial boot loader runs on the pseudo-terminal and exists for models with the classic
    // layout. When both conditions fail, the message about the terminal is the one given.
    if (o.bootLoader && (!o.pty || !o.model->serialBootLoader())) {
        r.error = !o.pty ? QStringLiteral("--bootloader needs the pseudo-terminal (not --no-pty)")
                         : QStringLiteral("%1 has no serial boot loader (it upgrades over Ethernet)")
                               .arg(QLatin1String(o.model->name));
        return r;
    }
    if (!ParseFlashOptions(p, &o.flash, &r.error))
        return r;
    // Must come after ParseUdpOptions, because it tests the UDP and MAC settings stored there.
    if (!ParseNetBootOptions(p, &o, &r.error))
        return r;
    r.action = TSimParseResult::Run;
    return r;
}

QString SimModelListText()
{
    QString text = QStringLiteral("number  model     DI  DO  analog channels\n");
    for (const TSimModelInfo& m : SimModels()) {
        // A shared sensor prints a fixed 2 with a remark, so the row for LAMDA-NW reads "2 (one
        // sensor kind) + temperature".
        QString analog = m.analogChannels == 0 ? QStringLiteral("-")
                         : m.sharedSensor      ? QStringLiteral("2 (one sensor kind)")
                                               : QString::number(m.analogChannels);
        if (m.temperature)
            analog += QStringLiteral(" + temperature");
        // The widths match the heading: two digits and six blanks fill the 8 columns of "number
        // ", the name is padded on the right to 10, and the counts are right-aligned in 2 and 4.
        text += QStringLiteral("%1      %2%3%4  %5\n")
                    .arg(m.number)
                    .arg(QString::fromLatin1(m.name), -10)
                    .arg(m.diCount, 2)
                    .arg(m.doCount, 4)
                    .arg(analog);
    }
    return text;
}

QString SimHelpText()
{
    // This text is written by hand and repeats names, ranges and defaults from the parser, such as
    // 1 to 253 for --id. A change to an option above needs the same change here, as nothing ties
    // the two together.
    return QStringLiteral(R"(Usage: vekio-sim [options]

A software twin of the nine VekIO I/O module models. It serves Modbus RTU on a
pseudo-terminal that it creates (one serial line with one or more modules) and,
with --tcp, the same RTU frames over TCP, CRC included and without an MBAP header.

Modules:
  --model NAME|NUMBER     model by name or number, e.g. LAMDA-NW or 13
                          (default LAMDA-NW; --list-models shows all nine)
  --sensors KIND[,KIND]   current or voltage: LAMDA one kind for channels 1 and 2,
                          DELTA one per channel 1..4 (the last one repeats),
                          OMEGAX channel 1 (default current)
  --id N                  Modbus address 1..253 of a module on the line; repeat it
                          for several modules on one line (default 1)
  --state FILE            keep register values in FILE across runs (loaded at
                          start, saved after writes and at exit)
  --still                 the inputs, the analog values and the clock hold still:
                          every read shows the values of the start (a written
                          clock holds the time written), as for screenshots and
                          for comparing two reads

Transports:
  --link PATH             make PATH a symbolic link to the pseudo-terminal
  --no-pty                no pseudo-terminal (TCP only)
  --net-if IFACE          OMEGAX: the Ethernet boot loader on IFACE (needs --udp and
                          --mac; root, inside a network namespace): the upgrade-mode
                          packet on udp ADDR:9 starts it; it asks for an address by
                          BOOTP, fetches the image by TFTP and keeps it beside --state
  --fw-tag TAG            the 4-character firmware tag the boot loader reports
                          (default OMGX)
  --tcp [HOST][:PORT]     RTU over TCP, serving the first --id module; what is
                          left out is 127.0.0.1 and 28899
  --baud N                emulate the line time of N baud on the pseudo-terminal
  --udp ADDR              answer the network search and AT orders on UDP as the
                          module with IPv4 address ADDR (the first --id module;
                          KAPPA-NW, LAMDA-NW, SIGMA-NW and OMEGAX only). The search
                          word ("NET-IO", OMEGAX "omegax.local") is received on
                          0.0.0.0, replies leave from ADDR. AT set: AT+NAME,
                          AT+NAME=x, AT+ADDR, AT+MAC, AT+VER, AT+RESTART; ERR else
  --search-port N         UDP port of the search (default 48899)
  --mac MAC               the MAC the module reports (default: made from the seed
                          and ADDR)
  --report-ip TEXT        the address text the search answer carries instead of
                          ADDR (a stale address, or one written with blanks)
  --answer-broadcast      answer the search to 255.255.255.255 rather than to the
                          asker, as a module set to a foreign subnet does
  --late-answer-copy      send the search answer again before each AT reply: the
                          late copy a tool bound twice on one LAN receives
  --bootloader            start the modules in their serial boot loader, as after
                          a power-on with Reload held (models 11..18); SIGUSR1
                          sends a running simulator there. The loader's text menu
                          and XModem-CRC upload run on the pseudo-terminal; the
                          image is kept (--state stores it) and the modules then
                          restart into Modbus operation

The serial boot loader's flash (the bytes that arrive while it writes wait in its
receive buffer):
  --flash-ms MS           each received block takes MS ms to write before its ACK
  --slow-block N:MS       block N (counted from 1 in the image) takes MS ms instead,
                          as a sector erase does; repeat it for more blocks
  --refuse-block N        block N is refused (NAK) the first time it arrives, as
                          after a failed write; repeat it for more blocks

Faults, per reply (P from 0 to 1; in the boot loader --drop and --corrupt also
lose or garble a byte of a received block, and --delay delays its answers):
  --drop P                lose the reply (the request is still carried out)
  --corrupt P             send the reply with a bad CRC
  --split P               send the reply in two bursts
  --split-gap MS          pause inside a split reply (default: longer than the
                          tool's silence time-out at --baud)
  --garbage P             send noise bytes right before the reply
  --delay MS              send every reply MS milliseconds later
  --seed N                random seed, for repeatable runs (default: a new one
                          each run; the banner shows it)

Output:
  -v, --verbose           log every request (Rx) and reply (Tx) as hex
  --list-models           list the models and exit
  -h, --help              show this text and exit
  --version               show the version and exit

Examples:
  vekio-sim --model LAMDA-NW --sensors voltage --id 1 --id 7 --link /tmp/vekio-tty --tcp 127.0.0.1:28899
  vekio-sim --model OMEGAX --sensors current --no-pty --tcp :28899 -v
  vekio-sim --model 17 --sensors current,voltage,voltage,current --link /tmp/vekio-tty --baud 9600
  vekio-sim --model KAPPA-NW --link /tmp/vekio-tty --drop 0.1 --corrupt 0.05 --seed 42
  vekio-sim --model SIGMA-CM --id 3 --state sim-state.json --link /tmp/vekio-tty
  vekio-sim --model LAMDA-NW --no-pty --udp 198.18.0.2 --tcp 198.18.0.2:28899 --id 5

  vekio-sim --model KAPPA-NW --link /tmp/vekio-tty --bootloader --baud 115200

Ctrl+C or SIGTERM stops it: it saves its state and removes its link. SIGUSR1
sends the line's modules into their boot loader (models 11..18).
)");
}
