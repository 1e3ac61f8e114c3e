// The JSON of read, io and watch names what a module shows by what it is, with the
// keys of each model's own channels, never a control of the window, and says what the
// tables print. The simulator's values hold still (--still), so that the runs compared
// read the same.
#include "CliRunner.h"
#include "SimLauncher.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// One case of the big test. The model and sensors become arguments for both the simulator and the
// client through ModelArgs, and the remaining fields are what the client's JSON must then hold.
// The key lists are compared with QJsonObject::keys(), which returns keys in sorted order, so a
// new row must list its keys sorted too or the test fails on a correct reply.
struct TModelKeys {
    const char* model;
    const char* sensors; // empty: the model has no choice
    QStringList module;  // keys of "module"
    // Expected lengths of the "di" and "do" arrays. With 0 the key must still be present, because
    // the test also compares the full key list of "io".
    int di, dout;
    QStringList analog; // keys of "analog"
};

// The weekday is a key of its own here, but the read table prints it on the clock's line, which
// ExpectModuleTable allows for.
const QStringList kWithClock{"clock", "firmware", "hardware", "name", "weekday"};
const QStringList kWithMac{"firmware", "hardware", "mac", "name"};

// The digit in an analog key is the channel's position, not a count per kind:
// "voltage,current,voltage,current" gives voltage1, current2, voltage3 and current4, listed here
// in sorted order. Model 19 has a row for each of two sensor choices, since the choice changes its
// analog keys.
const TModelKeys kModels[] = {
    {"11", "", kWithClock, 8, 8, {}},
    {"12", "", kWithClock, 8, 8, {}},
    {"13", "voltage", kWithClock, 4, 4, {"temperature", "voltage1", "voltage2"}},
    {"14", "current", kWithClock, 4, 4, {"current1", "current2", "temperature"}},
    {"15", "", kWithClock, 0, 16, {}},
    {"16", "", kWithClock, 0, 16, {}},
    {"17", "voltage,current,voltage,current", kWithClock, 4, 4, {"current2", "current4", "voltage1", "voltage3"}},
    {"18", "current,voltage,voltage,current", kWithClock, 4, 4, {"current1", "current4", "voltage2", "voltage3"}},
    {"19", "current", kWithMac, 8, 8, {"current1", "temperature"}},
    {"19", "voltage", kWithMac, 8, 8, {"temperature", "voltage1"}},
};

QStringList ModelArgs(const TModelKeys& m)
{
    QStringList args{"--model", m.model};
    // An empty text means that no --sensors option is passed at all, rather than one with an empty
    // value.
    if (*m.sensors)
        args << "--sensors" << m.sensors;
    return args;
}

// Parses the output of a run as one JSON document. It returns a value, so it can only use EXPECT:
// after a parse error the caller goes on with an empty object, and its key checks fail as well.
QJsonObject Json(const CliRun& r)
{
    QJsonParseError error{};
    const QJsonDocument d = QJsonDocument::fromJson(r.out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
    return d.object();
}

// Every key of `v` and below, with its path.
void Keys(const QJsonValue& v, const QString& path, QStringList& out)
{
    if (v.isArray()) {
        const QJsonArray a = v.toArray();
        // An array element has no key of its own, so it only adds its index to the path of the
        // keys below it. Starting from an empty path, {"rows":[{"row":1}]} gives ".rows" and
        // ".rows[0].row".
        for (int i = 0; i < a.size(); ++i)
            Keys(a[i], QStringLiteral("%1[%2]").arg(path).arg(i), out);
    } else if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            out << path + QLatin1Char('.') + it.key();
            Keys(it.value(), path + QLatin1Char('.') + it.key(), out);
        }
    }
}

// Every string value of `v` and below.
void Strings(const QJsonValue& v, QStringList& out)
{
    if (v.isString())
        out << v.toString();
    // toArray() and toObject() give empty containers for a value of another type, so both loops
    // simply do nothing on a number, a bool, null or a missing value.
    for (const QJsonValue& x : v.isArray() ? v.toArray() : QJsonArray())
        Strings(x, out);
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
        Strings(it.value(), out);
}

// Tests the prefix only, and is case-sensitive. A new JSON key or module text that happens to
// start with one of these prefixes would be reported as a control's name.
bool WidgetName(const QString& text)
{
    return text.startsWith(QLatin1String("cx")) || text.startsWith(QLatin1String("Ab")) ||
           text.startsWith(QLatin1String("dx"));
}

void ExpectNoWidgetNames(const QJsonObject& o, const std::string& what)
{
    // Keys are checked over the whole document. Each path is cut to its last part, as in
    // ".io.analog.voltage1" to "voltage1", because the parents are entries of their own.
    QStringList keys;
    Keys(o, QString(), keys);
    for (const QString& k : keys)
        EXPECT_FALSE(WidgetName(k.section(QLatin1Char('.'), -1))) << what << ": " << k.toStdString();
    // What the module shows carries none as a value either (grid rows are named by theirs).
    QStringList values;
    Strings(o.value("module"), values);
    // The read and watch documents nest their channels under "io", so only that part is searched
    // and the values of the grid rows stay out. The io command has its channels at the top level,
    // so there the whole document is taken.
    Strings(o.contains("io") ? o.value("io") : QJsonValue(o), values);
    for (const QString& v : values)
        EXPECT_FALSE(WidgetName(v)) << what << ": " << v.toStdString();
}

// The English name the tables give a channel: "voltage 1", "temperature 1".
QString TableName(const QString& key)
{
    // The JSON key of the temperature carries no number, while the tables print one. Other keys
    // are split before their digit: "current2" becomes "current 2". An unknown key gives an empty
    // name, which matches no line in ExpectIoTable, so the key is missing from its final
    // comparison and fails there.
    if (key == QLatin1String("temperature"))
        return QStringLiteral("temperature 1");
    static const QRegularExpression numbered(QStringLiteral("^(voltage|current|temperature)(\\d)$"));
    const auto m = numbered.match(key);
    return m.hasMatch() ? m.captured(1) + QLatin1Char(' ') + m.captured(2) : QString();
}

// "on", "off", "?" and "1", "0", "?" of the tables.
QJsonValue StateOf(const QString& text)
{
    if (text == QLatin1String("on") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("off") || text == QLatin1String("0"))
        return false;
    // A text outside the known ones fails here and is then treated like "?", as null.
    EXPECT_EQ(text, QStringLiteral("?"));
    return QJsonValue();
}

// An analog value as the tables print it ("4.160 V", "? mA", "10.500 V (over range)")
// against its JSON object.
void ExpectChannel(const QString& printed, const QJsonObject& json, const std::string& what)
{
    // The three groups are the number or "?", the unit, and the optional over range mark. "10.500
    // V (over range)" gives "10.500", "V" and a third group that is not empty, which must go with
    // an overflow of true.
    static const QRegularExpression value(QStringLiteral("^(\\S+) (\\S+)( \\(over range\\))?$"));
    const auto m = value.match(printed);
    ASSERT_TRUE(m.hasMatch()) << what << ": " << printed.toStdString();
    EXPECT_EQ(json.value("unit").toString(), m.captured(2)) << what;
    // The unit is known even when the value was not read, so it is compared before this early
    // return. A "?" cannot be parsed as a number below.
    if (m.captured(1) == QLatin1String("?")) {
        EXPECT_TRUE(json.value("value").isNull()) << what;
        EXPECT_TRUE(json.value("raw").isNull()) << what;
        return;
    }
    bool ok = false;
    const double shown = m.captured(1).toDouble(&ok);
    ASSERT_TRUE(ok) << what << ": " << printed.toStdString();
    ASSERT_TRUE(json.value("value").isDouble()) << what; // a JSON number, not a text
    // The comparison is exact, so the JSON must carry the rounded number the table shows: for
    // "4.160 V" a value of 4.16 passes and 4.1604 does not.
    EXPECT_EQ(json.value("value").toDouble(), shown) << what;
    EXPECT_TRUE(json.value("raw").isDouble()) << what;
    EXPECT_EQ(json.value("overflow").toBool(), m.capturedLength(3) > 0) << what;
}

// The IO lines of the read and io tables ("  DI 1:on 2:off", "  voltage 1  4.160 V").
void ExpectIoTable(const QStringList& lines, const QJsonObject& io, const std::string& what)
{
    // Collects the analog keys found in the lines. Lines that are neither states nor a known
    // channel are passed over, so the comparison at the end is what notices a channel that is
    // absent or printed twice.
    QStringList channels;
    for (const QString& line : lines) {
        const QString text = line.trimmed();
        const QString kind = text.left(3);
        if (kind == QLatin1String("DI ") || kind == QLatin1String("DO ")) {
            const QJsonArray states = io.value(kind.trimmed().toLower()).toArray();
            const QStringList cells = text.mid(3).split(QLatin1Char(' '));
            // The sizes must agree before the loop, which indexes the JSON array by the cell's
            // position. In "DI 1:on 2:off" cell 0 must be numbered 1 and match a true, cell 1 must
            // be numbered 2 and match a false.
            ASSERT_EQ(cells.size(), states.size()) << what << ": " << text.toStdString();
            for (int i = 0; i < cells.size(); ++i) {
                EXPECT_EQ(cells[i].section(QLatin1Char(':'), 0, 0), QString::number(i + 1)) << what;
                EXPECT_EQ(StateOf(cells[i].section(QLatin1Char(':'), 1)), states[i])
                    << what << ": " << kind.toStdString() << i + 1;
            }
            continue;
        }
        const QJsonObject analog = io.value("analog").toObject();
        for (const QString& key : analog.keys()) {
            const QString name = TableName(key);
            // Two spaces must follow the name, which is the column gap of the tables. Callers with
            // another layout have to bring their lines into this form first, as the test does for
            // watch.
            if (!text.startsWith(name + QStringLiteral("  ")))
                continue;
            channels << key;
            ExpectChannel(text.mid(name.size()).trimmed(), analog.value(key).toObject(),
                          what + ", " + key.toStdString());
        }
    }
    // The table may list channels in any order, while keys() is sorted.
    channels.sort();
    EXPECT_EQ(channels, io.value("analog").toObject().keys()) << what;
}

// The lines of one section of the read table: after its heading, up to the empty line.
QStringList Section(const QByteArray& out, const QString& heading)
{
    const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'));
    // The heading must be the whole line. Without it the result is an empty list, the same as for
    // a section with no lines.
    const qsizetype first = lines.indexOf(heading);
    if (first < 0)
        return {};
    QStringList section;
    for (qsizetype i = first + 1; i < lines.size() && !lines[i].isEmpty(); ++i)
        section << lines[i];
    return section;
}

// The module lines of the read table: the key of each JSON value, the window's
// caption and the value.
void ExpectModuleTable(const QStringList& lines, const QJsonObject& module, const std::string& what)
{
    const struct {
        const char* key;
        const char* caption;
    } captions[] = {{"name", "Dev Name:"},
                    {"firmware", "MCU Software Version:"},
                    {"hardware", "MCU Hardware Version:"},
                    {"mac", "MAC:"},
                    {"clock", ""}};
    QStringList shown;
    for (const QString& line : lines) {
        // A line is the JSON key, spaces, then the caption with the value directly behind it:
        // after the key "name" the rest must read "Dev Name:" plus the name. The clock has no
        // caption.
        const QString key = line.trimmed().section(QLatin1Char(' '), 0, 0);
        const QString text = line.trimmed().mid(key.size()).trimmed();
        shown << key;
        for (const auto& c : captions) {
            if (key != QLatin1String(c.key))
                continue;
            QString value = module.value(key).toString();
            if (key == QLatin1String("clock")) // "2026-12-15T03:24:56" and 2: "2026-12-15 03:24:56 2"
                value = value.replace(QLatin1Char('T'), QLatin1Char(' ')) + QLatin1Char(' ') +
                        QString::number(module.value("weekday").toInt());
            // An empty value would match a table line that shows only the caption, so it is
            // refused separately.
            EXPECT_FALSE(module.value(key).toString().isEmpty()) << what << ", " << key.toStdString();
            EXPECT_EQ(text, QString::fromUtf8(c.caption) + value) << what << ", " << key.toStdString();
        }
    }
    QStringList want = module.keys();
    // Any key printed goes into the list, even one without a caption above, so a line the JSON
    // does not have fails as well as a JSON key without a line.
    want.removeAll(QStringLiteral("weekday")); // on the line of the clock
    shown.sort();
    EXPECT_EQ(shown, want) << what;
}

TEST(CliJsonKeys, EveryModelsJsonHasItsChannelsKeysAndSaysWhatTheTablesPrint)
{
    for (const TModelKeys& m : kModels) {
        const std::string what = ModelArgs(m).join(' ').toStdString();
        TSimLauncher sim;
        // The simulator and the client get the same model arguments, and each case has its own
        // simulator, which lasts until the end of the loop pass. A failed start ends the whole
        // test, not just this case.
        ASSERT_TRUE(sim.Start(ModelArgs(m) + QStringList{"--still"}, TSimLauncher::TTransports::TcpOnly))
            << sim.Error().toStdString();
        // English is fixed because the captions and channel names compared below are the English
        // ones.
        const QStringList args =
            QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.Port()), "--lang", "en"} + ModelArgs(m);
        auto run = [&args, &what](const QStringList& more) {
            const CliRun r = Cli(args + more);
            EXPECT_EQ(r.status, 0) << what << " " << more.join(' ').toStdString() << ": " << r.err.toStdString();
            return r;
        };
        const CliRun readJson = run({"--json", "read"}), readTable = run({"read"});
        const CliRun ioJson = run({"--json", "io"}), ioTable = run({"io"});
        // A count of 1 makes watch end after a single sample, on which the checks for exactly one
        // line rely.
        const CliRun watchJson = run({"--json", "watch", "--count", "1"}), watchLine = run({"watch", "--count", "1"});
        const CliRun chinese = run({"--json", "--lang", "zh", "read"});

        // The keys the vocabulary has for this model, and nothing else.
        const QJsonObject read = Json(readJson);
        const QJsonObject module = read.value("module").toObject();
        EXPECT_EQ(module.keys(), m.module) << what;
        EXPECT_FALSE(read.contains("labels")) << what;
        const QJsonObject io = read.value("io").toObject();
        EXPECT_EQ(io.keys(), (QStringList{"analog", "di", "do"})) << what;
        EXPECT_EQ(io.value("di").toArray().size(), m.di) << what;
        EXPECT_EQ(io.value("do").toArray().size(), m.dout) << what;
        const QJsonObject analog = io.value("analog").toObject();
        EXPECT_EQ(analog.keys(), m.analog) << what;
        for (const QString& key : analog.keys())
            EXPECT_EQ(analog.value(key).toObject().keys(), (QStringList{"overflow", "raw", "unit", "value"}))
                << what << ", " << key.toStdString();

        const QJsonObject ioOnly = Json(ioJson);
        // The io command puts its channels at the top level beside "timeouts", so that key is
        // taken out further down before the object is compared with the "io" of read.
        EXPECT_EQ(ioOnly.keys(), (QStringList{"analog", "di", "do", "timeouts"})) << what;
        QStringList lines = QString::fromUtf8(watchJson.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << what << ": " << watchJson.out.toStdString();
        const QJsonObject watch = QJsonDocument::fromJson(lines[0].toUtf8()).object();
        EXPECT_EQ(watch.keys(), (QStringList{"io", "time"})) << what;
        const std::pair<const char*, QJsonObject> documents[] = {{"read", read}, {"io", ioOnly}, {"watch", watch}};
        for (const auto& [name, json] : documents)
            ExpectNoWidgetNames(json, what + ", " + name);

        // Still values: the three commands and both languages say the same.
        QJsonObject sameIo = ioOnly;
        sameIo.remove("timeouts");
        EXPECT_EQ(sameIo, io) << what;
        EXPECT_EQ(watch.value("io").toObject(), io) << what;
        const QJsonObject zh = Json(chinese);
        // Only the module and the channels must be independent of the language; the rest of the
        // read document is not compared.
        EXPECT_EQ(zh.value("module"), read.value("module")) << what;
        EXPECT_EQ(zh.value("io"), read.value("io")) << what;

        // What the tables print.
        ExpectModuleTable(Section(readTable.out, QStringLiteral("Module")), module, what + ", read");
        ExpectIoTable(Section(readTable.out, QStringLiteral("IO")), io, what + ", read");
        ExpectIoTable(QString::fromUtf8(ioTable.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts), io, what + ", io");
        lines = QString::fromUtf8(watchLine.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << what << ": " << watchLine.out.toStdString();
        // "TIME  DI 1010  DO 0000  voltage 1 4.160 V  temperature 1 25.39 ℃"
        QStringList ioLines;
        // A watch line separates its parts with two spaces, and mid(1) drops the time. The parts
        // are rewritten in the form of the io table so that ExpectIoTable can check them too.
        for (const QString& part : lines[0].split(QStringLiteral("  ")).mid(1)) {
            static const QRegularExpression channel(QStringLiteral("^(\\D+ \\d) (.+)$"));
            const auto c = channel.match(part);
            if (part.startsWith(QLatin1String("DI ")) || part.startsWith(QLatin1String("DO "))) {
                QStringList cells;
                // The states start at index 3, after "DI " or "DO ", so i - 2 numbers them from 1:
                // "DI 1010" becomes "DI 1:1 2:0 3:1 4:0".
                for (int i = 3; i < part.size(); ++i)
                    cells << QStringLiteral("%1:%2").arg(i - 2).arg(part[i]);
                ioLines << part.left(3) + cells.join(QLatin1Char(' '));
            } else if (c.hasMatch()) {
                // Widens the single space between name and value to the two that ExpectIoTable
                // looks for: "voltage 1 4.160 V" becomes "voltage 1  4.160 V".
                ioLines << c.captured(1) + QStringLiteral("  ") + c.captured(2);
            } else {
                // ExpectIoTable would pass over an unknown part without a word, so it is reported
                // here.
                ADD_FAILURE() << what << ": watch line part \"" << part.toStdString() << "\"";
            }
        }
        ExpectIoTable(ioLines, watch.value("io").toObject(), what + ", watch");
    }
}

// What the module did not tell is null under the same keys (a model of another kind
// refuses the reads), and "?" in the tables.
TEST(CliJsonKeys, WhatWasNotReadIsNullUnderTheModelsKeys)
{
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "KAPPA-NW", "--still"}, TSimLauncher::TTransports::TcpOnly))
        << sim.Error().toStdString();
    // The client is told a model other than the simulated one. The keys, units and array lengths
    // expected below must therefore come from the model and sensors given on the command line, not
    // from the replies.
    const QStringList omegax{"--tcp",  QStringLiteral("127.0.0.1:%1").arg(sim.Port()), "--model", "OMEGAX", "--sensors",
                             "current"};
    const CliRun json = Cli(omegax + QStringList{"--json", "io"});
    EXPECT_EQ(json.status, 4) << json.err.toStdString();
    const QJsonObject io = Json(json);
    const QJsonObject analog = io.value("analog").toObject();
    EXPECT_EQ(analog.keys(), (QStringList{"current1", "temperature"}));
    for (const QString& key : analog.keys()) {
        const QJsonObject channel = analog.value(key).toObject();
        EXPECT_TRUE(channel.value("value").isNull()) << key.toStdString();
        EXPECT_TRUE(channel.value("raw").isNull()) << key.toStdString();
        // Checked here because ExpectChannel returns at a "?" without looking at the overflow,
        // which must be null and not false when nothing was read.
        EXPECT_TRUE(channel.value("overflow").isNull()) << key.toStdString();
        EXPECT_FALSE(channel.value("unit").toString().isEmpty()) << key.toStdString();
    }
    for (const char* states : {"di", "do"}) {
        const QJsonArray a = io.value(states).toArray();
        EXPECT_EQ(a.size(), 8) << states;
        for (const QJsonValue& v : a)
            EXPECT_TRUE(v.isNull()) << states;
    }

    const CliRun table = Cli(omegax + QStringList{"io"});
    EXPECT_EQ(table.status, 4);
    const QStringList lines = QString::fromUtf8(table.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The spaces count: names are padded to the longest one, "temperature 1" with 13 characters,
    // plus a gap of two, so the 9 of "current 1" are followed by 6 spaces.
    EXPECT_TRUE(lines.contains(QStringLiteral("  current 1      ? mA"))) << table.out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("  temperature 1  ? ℃"))) << table.out.toStdString();
    // Each "?" state is turned into null by StateOf and so has to meet the nulls of the JSON run.
    ExpectIoTable(lines, io, "io of OMEGAX against KAPPA-NW");
}

} // namespace
