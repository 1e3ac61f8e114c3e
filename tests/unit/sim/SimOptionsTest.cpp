/*
 * Parses whole command lines with ParseSimOptions and checks the action, the filled options or the
 * error text. Parse adds the program name and a fixed seed, so results do not depend on chance.
 * Successful lines are checked field by field, defaults included, while wrong ones must end in
 * Error with a message that names the mistake.
 */
#include "sim/SimOptions.h"

#include <gtest/gtest.h>

namespace {
// Splits at single spaces, so an argument in these tests cannot contain one and two spaces in a
// row would produce an empty argument. 4242 is the seed that counts when the line has no --seed.
TSimParseResult Parse(const QString& line)
{
    // An empty line must add nothing: split would return a list with one empty string, and the
    // parser would see that as an argument.
    QStringList args{"vekio-sim"};
    if (!line.isEmpty())
        args += line.split(' ');
    return ParseSimOptions(args, 4242);
}
} // namespace

TEST(SimOptions, TheDoneCommandLine)
{
    const TSimParseResult r =
        Parse("--model LAMDA-NW --sensors voltage --id 1 --id 7 --link /tmp/vekio-tty --tcp 127.0.0.1:28899");
    // Stops the test on failure, because the model pointer is dereferenced below.
    ASSERT_EQ(r.action, TSimParseResult::Run) << qPrintable(r.error);
    const TSimOptions& o = r.options;
    EXPECT_EQ(o.model->number, 13);
    // A single kind fills the two analog channels of this model, and the other two places stay
    // ssNone.
    EXPECT_EQ(o.sensors, (TSimSensors{ssVoltage, ssVoltage, ssNone, ssNone}));
    EXPECT_EQ(o.ids, (QList<quint8>{1, 7}));
    EXPECT_TRUE(o.pty);
    EXPECT_EQ(o.linkPath, "/tmp/vekio-tty");
    EXPECT_TRUE(o.tcp);
    EXPECT_EQ(o.tcpHost, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(o.tcpPort, 28899);
    EXPECT_EQ(o.seed, 4242u);
    EXPECT_FALSE(o.faults.Any());
    EXPECT_FALSE(o.still);
    EXPECT_TRUE(Parse("--still").options.still);
}

TEST(SimOptions, DefaultsModelsSensorsAndEndpoints)
{
    const TSimParseResult d = Parse("");
    ASSERT_EQ(d.action, TSimParseResult::Run);
    EXPECT_EQ(d.options.model->number, 13);
    EXPECT_EQ(d.options.ids, QList<quint8>{1});
    EXPECT_FALSE(d.options.tcp);
    EXPECT_EQ(d.options.sensors[0], ssCurrent);

    struct Case {
        const char* line;
        int model;
        TSimSensors sensors;
    } models[] = {
        {"--model 19 --sensors voltage", 19, {ssVoltage, ssNone, ssNone, ssNone}},
        {"--model omegax", 19, {ssCurrent, ssNone, ssNone, ssNone}},
        {"--model delta-cx --sensors current,voltage", 17, {ssCurrent, ssVoltage, ssVoltage, ssVoltage}},
        {"--model 18 --sensors v,a,v,a", 18, {ssVoltage, ssCurrent, ssVoltage, ssCurrent}},
        {"--model KAPPA-CM", 12, {ssNone, ssNone, ssNone, ssNone}},
    };
    for (const auto& c : models) {
        const TSimParseResult r = Parse(c.line);
        ASSERT_EQ(r.action, TSimParseResult::Run) << c.line << " " << qPrintable(r.error);
        EXPECT_EQ(r.options.model->number, c.model) << c.line;
        EXPECT_EQ(r.options.sensors, c.sensors) << c.line;
    }

    struct Endpoint {
        const char* text;
        const char* host;
        quint16 port;
    } endpoints[] = {
        {"127.0.0.1:5020", "127.0.0.1", 5020}, {":5021", "127.0.0.1", 5021}, {"5022", "127.0.0.1", 5022},
        {"0.0.0.0", "0.0.0.0", 28899},         {"[::1]:5023", "::1", 5023},  {"localhost:0", "127.0.0.1", 0},
    };
    for (const auto& e : endpoints) {
        const TSimParseResult r = Parse(QStringLiteral("--tcp %1").arg(e.text));
        ASSERT_EQ(r.action, TSimParseResult::Run) << e.text << " " << qPrintable(r.error);
        EXPECT_EQ(r.options.tcpHost, QHostAddress(QString::fromLatin1(e.host))) << e.text;
        EXPECT_EQ(r.options.tcpPort, e.port) << e.text;
    }
}

TEST(SimOptions, FaultsTimingAndState)
{
    // The two literals join into one line, and the space at the end of the first keeps "300" and
    // "--seed" apart. --no-pty comes with --tcp because without either there would be nothing to
    // serve.
    const TSimParseResult r = Parse("--baud 9600 --drop 0.5 --corrupt 1 --split 0.25 --garbage 0.1 --delay 300 "
                                    "--seed 7 --state s.json -v --no-pty --tcp :0");
    ASSERT_EQ(r.action, TSimParseResult::Run) << qPrintable(r.error);
    const TSimOptions& o = r.options;
    EXPECT_EQ(o.baud, 9600);
    EXPECT_DOUBLE_EQ(o.faults.drop, 0.5);
    EXPECT_DOUBLE_EQ(o.faults.corrupt, 1.0);
    EXPECT_DOUBLE_EQ(o.faults.split, 0.25);
    EXPECT_DOUBLE_EQ(o.faults.garbage, 0.1);
    EXPECT_EQ(o.faults.delayMs, 300);
    EXPECT_GT(o.faults.splitGapMs, 62); // longer than the tool's 62 ms silence at 9600
    // An explicit --seed wins over the 4242 that Parse hands in.
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.statePath, "s.json");
    EXPECT_TRUE(o.verbose);
    EXPECT_FALSE(o.pty);
    // A given gap replaces the one derived from the baud rate.
    EXPECT_EQ(Parse("--split-gap 400").options.faults.splitGapMs, 400);
}

// The limits are tried just outside: ids 0 and 254 around 1 to 253, and seed 4294967296, one more
// than 32 bits can hold. NaN needs its own rows because comparisons with it are false, so a test
// for "below 0 or above 1" would let it pass.
TEST(SimOptions, MistakesAreExplained)
{
    struct Case {
        const char* line;
        const char* says;
    } cases[] = {
        {"--model ZETA", "unknown model"},
        {"--model 20", "unknown model"},
        {"--sensors amps", "current or voltage"},
        {"--model KAPPA-NW --sensors current", "no analog inputs"},
        {"--model LAMDA-NW --sensors current,voltage", "takes 1 sensor kind"},
        {"--id 0", "from 1 to 253"},
        {"--id 254", "from 1 to 253"},
        {"--id 3 --id 3", "given twice"},
        {"--drop 1.5", "probability"},
        {"--corrupt x", "probability"},
        {"--drop nan", "probability"}, // reads as a number, but is no rate
        {"--split inf", "probability"},
        {"--garbage -nan", "probability"},
        {"--baud 100", "from 300"},
        {"--delay -1", "from 0"},
        {"--seed 4294967296", "whole number"},
        {"--tcp 999.1.1.1:2", "IP address"},
        {"--tcp :70000", "port"},
        {"--no-pty", "nothing to serve"},
        {"--no-pty --link /tmp/x --tcp :0", "needs the pseudo-terminal"},
        {"--frobnicate", "frobnicate"},
        {"extra", "unexpected argument"},
    };
    for (const Case& c : cases) {
        const TSimParseResult r = Parse(c.line);
        EXPECT_EQ(r.action, TSimParseResult::Error) << c.line;
        // Matches a fragment, which leaves the rest of the wording free to change.
        EXPECT_TRUE(r.error.contains(c.says)) << c.line << ": " << qPrintable(r.error);
    }
    EXPECT_EQ(Parse("--help").action, TSimParseResult::Help);
    EXPECT_EQ(Parse("-h").action, TSimParseResult::Help);
    EXPECT_EQ(Parse("--list-models").action, TSimParseResult::ListModels);
    EXPECT_TRUE(SimHelpText().contains("Examples:"));
    // Counts line ends, so a list that gains or loses a line needs a new number here.
    EXPECT_EQ(SimModelListText().count('\n'), 10);
}
