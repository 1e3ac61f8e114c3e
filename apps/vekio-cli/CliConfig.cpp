// vekio-cli's config commands: save a module's settings to a file, compare, apply
// and clone them, through the same core operations as the window's buttons.
#include "CliOutput.h"
#include "CliReport.h"
#include "CliSession.h"
#include "config/ConfigApply.h"
#include "config/ConfigClone.h"
#include "device/DeviceCore.h"

#include <QJsonArray>

namespace {

QJsonObject RowJson(const TConfigRowResult& r)
{
    QJsonObject o{{"row", r.name}, {"outcome", TApplyResult::OutcomeName(r.outcome)}};
    if (r.caption != r.name && !r.caption.isEmpty())
        o["caption"] = r.caption;
    if (!r.oldText.isEmpty() || !r.newText.isEmpty()) {
        o["old"] = r.oldText;
        o["new"] = r.newText;
    }
    if (!r.reason.isEmpty())
        o["reason"] = r.reason;
    return o;
}

QJsonObject ResultJson(const TApplyResult& res)
{
    QJsonArray rows;
    for (const TConfigRowResult& r : res.rows)
        if (r.outcome != TConfigRowResult::Unchanged)
            rows.append(RowJson(r));
    QJsonObject o{{"status", TApplyResult::StatusName(res.status)},
                  {"rows", rows},
                  {"verified", res.Count(TConfigRowResult::Verified)},
                  {"pending", res.Count(TConfigRowResult::Pending)},
                  {"unchanged", res.Count(TConfigRowResult::Unchanged)},
                  {"refused", res.Count(TConfigRowResult::Refused)},
                  {"unverified", res.Count(TConfigRowResult::Unverified)},
                  {"notWritten", res.Count(TConfigRowResult::NotWritten)},
                  {"skipped", res.Count(TConfigRowResult::Skipped)}};
    if (!res.error.isEmpty())
        o["error"] = res.error;
    return o;
}

QString ResultTable(const TApplyResult& res)
{
    QString out;
    for (const TConfigRowResult& r : res.rows) {
        if (r.outcome == TConfigRowResult::Unchanged)
            continue;
        QString line = CliReport::Pad(TApplyResult::OutcomeName(r.outcome), 16) + CliReport::Pad(r.name, 40);
        if (!r.oldText.isEmpty() || !r.newText.isEmpty())
            line += QStringLiteral("%1 → %2").arg(r.oldText, r.newText);
        if (!r.reason.isEmpty())
            line += QStringLiteral("  (%1)").arg(r.reason);
        out += line.trimmed() + QLatin1Char('\n');
    }
    return out + res.Summary() + QLatin1Char('\n');
}

int StatusOf(const TApplyResult& res)
{
    switch (res.status) {
    case TApplyResult::Verified:
    case TApplyResult::DryRun: return TCliSession::ExitOk;
    case TApplyResult::Unreachable: return TCliSession::ExitConnection;
    case TApplyResult::Refused:
    case TApplyResult::Incomplete: return TCliSession::ExitFailed;
    }
    return TCliSession::ExitFailed;
}

} // namespace

int TCliSession::RunConfig()
{
    const QString sub = FOpt.args[0];
    const QString path = FOpt.args[1];
    if (sub == QLatin1String("save"))
        return RunConfigSave(path);
    if (sub == QLatin1String("diff"))
        return RunConfigDiff(path);
    if (sub == QLatin1String("apply"))
        return RunConfigApply(path);
    return RunConfigClone(path);
}

int TCliSession::RunConfigSave(const QString& path)
{
    TConfigApply apply(*FCore);
    QString error;
    TConfigData saved;
    bool writeFailed = false;
    if (!apply.SaveConfig(path, error, &saved, &writeFailed))
        return Fail(writeFailed ? ExitFailed : ExitConnection, error);
    Print(QJsonObject{{"file", path},
                      {"model", saved.model},
                      {"address", saved.sourceAddress},
                      {"settings", int(saved.rows.size())},
                      {"report", int(saved.report.size())},
                      {"logic", int(saved.logic.size())}},
          QStringLiteral("saved %1: %2 settings, %3 report registers, %4 logic rows of %5 at address %6\n")
              .arg(path)
              .arg(saved.rows.size())
              .arg(saved.report.size())
              .arg(saved.logic.size())
              .arg(saved.modelName)
              .arg(saved.sourceAddress));
    return ExitOk;
}

int TCliSession::RunConfigDiff(const QString& path)
{
    const ConfigFile::TParsed file = ConfigFile::Load(path);
    if (!file.data)
        return Fail(ExitUsage, QStringLiteral("%1: %2").arg(path, file.error));
    TConfigApply apply(*FCore);
    QString readError;
    const TConfigPlan plan = apply.DiffConfig(*file.data, readError);
    if (!readError.isEmpty())
        return Fail(ExitConnection, readError);
    if (!plan.error.isEmpty())
        return Fail(ExitFailed, QStringLiteral("%1: %2").arg(path, plan.error));
    QJsonArray changes, refused;
    QString table;
    for (const TConfigChange& c : plan.changes) {
        changes.append(QJsonObject{{"row", c.name},
                                   {"caption", c.caption},
                                   {"module", c.oldText},
                                   {"file", c.newText},
                                   {"identity", c.identity},
                                   {"cutsConnection", c.cutsConnection}});
        table += CliReport::Pad(c.name, 40) +
                 QStringLiteral("%1 → %2%3\n")
                     .arg(c.oldText, c.newText, c.identity ? QStringLiteral("  (identity)") : QString());
    }
    for (const TConfigRefusal& r : plan.refused) {
        refused.append(QJsonObject{{"row", r.name}, {"reason", r.reason}});
        table += CliReport::Pad(r.name, 40) + QStringLiteral("refused: %1\n").arg(r.reason);
    }
    table += QStringLiteral("%1 differ, %2 unchanged, %3 refused\n")
                 .arg(plan.changes.size())
                 .arg(plan.unchanged.size())
                 .arg(plan.refused.size());
    Print(
        QJsonObject{
            {"file", path}, {"changes", changes}, {"refused", refused}, {"unchanged", int(plan.unchanged.size())}},
        table);
    return plan.refused.isEmpty() ? ExitOk : ExitFailed;
}

int TCliSession::RunConfigApply(const QString& path)
{
    const ConfigFile::TParsed file = ConfigFile::Load(path);
    if (!file.data)
        return Fail(ExitUsage, QStringLiteral("%1: %2").arg(path, file.error));
    TConfigApply apply(*FCore);
    TApplyOptions options;
    options.withIdentity = FOpt.withIdentity;
    options.dryRun = FOpt.dryRun;
    const TApplyResult res = apply.ApplyConfig(*file.data, options);
    QJsonObject json = ResultJson(res);
    json["file"] = path;
    Print(json, ResultTable(res));
    return StatusOf(res);
}

int TCliSession::RunConfigClone(const QString& path)
{
    QList<TConfigTarget> targets;
    QString error;
    if (!FOpt.targetsFromSearch && !ConfigClone::ParseTargets(FOpt.targets, targets, error))
        return Fail(ExitUsage, QStringLiteral("--targets: %1").arg(error));
    const ConfigFile::TParsed file = ConfigFile::Load(path);
    if (!file.data)
        return Fail(ExitUsage, QStringLiteral("%1: %2").arg(path, file.error));
    if (FOpt.targetsFromSearch)
        return RunConfigCloneFromSearch(path, *file.data);
    return CloneTo(path, *file.data, targets, {});
}

int TCliSession::CloneTo(const QString& path, const TConfigData& file, const QList<TConfigTarget>& targets,
                         const TCloneExtras& extras)
{
    TConfigApply apply(*FCore);
    const QList<TCloneResult> results =
        ConfigClone::Run(*FCore, apply, file, targets, FOpt.dryRun, [this](const TCloneResult& r) {
            // One line per target as it is done: a long clone shows its progress.
            if (!FOpt.json)
                Out(QStringLiteral("%1: %2\n").arg(r.target.Text(), r.result.Summary()));
        });
    QJsonArray list;
    QStringList incomplete;
    int ok = 0;
    for (const TCloneResult& r : results) {
        QJsonObject o = ResultJson(r.result);
        o["target"] = r.target.Text();
        o["address"] = r.target.address;
        if (!r.target.ip.isEmpty())
            o["ip"] = r.target.ip;
        list.append(o);
        if (r.result.Ok())
            ++ok;
        else
            incomplete << QStringLiteral("%1 (%2)").arg(r.target.Text(), TApplyResult::StatusName(r.result.status));
    }
    QString summary =
        QStringLiteral("%1 of %2 module(s) %3").arg(ok).arg(results.size()).arg(FOpt.dryRun ? "checked" : "verified");
    if (!incomplete.isEmpty())
        summary += QStringLiteral("; incomplete: %1").arg(incomplete.join(QStringLiteral(", ")));
    for (const auto& [what, modules] : extras.summary)
        if (!modules.isEmpty())
            summary += QStringLiteral("; %1: %2").arg(what, modules.join(QStringLiteral(", ")));
    QJsonObject json{{"file", path}, {"targets", list}, {"verified", ok}, {"total", int(results.size())}};
    if (!extras.search.isEmpty())
        json["search"] = extras.search;
    Print(json, summary + QLatin1Char('\n'));
    return ok == results.size() && !extras.failed ? ExitOk : ExitFailed;
}
