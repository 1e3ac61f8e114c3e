/*
 * Runs the report and logic commands of vekio-cli against a simulated LAMDA-NW and checks them
 * from two sides: what the program prints, and which raw registers the module holds afterwards.
 * The usual path is a set command, a read back as JSON or table, then a stop of the simulator and
 * a look at its settings. Refused commands are followed by a check that the module kept its
 * earlier values. The numbers tie the two sides together: temperatures are held as (t + 100) * 100
 * and voltages in thousandths of a volt. Both simulator and program must be given the same model
 * and sensors, which the local helpers take care of.
 */
#include "CliRunner.h"
#include "SimLauncher.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

namespace {

// Puts the connection, model and sensors in front of the arguments, so a test writes only the
// command. The call needs the leading "::", since a plain Cli inside this namespace would find
// this function and not the runner from CliRunner.h.
CliRun Cli(const TSimLauncher& sim, const QStringList& args, const QStringList& env = {})
{
    return ::Cli(
        QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.Port()), "--model", "13", "--sensors", "voltage"} +
            args,
        60000, env);
}

// A desktop where "." groups thousands and "," separates decimals. Qt takes the
// locale from these names; the system need not have it installed.
QStringList GermanDesktop()
{
    // LC_ALL is set as well as LANG because it takes precedence over the other locale variables;
    // LANG alone could be overruled by one of them.
    return {QStringLiteral("LC_ALL=de_DE.UTF-8"), QStringLiteral("LANG=de_DE.UTF-8")};
}

// Starts the simulator's LAMDA-NW with these setting registers of module 1 (the
// others keep their first values), as a module that was set up before.
bool StartWithSettings(TSimLauncher& sim, const QMap<quint16, quint16>& settings)
{
    // The simulator is started twice with the same arguments: the first start, ended again by
    // Terminate, leaves a state file to edit, and the second one takes up the edited values. A
    // failure at any step gives false, and the caller must not go on with the simulator then.
    const QStringList args{"--model", "13", "--sensors", "voltage"};
    if (!sim.Start(args, TSimLauncher::TTransports::TcpOnly) || sim.Terminate() != 0)
        return false;
    QFile f(sim.StatePath());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    f.close();
    // The state is nested as models, model number, module address, settings. toObject() hands out
    // copies, so after the change each level has to be put back into its parent, from the inside
    // outwards; leaving out one step would lose the edit.
    QJsonObject models = root["models"].toObject();
    QJsonObject model = models["13"].toObject();
    QJsonObject module = model["1"].toObject();
    QJsonObject regs = module["settings"].toObject();
    for (auto it = settings.begin(); it != settings.end(); ++it)
        regs.insert(QString::number(it.key()), it.value());
    module["settings"] = regs;
    model["1"] = module;
    models["13"] = model;
    root["models"] = models;
    // Truncating matters when the new text is shorter than the old one, as leftover bytes at the
    // end would spoil the JSON.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(QJsonDocument(root).toJson()) <= 0)
        return false;
    f.close();
    return sim.Start(args, TSimLauncher::TTransports::TcpOnly);
}

// Reads a run of consecutive registers. One that is missing from the map shows up as 0xDEAD, so it
// cannot be mistaken for a register that holds 0.
QVector<quint16> Regs(const QMap<quint16, quint16>& regs, quint16 start, int count)
{
    QVector<quint16> out;
    for (int i = 0; i < count; ++i)
        out.append(regs.value(quint16(start + i), 0xDEAD));
    return out;
}

// Gives the first object whose key equals the value, in type as well: a row number 1 does not
// match the text "1". Without a match the object is empty, and the comparisons on its fields fail
// instead of the lookup.
QJsonObject Find(const QJsonArray& list, const char* key, const QJsonValue& value)
{
    for (const QJsonValue& v : list)
        if (v.toObject().value(QLatin1String(key)) == value)
            return v.toObject();
    return {};
}

// Writes one report channel and one logic row, keeps both listings as a reference, then sends
// commands that must be refused and compares the listings again. The registers are looked at last.
TEST(CliReportLogic, SetReadBackAndRefusedValuesWriteNothing)
{
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "13", "--sensors", "voltage"}, TSimLauncher::TTransports::TcpOnly))
        << sim.Error().toStdString();

    CliRun r = Cli(sim, {"report", "set", "temp", "--enable", "on", "--type", "range", "--trigger", "out", "--low",
                         "-5", "--high", "30"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("report temp written"));
    r = Cli(sim, {"logic", "set", "1", "--condition", "ge", "--input", "temperature", "--threshold", "25.5", "--output",
                  "DO-2", "--action", "close"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();

    // This output and the logic listing below are kept whole, as the reference for the comparison
    // after the refused commands.
    const CliRun report = Cli(sim, {"--json", "report"});
    ASSERT_EQ(report.status, 0) << report.err.toStdString();
    const QJsonObject temp = Find(QJsonDocument::fromJson(report.out)["channels"].toArray(), "channel", "temp");
    EXPECT_EQ(temp["enable"], true);
    EXPECT_EQ(temp["type"], "range");
    EXPECT_EQ(temp["trigger"], "out");
    // JSON gives the limits as numbers in the channel's unit, not as the register values 9500 and
    // 13000 checked further down.
    EXPECT_EQ(temp["lowest"], -5);
    EXPECT_EQ(temp["highest"], 30);
    EXPECT_EQ(temp["unit"], QStringLiteral("℃"));
    // The unit of an analog channel follows from the sensor named on the command line, here
    // voltage.
    const QJsonObject ai1 = Find(QJsonDocument::fromJson(report.out)["channels"].toArray(), "channel", "ai1");
    EXPECT_EQ(ai1["unit"], "V");

    const CliRun logic = Cli(sim, {"--json", "logic"});
    ASSERT_EQ(logic.status, 0) << logic.err.toStdString();
    const QJsonObject row1 = Find(QJsonDocument::fromJson(logic.out)["rows"].toArray(), "row", 1);
    EXPECT_EQ(row1["enabled"], true);
    EXPECT_EQ(row1["condition"], "ge");
    EXPECT_EQ(row1["input"], "temperature");
    EXPECT_EQ(row1["threshold"], 25.5);
    EXPECT_EQ(row1["output"], "DO-2");
    EXPECT_EQ(row1["action"], "close");

    // Each command breaks one rule: a limit outside the range of its unit, text that is no number,
    // or a button row without an action. Row 2 is used for the logic cases so that the row written
    // above stays as it is.
    const QList<QPair<QStringList, QString>> refused = {
        {{"report", "set", "temp", "--low", "-150"},
         QStringLiteral("Temperature range is -100~200, please enter again [-100~200]")},
        {{"report", "set", "ai1", "--high", "10.5"},
         QStringLiteral("Voltage range is 0~10V, please enter again [0-10]")},
        {{"report", "set", "ai1", "--change", "4,5x"}, QStringLiteral("\"4,5x\" is not a valid number")},
        {{"logic", "set", "2", "--condition", "ge", "--input", "voltage1", "--threshold", "10.5", "--output", "DO-1",
          "--action", "open"},
         QStringLiteral("Voltage range is 0~10V, please enter again")},
        {{"logic", "set", "2", "--condition", "button", "--input", "Button1", "--output", "DO-1"},
         QStringLiteral("Please choose the output action first")},
    };
    for (const auto& c : refused) {
        const CliRun bad = Cli(sim, c.first);
        EXPECT_EQ(bad.status, 2) << c.first.join(' ').toStdString();
        // The whole of stderr is compared, so exactly one reason may be printed.
        EXPECT_EQ(bad.err, QStringLiteral("vekio-cli: %1\n").arg(c.second)) << bad.err.toStdString();
    }
    // Compares the complete output with the reference, which also notices a change in a channel or
    // row the refused command did not name.
    EXPECT_EQ(Cli(sim, {"--json", "report"}).out, report.out);
    EXPECT_EQ(Cli(sim, {"--json", "logic"}).out, logic.out);

    sim.Stop();
    const QMap<quint16, quint16> regs = sim.Settings(13, 1);
    // Registers 237 and 248 hold the enable and the type of the temp channel; a type of "range" is
    // stored as 2.
    EXPECT_EQ(regs.value(237), 0xFFFF);
    EXPECT_EQ(regs.value(248), 2);
    // The trigger "out" is 2, then come the limits: (-5 + 100) * 100 = 9500 and (30 + 100) * 100 =
    // 13000. The offset keeps negative temperatures positive in an unsigned register.
    EXPECT_EQ((QList<quint16>{regs.value(239), regs.value(240), regs.value(241)}), (QList<quint16>{2, 9500, 13000}));
    // A logic row takes four registers, row 1 from 142 on. The third is the threshold, (25.5 +
    // 100) * 100 = 12550, and the fourth the reserved word.
    EXPECT_EQ((QList<quint16>{regs.value(142), regs.value(143), regs.value(144), regs.value(145)}),
              (QList<quint16>{0x5001, 0x0203, 12550, 0}));
}

// The CLI reads and prints numbers with "." whatever the desktop's locale: under
// de_DE "0.005" once wrote 5000 (5 V) and a threshold printed as JSON null.
TEST(CliReportLogic, NumbersUseThePointUnderAGermanLocale)
{
    // Sends values with a point, then the same kind of value with a comma, and checks both the
    // printed numbers and the registers, so a mistake in reading cannot be hidden by the same
    // mistake in printing.
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "13", "--sensors", "voltage"}, TSimLauncher::TTransports::TcpOnly))
        << sim.Error().toStdString();
    const QStringList de = GermanDesktop();
    CliRun r = Cli(sim, {"report", "set", "ai1", "--change", "0.005"}, de);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    r = Cli(sim, {"report", "set", "temp", "--low", "-12.5", "--high", "21.5"}, de);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    r = Cli(sim,
            {"logic", "set", "1", "--condition", "ge", "--input", "voltage1", "--threshold", "0.005", "--output",
             "DO-1", "--action", "open"},
            de);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // "," is no decimal separator here, and never a group separator.
    for (const QStringList& args : {QStringList{"report", "set", "ai1", "--change", "0,005"},
                                    QStringList{"logic", "set", "1", "--condition", "ge", "--input", "voltage1",
                                                "--threshold", "2,5", "--output", "DO-1", "--action", "open"}}) {
        // The comma forms go to settings that were just written with 0.005. If one were accepted,
        // the reads below would show another number.
        r = Cli(sim, args, de);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("is not a valid number"))) << r.err.toStdString();
    }

    const CliRun report = Cli(sim, {"--json", "report"}, de);
    ASSERT_EQ(report.status, 0) << report.err.toStdString();
    const QJsonArray channels = QJsonDocument::fromJson(report.out)["channels"].toArray();
    EXPECT_EQ(Find(channels, "channel", "ai1")["change"], 0.005);
    EXPECT_EQ(Find(channels, "channel", "temp")["lowest"], -12.5);
    EXPECT_EQ(Find(channels, "channel", "temp")["highest"], 21.5);
    const CliRun logic = Cli(sim, {"--json", "logic"}, de);
    ASSERT_EQ(logic.status, 0) << logic.err.toStdString();
    EXPECT_EQ(Find(QJsonDocument::fromJson(logic.out)["rows"].toArray(), "row", 1)["threshold"], 0.005);
    const CliRun table = Cli(sim, {"logic"}, de);
    // The blanks on both sides make sure the cell is exactly 0.005 and not a part of a longer
    // number.
    EXPECT_TRUE(table.out.contains(" 0.005 ")) << table.out.toStdString();

    sim.Stop();
    const QMap<quint16, quint16> regs = sim.Settings(13, 1);
    // 0.005 V is 5 thousandths, for the change of ai1 here and for the threshold of logic row 1 in
    // register 144 below.
    EXPECT_EQ(regs.value(252), 5);
    // (-12.5 + 100) * 100 = 8750 and (21.5 + 100) * 100 = 12150.
    EXPECT_EQ(Regs(regs, 240, 2), QVector<quint16>({8750, 12150}));
    EXPECT_EQ(regs.value(144), 5);
}

// report set writes what it is given and keeps the rest as the module has it: a
// trigger left out stays timed or none (it once became "out"); everything the
// command writes is checked before the first write, the module's own other limit
// included (once the enable, type and change went out before the refusal); an empty
// value is refused before anything is sent (once "written" with nothing sent).
TEST(CliReportLogic, ReportSetKeepsTheModulesValuesAndChecksBeforeWriting)
{
    // The start values read as follows: temp has trigger 0 (none) and limits -10 and 30; ai1 has
    // trigger 3 (timed) and limits 0.5 V and 9 V; ai2 has limits 0.1 V and 20 V and a change of
    // 0.7 V. Register 238, the enable of both analog channels, is off.
    TSimLauncher sim;
    // Channel 1 timed, temperature none; channel 2's highest beyond 10 V, as a module
    // set up for current sensors may hold it.
    ASSERT_TRUE(StartWithSettings(sim, {{239, 0},
                                        {240, 9000},
                                        {241, 13000},
                                        {242, 3},
                                        {243, 500},
                                        {244, 9000},
                                        {245, 1},
                                        {246, 100},
                                        {247, 20000},
                                        {238, 0},
                                        {250, 1},
                                        {253, 700}}))
        << sim.Error().toStdString();
    // Gives one limit and nothing else, so trigger and upper limit have to come from the module.
    // The temp command below does the same with the upper limit.
    CliRun r = Cli(sim, {"report", "set", "ai1", "--low", "1"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    r = Cli(sim, {"report", "set", "temp", "--high", "40"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The timed trigger, which the report pane has no button for, is named in either
    // language; a trigger of none is left blank.
    for (const auto& [lang, timed] : {std::pair{"en", "timed"}, std::pair{"zh", "定时上报"}}) {
        r = Cli(sim, {"--lang", lang, "report"});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        QStringList ai1, temp;
        for (const QString& line : QString::fromUtf8(r.out).split(QLatin1Char('\n'))) {
            // Empty parts are skipped, so an empty cell shifts the ones behind it to the left. A
            // blank line gives an empty list, for which value(0) is an empty string and matches no
            // channel.
            const QStringList cells = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (cells.value(0) == QLatin1String("ai1"))
                ai1 = cells;
            if (cells.value(0) == QLatin1String("temp"))
                temp = cells;
        }
        // Cell 3 is the trigger, after channel, enable and type.
        EXPECT_EQ(ai1.value(3), QString::fromUtf8(timed)) << r.out.toStdString();
        // With the trigger left blank, cells 3 and 4 are the two limits. If a word were printed
        // for "none", it would take place 3 and this comparison would fail.
        EXPECT_EQ(temp.mid(3, 2), (QStringList{"-10", "40"})) << r.out.toStdString();
    }

    struct Refused {
        QStringList args;
        QString reason;
    };
    // In the first command the given values are all within range; it is refused because the
    // module's own upper limit for ai2, 20000 or 20 V, would stay beside them. The others fail on
    // a value of their own, together with options that are fine, so a write made too early would
    // show in the registers below.
    const Refused refused[] = {
        {{"report", "set", "ai2", "--enable", "on", "--type", "range", "--change", "1", "--low", "2"},
         QStringLiteral("Voltage range is 0~10V, please enter again [0-10]")},
        {{"report", "set", "ai2", "--type", "change", "--change", "12"},
         QStringLiteral("Voltage range is 0~10V, please enter again [0-10]")},
        {{"report", "set", "ai1", "--enable", "on", "--change", ""},
         QStringLiteral("--change: empty value, nothing written")},
        {{"report", "set", "temp", "--enable", "on", "--low", " "},
         QStringLiteral("--low: empty value, nothing written")},
        {{"report", "set", "ai1", "--type", "range", "--high", "4,5"}, QStringLiteral("\"4,5\" is not a valid number")},
    };
    for (const Refused& k : refused) {
        const CliRun bad = Cli(sim, k.args);
        EXPECT_EQ(bad.status, 2) << k.args.join(' ').toStdString();
        EXPECT_EQ(bad.err, QStringLiteral("vekio-cli: %1\n").arg(k.reason)) << bad.err.toStdString();
    }

    sim.Stop();
    const QMap<quint16, quint16> regs = sim.Settings(13, 1);
    // Trigger 3 is kept, the lower limit went from 500 to 1000 (1 V) and the upper limit is still
    // 9000.
    EXPECT_EQ(Regs(regs, 242, 3), QVector<quint16>({3, 1000, 9000}));
    // Trigger 0 and the lower limit 9000 are kept; 40 degrees became (40 + 100) * 100 = 14000.
    EXPECT_EQ(Regs(regs, 239, 3), QVector<quint16>({0, 9000, 14000}));
    // Nothing of the refused commands reached the module.
    EXPECT_EQ(regs.value(238), 0);
    EXPECT_EQ(Regs(regs, 249, 2), QVector<quint16>({1, 1}));
    // The refused commands carried a change of 1 and of 12 for ai2, so 700 shows that neither was
    // written.
    EXPECT_EQ(regs.value(253), 700);
    EXPECT_EQ(Regs(regs, 245, 3), QVector<quint16>({1, 100, 20000}));
}

// logic set changes what it is given: the reserved word, the action, the threshold
// and the input of an unchanged condition stay as the module has them (the reserved
// word was once written as 0). report shows channel 2 enabled with channel 1, as
// register 238 enables both.
TEST(CliReportLogic, LogicSetKeepsTheRowsOtherFieldsAndBothChannelsShowTheSharedEnable)
{
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "13", "--sensors", "voltage"}, TSimLauncher::TTransports::TcpOnly))
        << sim.Error().toStdString();
    // Fills the row completely, with an uncommon reserved word, so that each field lost by the
    // next commands would be noticed.
    CliRun r = Cli(sim, {"logic", "set", "3", "--condition", "le", "--input", "voltage2", "--threshold", "7.25",
                         "--output", "DO-4", "--action", "toggle", "--reserved", "513"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The condition is the same as before and only the output is new; input, action, threshold and
    // reserved word are left out and must come from the module.
    r = Cli(sim, {"logic", "set", "3", "--condition", "le", "--output", "DO-2"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject row3 =
        Find(QJsonDocument::fromJson(Cli(sim, {"--json", "logic"}).out)["rows"].toArray(), "row", 3);
    EXPECT_EQ(row3["input"], "voltage2");
    EXPECT_EQ(row3["output"], "DO-2");
    EXPECT_EQ(row3["action"], "toggle");
    EXPECT_EQ(row3["threshold"], 7.25);
    EXPECT_EQ(row3["reserved"], 513);
    // Another condition takes its input from the command line.
    r = Cli(sim, {"logic", "set", "3", "--condition", "ge", "--input", "voltage1", "--output", "DO-2"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();

    // Only ai2 is named, yet the listing below must show ai1 as enabled too.
    r = Cli(sim, {"report", "set", "ai2", "--enable", "on"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonArray channels = QJsonDocument::fromJson(Cli(sim, {"--json", "report"}).out)["channels"].toArray();
    EXPECT_EQ(Find(channels, "channel", "ai1")["enable"], true);
    EXPECT_EQ(Find(channels, "channel", "ai2")["enable"], true);

    sim.Stop();
    const QMap<quint16, quint16> regs = sim.Settings(13, 1);
    // Row 3 starts at 142 + 2 * 4 = 150. The last two registers are the threshold 7250 (7.25 V)
    // and the reserved word 513 from the first command; they outlast even the change of condition
    // from "le" to "ge".
    EXPECT_EQ(Regs(regs, 150, 4), QVector<quint16>({0x5801, 0x0303, 7250, 513}));
    EXPECT_EQ(regs.value(238), 0xFF00);
}

} // namespace
