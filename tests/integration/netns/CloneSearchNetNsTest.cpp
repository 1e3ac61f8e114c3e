// vekio-cli config clone --targets-from-search between a tool namespace and simulated
// modules in a module namespace: the search finds them, modules of another model are
// left alone, the others get the file.
#include "../device/CliRunner.h"
#include "NetNs.h"
#include "SimLauncher.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Both lists serve twice: they start a simulator and they tell the CLI which model it talks to, so
// the two ends agree on the register layout by construction.
const QStringList kLamda{"--model", "LAMDA-NW", "--sensors", "voltage"};
const QStringList kKappa{"--model", "KAPPA-NW"};

// A module on `ip` of the module namespace: the search on UDP, Modbus on TCP port
// 28899 as a real module has it.
bool StartModule(TSimLauncher& sim, const TNetNs& ns, const QString& ip, const QStringList& model, int id,
                 const QStringList& extra = {})
{
    // The namespace and address are set before Start, which launches the simulator with them.
    // `extra` goes last, after the transports every module here shares.
    sim.SetNetNs(ns.ModuleNs(), ip);
    return sim.Start(model + QStringList{"--id", QString::number(id), "--udp", ip, "--no-pty", "--tcp", ip + ":28899"} +
                         extra,
                     TSimLauncher::TTransports::AsGiven);
}

// Gives no TCP port, so the CLI has to reach port 28899, where StartModule puts Modbus, by its own
// default.
QStringList At(const QString& ip, int id, const QStringList& model)
{
    return QStringList{"--tcp", ip, "--id", QString::number(id)} + model;
}

// Saves module `id` at `ip` into `path`, with `settings` changed in the file.
void SaveEdited(const QString& ip, int id, const QString& path, const QJsonObject& settings)
{
    const CliRun saved = Cli(At(ip, id, kLamda) + QStringList{"config", "save", path});
    // A failed ASSERT leaves only this helper, not the test. Callers therefore wrap the call in
    // ASSERT_NO_FATAL_FAILURE, or they would go on with a file that is missing or unedited.
    ASSERT_EQ(saved.status, 0) << saved.err.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    f.close();
    QJsonObject rows = o["settings"].toObject();
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        // Assigning to an unknown key would quietly add a new row to the object, so a mistyped row
        // name is caught here first.
        ASSERT_TRUE(rows.contains(it.key())) << it.key().toStdString();
        rows[it.key()] = it.value();
    }
    // `rows` is a copy of the nested object; without this assignment the edits would never reach
    // the document. The file is then reopened with Truncate so that no tail of the old text stays
    // behind.
    o["settings"] = rows;
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(o).toJson());
}

// The rows `config diff` lists for module `id` at `ip` against `path`.
QJsonArray Diff(const QString& ip, int id, const QStringList& model, const QString& path)
{
    const CliRun diff = Cli(At(ip, id, model) + QStringList{"--json", "config", "diff", path});
    // Status 0 is expected even when rows differ, as they do for the second module below. If the
    // CLI fails, the array comes back empty and would read as "no difference", but this line has
    // already failed the test.
    EXPECT_EQ(diff.status, 0) << diff.err.toStdString();
    return QJsonDocument::fromJson(diff.out).object()["changes"].toArray();
}

// An address that was not found gives an empty object, whose fields read as "" and 0, so the
// comparisons in the tests fail instead of crashing.
QJsonObject FoundAt(const QJsonObject& json, const QString& ip)
{
    for (const QJsonValue& v : json["search"].toObject()["found"].toArray())
        if (v.toObject()["ip"].toString() == ip)
            return v.toObject();
    return {};
}

// Module `a` is the source of the file, `b` is a second one of the same model and `k` is of
// another model. The clone names no target; all three are reachable and only the search decides
// who is written.
TEST(CloneSearchNetNs, ModulesOfTheModelGetTheFileAndAnotherModelIsLeftAlone)
{
    TNetNs ns;
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.AddModuleAddress(0, 3));
    ASSERT_TRUE(ns.AddModuleAddress(0, 4));
    const QString a = ns.ModuleIp(0, 2), b = ns.ModuleIp(0, 3), k = ns.ModuleIp(0, 4);
    TSimLauncher simA, simB, simK;
    ASSERT_TRUE(StartModule(simA, ns, a, kLamda, 5)) << simA.Error().toStdString();
    ASSERT_TRUE(StartModule(simB, ns, b, kLamda, 7)) << simB.Error().toStdString();
    ASSERT_TRUE(StartModule(simK, ns, k, kKappa, 9)) << simK.Error().toStdString();

    QTemporaryDir dir;
    const QString file = dir.filePath("lamda.json"), kappa = dir.filePath("kappa.json");
    // The file is what `a` holds except for these two rows, so `a` needs exactly two writes and
    // can be counted on below.
    ASSERT_NO_FATAL_FAILURE(SaveEdited(
        a, 5, file, QJsonObject{{"cxMultiEditorRowtcpcPort", "6530"}, {"cxMultiEditorRowtcpcIP", "10.1.2.3"}}));
    // Taken before the clone, this is the baseline that later shows the other model was not
    // touched.
    const CliRun saved = Cli(At(k, 9, kKappa) + QStringList{"config", "save", kappa});
    ASSERT_EQ(saved.status, 0) << saved.err.toStdString();

    const CliRun clone =
        Cli(kLamda + QStringList{"--json", "config", "clone", file, "--targets-from-search", "--wait", "1000"}, 120000);
    ASSERT_EQ(clone.status, 0) << clone.err.toStdString() << clone.out.toStdString();
    const QJsonObject r = QJsonDocument::fromJson(clone.out).object();
    // Three modules answer the search, yet the total is 2: one of another model is left out of the
    // count, not counted as a failure.
    EXPECT_EQ(r["verified"].toInt(), 2);
    EXPECT_EQ(r["total"].toInt(), 2);
    const QJsonArray targets = r["targets"].toArray();
    ASSERT_EQ(targets.size(), 2) << clone.out.toStdString();
    EXPECT_EQ(targets[0].toObject()["ip"].toString(), a);
    EXPECT_EQ(targets[0].toObject()["address"].toInt(), 5);
    // Just the two edited rows. Rows of the file that `a` already holds are not part of this
    // number.
    EXPECT_EQ(targets[0].toObject()["verified"].toInt(), 2);
    EXPECT_EQ(targets[1].toObject()["ip"].toString(), b);
    EXPECT_EQ(targets[1].toObject()["address"].toInt(), 7);
    // Only a lower bound, since `b` may differ from the file in more than the two edited rows.
    EXPECT_GE(targets[1].toObject()["verified"].toInt(), 2);
    EXPECT_GE(targets[1].toObject()["skipped"].toInt(), 2); // its address and name stay its own
    EXPECT_EQ(r["search"].toObject()["found"].toArray().size(), 3);
    EXPECT_EQ(FoundAt(r, a)["model"].toString(), "same");
    EXPECT_EQ(FoundAt(r, k)["model"].toString(), "other");
    EXPECT_EQ(FoundAt(r, k)["id"].toInt(), 9);

    // Afterwards the two differ from the file in identity rows only, the other model
    // not at all from what it had.
    EXPECT_TRUE(Diff(a, 5, kLamda, file).isEmpty());
    const QJsonArray changes = Diff(b, 7, kLamda, file);
    // With an empty list the loop below would check nothing and still pass.
    EXPECT_FALSE(changes.isEmpty());
    for (const QJsonValue& c : changes)
        EXPECT_TRUE(c.toObject()["identity"].toBool()) << c.toObject()["row"].toString().toStdString();
    EXPECT_TRUE(Diff(k, 9, kKappa, kappa).isEmpty());

    // The table: one line per module left out, one per target, the summary.
    const CliRun again =
        Cli(kLamda + QStringList{"config", "clone", file, "--targets-from-search", "--wait", "1000"}, 120000);
    // The modules already hold the file's settings by now; a repeated clone still ends with status
    // 0 and reports them as verified.
    EXPECT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains(k.toUtf8() + " (address 9): skipped: other model")) << again.out.toStdString();
    EXPECT_TRUE(again.out.contains(b.toUtf8() + " (address 7): verified"));
    EXPECT_TRUE(again.out.contains("2 of 2 module(s) verified; skipped (other model): " + k.toUtf8()));

    // A word nobody answers: nothing found, nothing done.
    const CliRun none = Cli(
        kLamda + QStringList{"config", "clone", file, "--targets-from-search", "--word", "NOBODY", "--wait", "500"});
    // The same status as a clone with an unchecked module in the next test, so the text on stderr
    // is what tells the cases apart.
    EXPECT_EQ(none.status, 4);
    EXPECT_TRUE(none.err.contains("no module answered the search for \"NOBODY\"")) << none.err.toStdString();
}

TEST(CloneSearchNetNs, AModuleThatAnswersTheSearchButNotModbusFailsTheClone)
{
    TNetNs ns;
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.AddModuleAddress(0, 3));
    const QString good = ns.ModuleIp(0, 2), mute = ns.ModuleIp(0, 3);
    TSimLauncher simGood, simMute;
    ASSERT_TRUE(StartModule(simGood, ns, good, kLamda, 1)) << simGood.Error().toStdString();
    // With --drop 1 the simulator still answers the search on UDP but stays silent on Modbus, so
    // the module is found and then cannot be read.
    ASSERT_TRUE(StartModule(simMute, ns, mute, kLamda, 2, {"--drop", "1"})) << simMute.Error().toStdString();
    QTemporaryDir dir;
    const QString file = dir.filePath("lamda.json");
    // The file has to come from the good module, because saving also needs Modbus answers.
    ASSERT_NO_FATAL_FAILURE(SaveEdited(good, 1, file, QJsonObject{{"cxMultiEditorRowtcpcPort", "6531"}}));

    const CliRun clone =
        Cli(kLamda + QStringList{"config", "clone", file, "--targets-from-search", "--wait", "1000"}, 120000);
    // One silent module is enough for a failing status, although the other one was written and
    // verified.
    EXPECT_EQ(clone.status, 4) << clone.err.toStdString();
    EXPECT_TRUE(clone.out.contains(mute.toUtf8() + " (address 2): not checked (no answer at address 2)"))
        << clone.out.toStdString();
    // The silent module is named but not counted: the total is 1, not 2, much as a module of
    // another model stays out of it.
    EXPECT_TRUE(clone.out.contains("1 of 1 module(s) verified; not checked: " + mute.toUtf8()));
}

} // namespace
