// The parameter page's configuration buttons: save the module's settings to a file,
// and load a file with a preview of what it changes before anything is written.
#include "config/ConfigApply.h"
#include "device/DeviceCore.h"
#include "ui/FrmConfigPreview.h"
#include "ui/FrmMain.h"
#include "ui/FrmMainParamPage.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

// Fills the hooks that are still empty with real dialogs, then connects both buttons, so that a
// click finds something to call. A hook set beforehand is kept.
void TFrmMain::ConnectConfig()
{
    if (!FHooks.AskConfigFile)
        FHooks.AskConfigFile = [this](bool save) -> std::optional<QString> {
            const QString filter = OwnResStr(TOwnRes::resCptConfigFilter);
            QString path =
                save ? QFileDialog::getSaveFileName(this, OwnResStr(TOwnRes::resCptSaveConfig), QString(), filter)
                     : QFileDialog::getOpenFileName(this, OwnResStr(TOwnRes::resCptLoadConfig), QString(), filter);
            if (path.isEmpty())
                return std::nullopt;
            // A name without a suffix gets one when saving: "backup" becomes "backup.json", while
            // "backup.txt" stays. A path to load is left as chosen.
            if (save && QFileInfo(path).suffix().isEmpty())
                path += QStringLiteral(".json");
            return path;
        };
    if (!FHooks.RunConfigPreview)
        FHooks.RunConfigPreview = [](TFrmConfigPreview& dialog) { return dialog.exec(); };
    connect(FParamPage->cxButtonSaveConfig, &QPushButton::clicked, this, &TFrmMain::cxButtonSaveConfigClick);
    connect(FParamPage->cxButtonLoadConfig, &QPushButton::clicked, this, &TFrmMain::cxButtonLoadConfigClick);
}

void TFrmMain::SetConfigBusy(bool busy)
{
    // The operations run the event loop while they wait: no second one meanwhile.
    FParamPage->cxButtonSaveConfig->setEnabled(!busy);
    FParamPage->cxButtonLoadConfig->setEnabled(!busy);
}

// Nothing is asked without a connection, and a cancelled file dialog ends the command without a
// log line.
void TFrmMain::cxButtonSaveConfigClick()
{
    if (!CheckConnection())
        return;
    const std::optional<QString> path = FHooks.AskConfigFile(true);
    if (!path)
        return;
    SetConfigBusy(true);
    TConfigApply apply(*FCore);
    QString error;
    if (apply.SaveConfig(*path, error))
        AddLog(OwnResStr(TOwnRes::resLogConfigSaved).arg(*path));
    else
        WarnLog(OwnResStr(TOwnRes::resWarnConfigFailed).arg(error));
    SetConfigBusy(false);
}

// Works in stages: parse the file, compare it with the module, show the preview, write the chosen
// rows, report the results. Each return after SetConfigBusy(true) must call SetConfigBusy(false)
// first, or both buttons stay disabled.
void TFrmMain::cxButtonLoadConfigClick()
{
    if (!CheckConnection())
        return;
    const std::optional<QString> path = FHooks.AskConfigFile(false);
    if (!path)
        return;
    const ConfigFile::TParsed file = ConfigFile::Load(*path);
    if (!file.data) {
        WarnLog(OwnResStr(TOwnRes::resWarnConfigFailed).arg(QStringLiteral("%1: %2").arg(*path, file.error)));
        return;
    }
    SetConfigBusy(true);
    TConfigApply apply(*FCore);
    QString readError;
    const TConfigPlan plan = apply.DiffConfig(*file.data, readError);
    if (!readError.isEmpty() || !plan.error.isEmpty()) {
        WarnLog(OwnResStr(TOwnRes::resWarnConfigFailed).arg(readError.isEmpty() ? plan.error : readError));
        SetConfigBusy(false);
        return;
    }
    // Refusals without changes still go on to the preview; only a plan with neither ends here.
    if (plan.changes.isEmpty() && plan.refused.isEmpty()) {
        AddLog(OwnResStr(TOwnRes::resLogConfigSame).arg(QFileInfo(*path).fileName()));
        SetConfigBusy(false);
        return;
    }
    TFrmConfigPreview preview(plan, *path, this);
    // The dialog runs before Refused() is looked at, so the plan is shown in either case, but a
    // refused plan is not applied even when the dialog is accepted.
    const bool confirmed = FHooks.RunConfigPreview(preview) == QDialog::Accepted && !plan.Refused();
    if (plan.Refused())
        for (const TConfigRefusal& r : plan.refused)
            WarnLog(OwnResStr(TOwnRes::resWarnConfigFailed).arg(QStringLiteral("%1: %2").arg(r.name, r.reason)));
    if (!confirmed) {
        SetConfigBusy(false);
        return;
    }
    TApplyOptions options;
    // The dialog has closed, but the object lives until the end of this method, so its selection
    // can still be read.
    options.chosen = preview.Chosen();
    apply.SetProgress([this](int done, int total) {
        SetProgressVisible(true);
        // Whole percent, rounded down: 3 of 8 gives 37. A total of 0 shows 100 instead of dividing
        // by zero.
        SetProgress(total > 0 ? 100 * done / total : 100);
    });
    const TApplyResult res = apply.ApplyConfig(*file.data, options);
    SetProgressVisible(false);
    for (const TConfigRowResult& r : res.rows) {
        if (r.outcome == TConfigRowResult::Unchanged || r.outcome == TConfigRowResult::Skipped)
            continue;
        // One arg() call with four values fills the places in a single pass, so a "%1" inside a
        // name or value stays plain text.
        QString line =
            QStringLiteral("%1: %2 → %3 [%4]").arg(r.name, r.oldText, r.newText, TApplyResult::OutcomeText(r));
        if (!r.reason.isEmpty())
            line += QStringLiteral(" %1").arg(r.reason);
        // Verified and pending rows are ordinary log lines; any other outcome that gets this far
        // is a warning.
        if (r.outcome == TConfigRowResult::Verified || r.outcome == TConfigRowResult::Pending)
            AddLog(line);
        else
            WarnLog(line);
    }
    const QString summary = OwnResStr(TOwnRes::resLogConfigResult).arg(QFileInfo(*path).fileName(), res.Summary());
    if (res.Ok())
        AddLog(summary);
    else
        WarnLog(summary);
    SetConfigBusy(false);
}
