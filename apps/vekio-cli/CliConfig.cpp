// vekio-cli's config commands: save a module's settings to a file, compare, apply
// and clone them, through the same core operations as the window's buttons.
#include "CliOutput.h"
#include "CliReport.h"
#include "CliSession.h"
#include "app/ResourceStrings.h"
#include "config/ConfigApply.h"
#include "config/ConfigClone.h"
#include "device/DeviceCore.h"
#include "util/CoreTexts.h"
#include "util/TerminalText.h"

#include <QJsonArray>

namespace {

// The logic list items in the language of the run.
QString ItemText(const LogicCodec::TLogicItem& item)
{
    // id is read only after FindRes has found the key. An item without a key, or with a key
    // FindRes does not know, keeps its own text.
    TRes id;
    return !item.resKey.isEmpty() && FindRes(item.resKey, &id) ? ResStr(id) : item.text;
}

// A logic row in the language of the run, from its register contents.
QString LogicRowText(int model, const QByteArray& bytes)
{
    // Bytes that do not decode to a command give an empty text, so the callers treat such a row as
    // having nothing to show on that side.
    const auto cmd = LogicCodec::Decode(bytes);
    return cmd ? ConfigPlan::LogicText(model, *cmd, ItemText) : QString();
}

// The module's and the file's text of a change.
std::pair<QString, QString> Texts(int model, TConfigChange::TPart part, const QString& oldText, const QString& newText,
                                  const QByteArray& oldBytes, const QByteArray& newBytes)
{
    // Only logic rows are worded anew, from their register bytes, so that they appear in the
    // language of the run. Other rows already carry their final texts, and their bytes are not
    // looked at.
    if (part != TConfigChange::Logic)
        return {oldText, newText};
    return {LogicRowText(model, oldBytes), LogicRowText(model, newBytes)};
}

// Optional keys are left out instead of being written empty, so a reader of the JSON has to test
// for detail, caption, old, new and reason. Only row and outcome are present in each object.
QJsonObject RowJson(int model, const TConfigRowResult& r)
{
    QJsonObject o{{"row", r.name}, {"outcome", TApplyResult::OutcomeName(r.outcome)}};
    if (r.detail != TConfigRowResult::None)
        o["detail"] = TApplyResult::DetailName(r.detail);
    // The caption is worth a key only where it says something the row name does not.
    if (r.caption != r.name && !r.caption.isEmpty())
        o["caption"] = r.caption;
    const auto [oldText, newText] = Texts(model, r.part, r.oldText, r.newText, r.oldBytes, r.newBytes);
    // The two values are written as a pair: a row that was empty and becomes "5" gives old "" and
    // new "5". The keys are missing only when both texts are empty.
    if (!oldText.isEmpty() || !newText.isEmpty()) {
        o["old"] = oldText;
        o["new"] = newText;
    }
    if (!r.reason.isEmpty())
        o["reason"] = r.reason;
    return o;
}

// Turns a result into the JSON shared by apply and clone, whose callers then add their own keys,
// such as file or target. Unchanged rows are counted but not listed, so the unchanged count is the
// only trace of them here.
QJsonObject ResultJson(int model, const TApplyResult& res)
{
    using R = TConfigRowResult;
    QJsonArray rows;
    for (const R& r : res.rows)
        if (r.outcome != R::Unchanged)
            rows.append(RowJson(model, r));
    QJsonObject o{{"status", TApplyResult::StatusName(res.status)},
                  {"rows", rows},
                  {"verified", res.Count(R::Verified)},
                  {"cut", res.Count(R::Cut)},
                  {"pending", res.Count(R::Pending)},
                  {"unchanged", res.Count(R::Unchanged)},
                  {"refused", res.Count(R::Refused)},
                  {"unverified", res.Count(R::Unverified)},
                  {"noReply", res.Count(R::NoReply)},
                  {"notWritten", res.Count(R::NotWritten)},
                  {"skipped", res.Count(R::Skipped)}};
    if (!res.error.isEmpty())
        o["error"] = res.error;
    if (!res.notes.isEmpty())
        o["notes"] = QJsonArray::fromStringList(res.notes);
    return o;
}

// An empty reason gives an empty string, so callers can append the result without a test of their
// own.
QString Reason(const QString& reason)
{
    return reason.isEmpty() ? QString() : OwnResStr(TOwnRes::resCliCfgReason).arg(reason);
}

// Each note ends with its own line break and an empty list gives an empty string, so the result
// can be put straight before a summary line.
QString NotesText(const QStringList& notes)
{
    QString out;
    for (const QString& n : notes)
        out += OwnResStr(TOwnRes::resCliCfgNote).arg(n) + QLatin1Char('\n');
    return out;
}

// Builds the text counterpart of ResultJson, with the same unchanged rows left out. It passes over
// the rows twice, because the width of the first column has to be known before the first line is
// padded.
QString ResultTable(int model, const TApplyResult& res)
{
    using R = TConfigRowResult;
    // The outcome column is as wide as its longest word in the language of the run.
    int width = 16;
    // The 2 is the gap to the next column: a longest outcome of 18 columns gives a width of 20,
    // while one of 14 or less stays at 16. Display width is measured, not character count, as some
    // scripts take two columns for a character.
    for (const R& r : res.rows)
        if (r.outcome != R::Unchanged)
            width = qMax(width, CliReport::DisplayWidth(TApplyResult::OutcomeText(r)) + 2);
    QString out;
    for (const R& r : res.rows) {
        if (r.outcome == R::Unchanged)
            continue;
        QString line = CliReport::Pad(TApplyResult::OutcomeText(r), width) + CliReport::Pad(r.name, 40);
        const auto [oldText, newText] = Texts(model, r.part, r.oldText, r.newText, r.oldBytes, r.newBytes);
        // Texts of the module are shown, never obeyed by the terminal.
        if (!oldText.isEmpty() || !newText.isEmpty())
            line += QStringLiteral("%1 → %2").arg(TerminalSafeText(oldText), TerminalSafeText(newText));
        line += Reason(r.reason);
        // A row with neither texts nor a reason would otherwise end in the blanks that pad its
        // name.
        out += line.trimmed() + QLatin1Char('\n');
    }
    return out + NotesText(res.notes) + TerminalSafeText(res.Summary()) + QLatin1Char('\n');
}

// Maps the result of one apply to the exit status of the command. A dry run that went through
// counts as success, although it wrote nothing.
int StatusOf(const TApplyResult& res)
{
    switch (res.status) {
    case TApplyResult::Verified:
    case TApplyResult::DryRun: return TCliSession::ExitOk;
    case TApplyResult::Unreachable: return TCliSession::ExitConnection;
    // A refused file writes nothing: an input refused before anything was written.
    case TApplyResult::Refused: return TCliSession::ExitUsage;
    case TApplyResult::Incomplete: return TCliSession::ExitFailed;
    }
    // The switch has no default, so a compiler can warn when a status is added without a case. A
    // value that matches none of the cases ends here as a failure.
    return TCliSession::ExitFailed;
}

} // namespace

// Expects the subcommand and the file path in the first two arguments, which are read here without
// a check of their count. Whatever is not save, diff or apply runs as clone, so a new subcommand
// needs its test before the last line.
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
    // Print is handed both forms of the answer, the JSON object and the text line. The JSON holds
    // the model as stored in the file data, the line holds its name. The arg calls fill the
    // numbered places in order, so their sequence has to match the resource text.
    Print(QJsonObject{{"file", path},
                      {"model", saved.model},
                      {"address", saved.sourceAddress},
                      {"settings", int(saved.rows.size())},
                      {"report", int(saved.report.size())},
                      {"logic", int(saved.logic.size())}},
          OwnResStr(TOwnRes::resCliCfgSaved)
                  .arg(path)
                  .arg(saved.rows.size())
                  .arg(saved.report.size())
                  .arg(saved.logic.size())
                  .arg(saved.modelName)
                  .arg(saved.sourceAddress) +
              QLatin1Char('\n'));
    return ExitOk;
}

// Compares the file with the module and writes nothing to it. A file that cannot be loaded or
// planned ends as a usage error, a module that cannot be read as a connection error.
int TCliSession::RunConfigDiff(const QString& path)
{
    const ConfigFile::TParsed file = ConfigFile::Load(path);
    if (!file.data)
        return Fail(ExitUsage, OwnResStr(TOwnRes::resCliCfgFileError).arg(path, file.error));
    TConfigApply apply(*FCore);
    QString readError;
    const TConfigPlan plan = apply.DiffConfig(*file.data, readError);
    // The read error is tested before the plan's own error, so that a failed read is reported as a
    // connection problem and not blamed on the file.
    if (!readError.isEmpty())
        return Fail(ExitConnection, readError);
    if (!plan.error.isEmpty())
        return Fail(ExitUsage, OwnResStr(TOwnRes::resCliCfgFileError).arg(path, plan.error));
    // The JSON arrays and the text table are filled in the same loops, which keeps both in the
    // order of the plan.
    QJsonArray changes, refused, ignored;
    QString table;
    for (const TConfigChange& c : plan.changes) {
        const auto [oldText, newText] = Texts(FOpt.model, c.part, c.oldText, c.newText, c.oldBytes, c.bytes);
        QJsonObject o{{"row", c.name},   {"caption", c.caption},   {"module", oldText},
                      {"file", newText}, {"identity", c.identity}, {"cutsConnection", c.cutsConnection},
                      {"cut", c.cut}};
        if (!c.note.isEmpty())
            o["note"] = c.note;
        changes.append(o);
        table += CliReport::Pad(c.name, 40) +
                 QStringLiteral("%1 → %2").arg(TerminalSafeText(oldText), TerminalSafeText(newText)) +
                 (c.identity ? OwnResStr(TOwnRes::resCliCfgIdentity) : QString()) + Reason(c.note) + QLatin1Char('\n');
    }
    // Refused rows decide the exit status below, while the ignored rows of the next loop are only
    // listed.
    for (const TConfigRefusal& r : plan.refused) {
        refused.append(QJsonObject{{"row", r.name}, {"reason", r.reason}});
        table += CliReport::Pad(r.name, 40) + OwnResStr(TOwnRes::resCliCfgRefused).arg(r.reason) + QLatin1Char('\n');
    }
    for (const TConfigRefusal& r : plan.ignored) {
        ignored.append(QJsonObject{{"row", r.name}, {"reason", r.reason}});
        table += CliReport::Pad(r.name, 40) + OwnResStr(TOwnRes::resCliCfgIgnored).arg(r.reason) + QLatin1Char('\n');
    }
    table += NotesText(plan.notes);
    // The summary counts changed, unchanged and refused rows; ignored ones appear only in their
    // own lines above.
    table += OwnResStr(TOwnRes::resCliCfgDiffSummary)
                 .arg(plan.changes.size())
                 .arg(plan.unchanged.size())
                 .arg(plan.refused.size()) +
             QLatin1Char('\n');
    QJsonObject json{{"file", path},
                     {"changes", changes},
                     {"refused", refused},
                     {"ignored", ignored},
                     {"unchanged", int(plan.unchanged.size())}};
    if (!plan.notes.isEmpty())
        json["notes"] = QJsonArray::fromStringList(plan.notes);
    Print(json, table);
    // Differences alone are no error: three changes and no refusal give ExitOk, and one refusal
    // among them gives ExitUsage. A script that wants to know whether anything differs has to look
    // at the changes.
    return plan.refused.isEmpty() ? ExitOk : ExitUsage;
}

// Loads the file first, so that an unreadable one ends the command before ApplyConfig is called.
// The result is printed whatever its status, and only then turned into the exit status.
int TCliSession::RunConfigApply(const QString& path)
{
    const ConfigFile::TParsed file = ConfigFile::Load(path);
    if (!file.data)
        return Fail(ExitUsage, OwnResStr(TOwnRes::resCliCfgFileError).arg(path, file.error));
    TConfigApply apply(*FCore);
    TApplyOptions options;
    options.withIdentity = FOpt.withIdentity;
    options.dryRun = FOpt.dryRun;
    const TApplyResult res = apply.ApplyConfig(*file.data, options);
    QJsonObject json = ResultJson(FOpt.model, res);
    json["file"] = path;
    Print(json, ResultTable(FOpt.model, res));
    return StatusOf(res);
}

// Settles the targets and the file before anything is cloned. A bad target list is reported before
// the file is even opened.
int TCliSession::RunConfigClone(const QString& path)
{
    QList<TConfigTarget> targets;
    QString error;
    // With a search the list is not parsed and targets stays empty, as the search path collects
    // its own.
    if (!FOpt.targetsFromSearch && !ConfigClone::ParseTargets(FOpt.targets, targets, error))
        return Fail(ExitUsage, QStringLiteral("--targets: %1").arg(error));
    const ConfigFile::TParsed file = ConfigFile::Load(path);
    if (!file.data)
        return Fail(ExitUsage, OwnResStr(TOwnRes::resCliCfgFileError).arg(path, file.error));
    if (FOpt.targetsFromSearch)
        return RunConfigCloneFromSearch(path, *file.data);
    return CloneTo(path, *file.data, targets, {});
}

// The common end of both clone paths: runs the clone over the targets, prints progress, then
// reduces the results to one report and one exit status. The extras carry what a search found but
// could not use, so that it counts in both.
int TCliSession::CloneTo(const QString& path, const TConfigData& file, const QList<TConfigTarget>& targets,
                         const TCloneExtras& extras)
{
    TConfigApply apply(*FCore);
    // Every network target is reached at the port the command was given, whatever
    // the modules say of their own listening port on the way.
    const QList<TCloneResult> results =
        ConfigClone::Run(*FCore, apply, file, targets, FOpt.dryRun, FOpt.tcpPort, [this](const TCloneResult& r) {
            // One line per target as it is done: a long clone shows its progress, and
            // what refused the file there.
            if (FOpt.json)
                return;
            // JSON mode has returned by now, which keeps these lines out of its output. The line
            // break is added after TerminalSafeText, so that it is not part of the text being
            // cleaned.
            QString lines =
                TerminalSafeText(OwnResStr(TOwnRes::resCliCfgTargetLine).arg(r.target.Text(), r.result.Summary())) +
                QLatin1Char('\n');
            // Only refused rows are listed under a target; the other outcomes show in its summary
            // alone.
            for (const TConfigRowResult& row : r.result.rows)
                if (row.outcome == TConfigRowResult::Refused)
                    lines += QStringLiteral("  ") +
                             TerminalSafeText(CliReport::Pad(TApplyResult::OutcomeText(row), 10) + row.name +
                                              Reason(row.reason)) +
                             QLatin1Char('\n');
            Out(lines);
        });
    QJsonArray list;
    QStringList incomplete;
    int ok = 0;
    // Starting from extras.failed lets a module the search found but could not reach fail the
    // command, even when each target succeeds.
    bool failed = extras.failed, refused = false;
    for (const TCloneResult& r : results) {
        QJsonObject o = ResultJson(file.model, r.result);
        o["target"] = r.target.Text();
        o["address"] = r.target.address;
        // A target without an IP gets no ip key, just its address.
        if (!r.target.ip.isEmpty())
            o["ip"] = r.target.ip;
        list.append(o);
        if (r.result.Ok()) {
            ++ok;
            continue;
        }
        // The conditional below picks which flag is set. With one target done, one refused and one
        // unreachable, ok is 1 and both flags are true, and the final return lets failed win,
        // giving ExitFailed.
        incomplete << OwnResStr(TOwnRes::resCliCfgTargetStatus)
                          .arg(r.target.Text(), TApplyResult::StatusText(r.result.status));
        (r.result.status == TApplyResult::Refused ? refused : failed) = true;
    }
    QString summary = OwnResStr(FOpt.dryRun ? TOwnRes::resCliCfgCloneChecked : TOwnRes::resCliCfgCloneVerified)
                          .arg(ok)
                          .arg(results.size());
    if (!incomplete.isEmpty())
        summary += OwnResStr(TOwnRes::resCliCfgCloneIncomplete).arg(incomplete.join(CoreText(TCoreText::CfgListSep)));
    // A group without modules adds nothing to the summary.
    for (const auto& [what, modules] : extras.summary)
        if (!modules.isEmpty())
            summary += OwnResStr(TOwnRes::resCliCfgCloneExtra).arg(what, modules.join(CoreText(TCoreText::CfgListSep)));
    // What no plan could check, said once for the clone.
    QStringList notes;
    // Each note is kept once, in the order first met, so a note shared by ten targets is printed a
    // single time. The JSON of each target still holds its own notes.
    for (const TCloneResult& r : results)
        for (const QString& n : r.result.notes)
            if (!notes.contains(n))
                notes << n;
    // verified counts the results that are Ok, in a dry run as well, where the summary text uses
    // another wording for the same number.
    QJsonObject json{{"file", path}, {"targets", list}, {"verified", ok}, {"total", int(results.size())}};
    if (!extras.search.isEmpty())
        json["search"] = extras.search;
    Print(json, NotesText(notes) + summary + QLatin1Char('\n'));
    // A module not reached or not done is a failure; a file refused everywhere else
    // wrote nothing, as a refused value does.
    return failed ? ExitFailed : refused ? ExitUsage : ExitOk;
}
