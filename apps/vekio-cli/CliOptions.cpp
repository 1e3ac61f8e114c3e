/*
 * Turns the command line into a checked set of options, or into a one-line reason why not. The
 * command is looked up in a table that also bounds its argument count; then come the options tied
 * to certain commands, the connection, the model with its sensors, and the remaining numbers. The
 * first problem found ends the parse. A run gets its connection from one of three sources: a
 * serial line, a TCP address or a network search. The values for report and logic are passed on as
 * text, without a range check here.
 */
#include "CliOptions.h"

#include "CliSearchOptions.h"
#include "util/Ipv4Text.h"

#include <QCommandLineParser>

namespace {

// One command word with the bounds on its positional arguments. The word itself is not counted:
// "do 3 on" has two.
struct TCommandName {
    const char* name;
    TCliOptions::TCommand command;
    int minArgs;
    int maxArgs; // -1: any number
};

// A new command needs a row here and its lines in CliUsage, which is not built from this table.
// Report and logic take up to two arguments because their settings come as options: none prints,
// "logic clear 3" has two.
const TCommandName kCommands[] = {
    {"scan", TCliOptions::Scan, 0, 0},
    {"read", TCliOptions::Read, 0, 0},
    {"set", TCliOptions::Set, 2, -1},
    {"restart", TCliOptions::Restart, 0, 0},
    {"restore-defaults", TCliOptions::RestoreDefaults, 0, 0},
    {"factory-reset", TCliOptions::FactoryReset, 0, 0},
    {"sync-clock", TCliOptions::SyncClock, 0, 0},
    {"set-address", TCliOptions::SetAddress, 1, 1},
    {"io", TCliOptions::Io, 0, 0},
    {"do", TCliOptions::Do, 2, 2},
    {"raw", TCliOptions::Raw, 1, -1},
    {"watch", TCliOptions::Watch, 0, 0},
    {"report", TCliOptions::Report, 0, 2},
    {"logic", TCliOptions::Logic, 0, 2},
    {"config", TCliOptions::Config, 2, 2},
};

// Gives nothing for empty text, trailing characters or a number beyond int, such as "", "12x" or
// 3000000000. Callers test for that first and then check their own range.
std::optional<int> Int(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// The config subcommand and the options that go with it.
QString CheckConfigOptions(const TCliOptions& o, bool withIdentity, bool dryRun, bool targets, bool fromSearch)
{
    // Stays empty for any command but config, so the checks below also refuse these options there:
    // "read --dry-run" fails because an empty word is neither apply nor clone. An empty result
    // means that all is in order.
    const QString sub = o.command == TCliOptions::Config ? o.args.value(0) : QString();
    if (o.command == TCliOptions::Config && !QStringList{"save", "diff", "apply", "clone"}.contains(sub))
        return QStringLiteral("config takes save, diff, apply or clone, then FILE");
    if (withIdentity && sub != QLatin1String("apply"))
        return QStringLiteral("--with-identity only goes with config apply");
    if (dryRun && sub != QLatin1String("apply") && sub != QLatin1String("clone"))
        return QStringLiteral("--dry-run only goes with config apply or config clone");
    if ((targets || fromSearch) && sub != QLatin1String("clone"))
        return QStringLiteral("--targets and --targets-from-search only go with config clone");
    // Together with the next check this leaves clone exactly one source of targets.
    if (sub == QLatin1String("clone") && targets && fromSearch)
        return QStringLiteral("give either --targets or --targets-from-search, not both");
    if (sub == QLatin1String("clone") && !targets && !fromSearch)
        return QStringLiteral("config clone needs either --targets or --targets-from-search");
    return {};
}

} // namespace

// The limits and defaults in this text are written by hand. A change to a range check or to the
// command table must be repeated here.
QString CliUsage()
{
    return QStringLiteral(
        "Usage: vekio-cli (--serial PORT [--baud N] [--parity none|odd|even|mark|space] [--data 5|6|7|8]\n"
        "                  [--stop 1|1.5|2] | --tcp IP[:PORT]) --model NAME|NUMBER [--sensors "
        "current|voltage[,...]]\n"
        "                 [--id N] [--lang en|zh] [--json] [-v] [--stats] COMMAND [ARGS]\n"
        "\n"
        "Commands:\n"
        "  scan                     list the modules answering on addresses 1..253 of a serial line\n"
        "  read                     read every parameter, label and IO state of the module\n"
        "  set ROW VALUE...         write one grid row (by name, e.g. cxMultiEditorRowDevname, or alias devname);\n"
        "                           rows with several editors take one value per editor\n"
        "  restart                  restart the module\n"
        "  restore-defaults         restore the default settings (not on OMEGAX)\n"
        "  factory-reset            factory reset (OMEGAX only)\n"
        "  sync-clock               set the module clock to this computer's (not on OMEGAX)\n"
        "  set-address N            change the Modbus address to N (1..253) and restart the module\n"
        "  io                       read inputs, outputs and analog values once\n"
        "  do N on|off              switch output N\n"
        "  raw HEX [--crc]          send a hand-made frame (with --crc a CRC is appended) and print the reply\n"
        "  watch [--interval MS] [--count N] [--csv FILE|-]\n"
        "                           poll inputs, outputs and analog values as the auto-refresh does, one line\n"
        "                           per poll (default every 1000 ms until Ctrl+C); --csv appends the rows to a\n"
        "                           new FILE (an existing one is not overwritten), - prints them instead\n"
        "\n"
        "--stats prints the link statistics at the end (requests, replies, time-outs, CRC errors,\n"
        "round-trip times); in --json as a \"stats\" object.\n"
        "  report                   print the active report settings (do, di, temp, ai1..ai4)\n"
        "  report set CH [--enable on|off] [--type change|range] [--trigger in|out] [--low X] [--high X]\n"
        "                [--change X]\n"
        "                           write a report channel (do, di, temp, ai1..ai4); X in mA, V or C\n"
        "  logic                    print the eight logic rows\n"
        "  logic set N --condition follow|inverse|ge|le|button --input NAME --output DO-k\n"
        "              [--action open|close|toggle] [--threshold X] [--reserved N]\n"
        "                           write logic row N (1..8)\n"
        "  logic clear N            clear logic row N\n"
        "  config save FILE         read every setting, the report and the logic rows into FILE (JSON)\n"
        "  config diff FILE         list the settings where the module differs from FILE\n"
        "  config apply FILE [--with-identity] [--dry-run]\n"
        "                           write the differing settings of FILE, then read them back; identity rows\n"
        "                           (address, IP, device name) only with --with-identity\n"
        "  config clone FILE --targets ID,ID,...|IP:ID,... [--dry-run]\n"
        "                           apply FILE to each target in turn (never the identity rows)\n"
        "  config clone FILE --targets-from-search [--word TEXT] [--search-port N] [--wait MS] [--tcp-port N]\n"
        "                           [--dry-run]\n"
        "                           search the network (no --serial, --tcp or --id), check that each module\n"
        "                           found is of the file's model over Modbus TCP (port 28899), and apply FILE\n"
        "                           to those at the address each reported; other models are skipped\n"
        "\n"
        "vekio-cli --serial PORT fw-serial IMAGE [--timeout S] [--baud N]\n"
        "                           upgrade the firmware over the serial line: power the module up with Reload\n"
        "                           held; answers the boot menu and sends IMAGE by XModem-CRC (115200 baud).\n"
        "                           --timeout bounds the wait for the boot loader (default 60 s)\n"
        "\n"
        "Models: KAPPA-NW (11), KAPPA-CM (12), LAMDA-NW (13), LAMDA-CM (14), SIGMA-NW (15), SIGMA-CM (16),\n"
        "        DELTA-CX (17), DELTA-RF (18), OMEGAX (19). LAMDA and OMEGAX take one sensor choice,\n"
        "        DELTA four (channels 1..4). The default device address is 1, the default TCP port 28899.\n"
        "Language: --lang en|zh, else the locale of LC_ALL, LC_MESSAGES or LANG (the first one set):\n"
        "        Chinese for zh..., English for any other. It goes for every command.\n"
        "Exit status (every command): 0 success, 2 usage error or refused value, 3 no connection (port,\n"
        "        module or connection lost), 4 the module or the transfer failed (time-outs, refusals).\n");
}

// Has three outcomes: the options; nothing with `help` true; or nothing with a reason in `error`.
// A request for help leaves `error` untouched, so the caller has to look at `help` to tell the
// last two apart.
std::optional<TCliOptions> ParseCliOptions(const QStringList& arguments, QString& error, bool& help)
{
    help = false;
    QCommandLineParser p;
    // Reads "-id 5" like "--id 5" instead of as the bundled letters i and d.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption serial("serial", "", "PORT"), baud("baud", "", "N"), parity("parity", "", "P"),
        data("data", "", "N"), stop("stop", "", "N"), tcp("tcp", "", "IP"), model("model", "", "MODEL"),
        sensors("sensors", "", "LIST"), id("id", "", "N"), json("json"), verbose(QStringList{"v", "verbose"}),
        crc("crc"), delay("delay", "", "MS"), helpOpt(QStringList{"h", "help"}), statsOpt("stats"),
        interval("interval", "", "MS"), count("count", "", "N"), csv("csv", "", "FILE"), withIdentity("with-identity"),
        dryRun("dry-run"), targets("targets", "", "LIST"), targetsFromSearch("targets-from-search"),
        tcpPortOpt("tcp-port", "", "N");
    p.addOptions(
        {serial, baud,  parity,  data,     stop,     tcp,   model, sensors,      id,     json,    verbose,
         crc,    delay, helpOpt, statsOpt, interval, count, csv,   withIdentity, dryRun, targets, targetsFromSearch});
    p.addOption(tcpPortOpt);
    p.addOptions(CliSearchOptionList());
    // These names serve twice, to declare the options and to collect their values below, so a name
    // added here reaches `o.values` without further code.
    static const char* const kValueOptions[] = {"enable",    "type",  "trigger", "low",    "high",      "change",
                                                "condition", "input", "output",  "action", "threshold", "reserved"};
    for (const char* name : kValueOptions)
        p.addOption(QCommandLineOption(QLatin1String(name), QString(), QStringLiteral("X")));
    if (!p.parse(arguments)) {
        error = p.errorText();
        return std::nullopt;
    }
    // Stands before the checks for a command, a connection and a model, so --help works alone. An
    // unknown option beside it has already ended the parse above.
    if (p.isSet(helpOpt)) {
        help = true;
        return std::nullopt;
    }

    TCliOptions o;
    // An argument that begins with a dash, such as the value -5, counts as positional only after
    // "--".
    const QStringList pos = p.positionalArguments();
    if (pos.isEmpty()) {
        error = QStringLiteral("no command given (try --help)");
        return std::nullopt;
    }
    const TCommandName* cmd = nullptr;
    // The comparison is exact, letter case included: "Read" is an unknown command.
    for (const TCommandName& c : kCommands)
        if (pos[0] == QLatin1String(c.name))
            cmd = &c;
    if (!cmd) {
        error = QStringLiteral("unknown command '%1'").arg(pos[0]);
        return std::nullopt;
    }
    o.command = cmd->command;
    o.args = pos.mid(1);
    // A negative maximum has to be skipped, since any count is greater than -1 and every "set" or
    // "raw" would be refused. "set ROW" without a value has one argument, below the minimum of
    // two, and fails.
    if (o.args.size() < cmd->minArgs || (cmd->maxArgs >= 0 && o.args.size() > cmd->maxArgs)) {
        error = QStringLiteral("wrong number of arguments for '%1'").arg(pos[0]);
        return std::nullopt;
    }
    o.addCrc = p.isSet(crc);
    // Only options that were given get an entry, so an empty map means none, and an option left
    // out differs from one with empty text.
    for (const char* name : kValueOptions)
        if (p.isSet(QLatin1String(name)))
            o.values[QLatin1String(name)] = p.value(QLatin1String(name));
    // One option is enough for the message: the first in key order, so --low with --high is
    // reported as --high.
    if (!o.values.isEmpty() && o.command != TCliOptions::Report && o.command != TCliOptions::Logic) {
        error = QStringLiteral("--%1 only goes with report set or logic set").arg(o.values.firstKey());
        return std::nullopt;
    }
    if (const QString e =
            CheckConfigOptions(o, p.isSet(withIdentity), p.isSet(dryRun), p.isSet(targets), p.isSet(targetsFromSearch));
        !e.isEmpty()) {
        error = e;
        return std::nullopt;
    }
    o.withIdentity = p.isSet(withIdentity);
    o.dryRun = p.isSet(dryRun);
    o.targets = p.value(targets);
    o.targetsFromSearch = p.isSet(targetsFromSearch);
    if (o.addCrc && o.command != TCliOptions::Raw) {
        error = QStringLiteral("--crc only goes with raw");
        return std::nullopt;
    }

    // --tcp-port is declared in this function and not in the shared search list, so it is tested
    // on its own. This check runs before the branch below, which reads these options only for a
    // search.
    if ((CliSearchOptionsGiven(p) || p.isSet(tcpPortOpt)) && !o.targetsFromSearch) {
        error = QStringLiteral("--word, --search-port, --wait and --tcp-port only go with --targets-from-search");
        return std::nullopt;
    }
    if (o.targetsFromSearch) {
        // The search finds the modules and their addresses.
        if (p.isSet(serial) || p.isSet(tcp) || p.isSet(id)) {
            error = QStringLiteral("--targets-from-search finds the modules itself: no --serial, --tcp or --id");
            return std::nullopt;
        }
        // The helper fills the search settings and is handed `error` for its reason, so a failure
        // is passed on as it is.
        if (!ReadCliSearchOptions(p, o.search, error))
            return std::nullopt;
        if (p.isSet(tcpPortOpt)) {
            const auto port = Int(p.value(tcpPortOpt));
            // The range is checked before the cast to 16 bits, which would otherwise turn 65536
            // into 0. Without the option the preset port stays.
            if (!port || *port < 1 || *port > 65535) {
                error = QStringLiteral("--tcp-port is 1..65535");
                return std::nullopt;
            }
            o.tcpPort = quint16(*port);
        }
    } else if (p.isSet(serial) == p.isSet(tcp)) {
        // Equal flags mean that both or neither were given, and in both cases the connection is
        // not determined.
        error = QStringLiteral("give either --serial PORT or --tcp IP[:PORT]");
        return std::nullopt;
    }
    if (p.isSet(serial)) {
        o.serialPort = p.value(serial);
        // An empty name would make the run a TCP one.
        if (o.serialPort.trimmed().isEmpty()) {
            error = QStringLiteral("--serial needs a port name");
            return std::nullopt;
        }
        if (p.isSet(baud)) {
            const auto b = Int(p.value(baud));
            if (!b || *b <= 0) {
                error = QStringLiteral("--baud needs a positive whole number");
                return std::nullopt;
            }
            // The number is written back from the int, so spellings such as "+9600" and "009600"
            // are both stored as "9600".
            o.baud = QString::number(*b);
        }
        if (p.isSet(parity)) {
            // Lower case is both compared and stored, so "Even" is accepted and kept as "even".
            const QString v = p.value(parity).toLower();
            static const QStringList names{"none", "odd", "even", "mark", "space"};
            if (!names.contains(v)) {
                error = QStringLiteral("--parity is one of none, odd, even, mark, space");
                return std::nullopt;
            }
            o.parity = v;
        }
        if (p.isSet(data)) {
            const auto d = Int(p.value(data));
            if (!d || *d < 5 || *d > 8) {
                error = QStringLiteral("--data is 5, 6, 7 or 8");
                return std::nullopt;
            }
            // Kept as text with a leading underscore, like the stop bits below: 8 becomes "_8".
            o.byteSize = QStringLiteral("_%1").arg(*d);
        }
        if (p.isSet(stop)) {
            // Compared as text, not as a number, so "1.0" and "2.0" are refused.
            const QString s = p.value(stop);
            if (s == QLatin1String("1"))
                o.stopBits = QStringLiteral("_1");
            else if (s == QLatin1String("1.5"))
                o.stopBits = QStringLiteral("_1_5");
            else if (s == QLatin1String("2"))
                o.stopBits = QStringLiteral("_2");
            else {
                error = QStringLiteral("--stop is 1, 1.5 or 2");
                return std::nullopt;
            }
        }
    } else {
        // Reached for a TCP run and for a search alike, so --baud and its companions are refused
        // with both.
        if (p.isSet(baud) || p.isSet(parity) || p.isSet(data) || p.isSet(stop)) {
            error = QStringLiteral("line settings only go with --serial");
            return std::nullopt;
        }
    }
    // With neither a serial line nor a search, the check above has made sure that --tcp is given.
    if (!p.isSet(serial) && !o.targetsFromSearch) {
        const QString t = p.value(tcp);
        const qsizetype colon = t.lastIndexOf(QLatin1Char(':'));
        // The module's address, read as decimal ("010" is 10, not octal 8).
        o.tcpHost = NormalIpv4Text(colon < 0 ? t : t.left(colon));
        if (colon >= 0) {
            const auto port = Int(t.mid(colon + 1));
            if (!port || *port < 1 || *port > 65535) {
                error = QStringLiteral("the TCP port is a number 1..65535");
                return std::nullopt;
            }
            o.tcpPort = quint16(*port);
        }
        // An empty result stands for text that is no IPv4 address. The port has been checked by
        // now, so if both are wrong the message is about the port.
        if (o.tcpHost.isEmpty()) {
            error =
                QStringLiteral("--tcp wants the module's IPv4 address, not \"%1\"").arg(colon < 0 ? t : t.left(colon));
            return std::nullopt;
        }
        // A scan combined with a search cannot get here: --targets-from-search has been refused
        // for every command but config clone.
        if (o.command == TCliOptions::Scan) {
            error = QStringLiteral("scan probes a serial line: give --serial PORT");
            return std::nullopt;
        }
    }

    // Required for every command, scan and config clone included.
    if (!p.isSet(model)) {
        error = QStringLiteral("--model is required");
        return std::nullopt;
    }
    const auto m = ModelCatalog::Parse(p.value(model));
    if (!m) {
        error = QStringLiteral("unknown model '%1'").arg(p.value(model));
        return std::nullopt;
    }
    // From here on the model has to have a catalogue entry, because the result of Find is
    // dereferenced below.
    o.model = *m;

    QList<ModelCatalog::TSensor> choices;
    // Empty parts are dropped, so "current,,voltage" counts as two choices. Their order is kept,
    // and a repeated word counts each time: "current,current" is two.
    if (p.isSet(sensors))
        for (const QString& s : p.value(sensors).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString k = s.trimmed().toLower();
            if (k == QLatin1String("current"))
                choices.append(ModelCatalog::TSensor::Current);
            else if (k == QLatin1String("voltage"))
                choices.append(ModelCatalog::TSensor::Voltage);
            else {
                error = QStringLiteral("--sensors takes current or voltage, comma separated");
                return std::nullopt;
            }
        }
    const int wanted = ModelCatalog::Find(o.model)->sensorChoices;
    // The count has to match exactly. A model with four choices fails without --sensors (0 against
    // 4) as well as with a single word, which is not spread over the channels; a model with none
    // passes when the option is left out.
    if (choices.size() != wanted) {
        error = wanted == 0 ? QStringLiteral("%1 has no analog channels: no --sensors")
                                  .arg(QLatin1String(ModelCatalog::Find(o.model)->name))
                            : QStringLiteral("%1 needs --sensors with %2 choice(s) of current|voltage")
                                  .arg(QLatin1String(ModelCatalog::Find(o.model)->name))
                                  .arg(wanted);
        return std::nullopt;
    }
    // Comes after the count check, so the choices passed on are exactly as many as the model
    // takes.
    ModelCatalog::SensorFlags(o.model, choices, o.flags);

    // As with the numbers below, the field is written only when the option is given; otherwise the
    // default set in TCliOptions stands.
    if (p.isSet(id)) {
        const auto v = Int(p.value(id));
        if (!v || *v < 1 || *v > 253) {
            error = QStringLiteral("--id is a device address 1..253");
            return std::nullopt;
        }
        o.id = *v;
    }
    if (p.isSet(delay)) {
        const auto d = Int(p.value(delay));
        if (!d || *d < 0 || *d > 10000) {
            error = QStringLiteral("--delay is 0..10000 ms");
            return std::nullopt;
        }
        o.delaySend = *d;
    }
    // Checked before the values are read, so "read --interval 5" is told that the option belongs
    // to watch, not that 5 is out of range.
    if ((p.isSet(interval) || p.isSet(count) || p.isSet(csv)) && o.command != TCliOptions::Watch) {
        error = QStringLiteral("--interval, --count and --csv only go with watch");
        return std::nullopt;
    }
    if (p.isSet(interval)) {
        const auto v = Int(p.value(interval));
        // The bounds run from 10 ms to one hour.
        if (!v || *v < 10 || *v > 3600000) {
            error = QStringLiteral("--interval is 10..3600000 ms");
            return std::nullopt;
        }
        o.intervalMs = *v;
    }
    if (p.isSet(count)) {
        const auto v = Int(p.value(count));
        // 0 is refused, not taken as "no limit"; a run without end is asked for by leaving the
        // option out.
        if (!v || *v < 1) {
            error = QStringLiteral("--count is a positive whole number");
            return std::nullopt;
        }
        o.count = *v;
    }
    if (p.isSet(csv)) {
        o.csvPath = p.value(csv);
        // "--csv=" sets the option with empty text, so being set does not prove that there is a
        // name.
        if (o.csvPath.isEmpty()) {
            error = QStringLiteral("--csv needs a file name (or - for standard output)");
            return std::nullopt;
        }
    }
    // These three switches go with any command and cannot fail, so they need no check of their
    // own.
    o.json = p.isSet(json);
    o.verbose = p.isSet(verbose);
    o.stats = p.isSet(statsOpt);
    return o;
}
