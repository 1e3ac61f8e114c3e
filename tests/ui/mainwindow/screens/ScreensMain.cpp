// mainwindow_screens OUTDIR SIMPATH [MODEL...]
// For each model (all nine by default) and both languages: a window against a fresh
// vekio-sim, a full read and one auto-refresh round, then the IO page and the
// parameter page saved as OUTDIR/main-<model>-<io|params>-<zh|en>.png (and, where the
// model has logic commands, the page with them shown, main-<model>-logic-<zh|en>.png); and a serial
// scan's list dropped down, OUTDIR/scan-list-<zh|en>.png (the whole screen, since the
// list is a window of its own).
#include "MainWindowHarness.h"

#include "app/Settings.h"
#include "device/DeviceCore.h"
#include "link/ProcessValues.h"
#include "model/ModelCatalog.h"
#include "ui/DxToggleSwitch.h"
#include "ui/FrmMainDeviceBar.h"
#include "ui/FrmMainIoPage.h"
#include "ui/FrmMainParamPage.h"
#include "ui/FrmMainToolbar.h"
#include "ui/FrmMainTrendPage.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QScreen>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>

namespace {
// Takes the pictures of one model in one language with a simulator of its own. False means that
// the start, the read or the saving of a picture failed; requests that time out in the refresh
// round are only reported.
bool Shoot(const TModelSetup& setup, qint32 locale, const QString& outDir, const QString& simPath)
{
    // Anything but 2052 is named English; main passes 0 for it.
    const QString lang = locale == 2052 ? QStringLiteral("zh") : QStringLiteral("en");
    TSimLauncher sim(simPath);
    if (!sim.Start(setup.SimArgs())) {
        fprintf(stderr, "%s\n", qPrintable(sim.Error()));
        return false;
    }
    QTemporaryDir files;
    ResetProgramState(setup, locale);
    TFrmMain window(TAppPaths(files.path(), files.path()), TestHooks());
    window.show();
    if (!OpenAndRead(window, sim.Link())) {
        fprintf(stderr, "model %d: the read did not finish\n", setup.model);
        return false;
    }
    // One auto-refresh round so that the LEDs and meters show the inputs.
    window.IoPage()->dxToggleSwitch1->click();
    // The full read may have had time-outs of its own, so only the difference is reported: 1
    // before and 3 after gives 2.
    const int before = window.Core().Queue().TimedOutTotal();
    // The queue is empty after the read, so the wait for it to empty would end at once. This one
    // first waits for the round to begin. The results of the waits are not used: a round that
    // never comes costs time but not the picture.
    WaitUntil([&] { return !window.Core().Queue().IsEmpty(); }, 3000);
    WaitUntil([&] { return window.Core().Queue().IsEmpty(); }, 5000);
    window.IoPage()->dxToggleSwitch1->click();
    // Lets the last requests finish, so that no answer changes the pages while they are being
    // grabbed.
    WaitUntil([&] { return window.Core().Queue().IsEmpty(); }, 3000);
    if (window.Core().Queue().TimedOutTotal() != before)
        fprintf(stderr, "model %d: %d request(s) timed out\n", setup.model,
                window.Core().Queue().TimedOutTotal() - before);
    const QString stem = QStringLiteral("%1/main-%2-").arg(outDir).arg(setup.model);
    window.actionTab1Execute();
    // The page change is carried out by pending events; without handling them the grab could show
    // the old layout.
    QApplication::processEvents();
    // PNG quality 0 is the strongest compression: the pictures go into the repository.
    bool ok = window.grab().save(stem + QStringLiteral("io-") + lang + QStringLiteral(".png"), "PNG", 0);
    window.actionTab2Execute();
    QApplication::processEvents();
    // The saving stands left of &&, so this picture is written even if the one before failed,
    // while ok keeps the earlier failure.
    ok = window.grab().save(stem + QStringLiteral("params-") + lang + QStringLiteral(".png"), "PNG", 0) && ok;
    // With "条件指令" ticked the logic rows share the lower pane with the report settings.
    if (QCheckBox* condition = window.ParamPage()->cxCheckBoxCondition; !condition->isHidden()) {
        condition->click();
        QApplication::processEvents();
        ok = window.grab().save(stem + QStringLiteral("logic-") + lang + QStringLiteral(".png"), "PNG", 0) && ok;
        condition->click();
    }
    window.ActionUartCloseExecute();
    return ok;
}
bool ShootScanList(qint32 locale, const QString& outDir, const QString& simPath)
{
    const TModelSetup setup = SetupOf(11);
    TSimLauncher sim(simPath);
    // Three modules answer, and the gap between 2 and 5 makes the scan go on past numbers that
    // stay silent.
    if (!sim.Start(setup.SimArgs() + QStringList{"--id", "1", "--id", "2", "--id", "5"})) {
        fprintf(stderr, "%s\n", qPrintable(sim.Error()));
        return false;
    }
    QTemporaryDir files;
    ResetProgramState(setup, locale);
    TFrmMain window(TAppPaths(files.path(), files.path()), TestHooks());
    window.show();
    window.Toolbar()->dxBarComboCommName->setCurrentText(sim.Link());
    window.Toolbar()->dxBarComboBaud->setCurrentText(QStringLiteral("115200"));
    window.ActionUartOpenExecute();
    QToolButton* search = window.DeviceBar()->dxBarButtonUartSearch;
    search->click();
    // The scan is judged by its result list: three records are the three numbers given to the
    // simulator.
    const bool found = WaitUntil([&] { return window.Core().ClientDataSet1().RecordCount() == 3; }, 10000);
    search->click(); // stop: the three modules answered
    if (!found) {
        fprintf(stderr, "scan: the modules were not found\n");
        return false;
    }
    QComboBox* list = window.DeviceBar()->cxLookupUartSearch;
    list->showPopup();
    WaitUntil([&] { return list->view()->isVisible(); }, 2000);
    QApplication::processEvents();
    const QString lang = locale == 2052 ? QStringLiteral("zh") : QStringLiteral("en");
    // Keeps the frame's full width but cuts half the window's height off the bottom: a frame 800
    // high around a window of 760 leaves 420.
    const QRect area = window.frameGeometry().adjusted(0, 0, 0, -window.height() / 2);
    const QPixmap shot = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    // The list is closed only after the screen has been grabbed, since the picture is taken from
    // the screen and not from the window.
    list->hidePopup();
    window.ActionUartCloseExecute();
    return shot.save(QStringLiteral("%1/scan-list-%2.png").arg(outDir, lang), "PNG", 0);
}
} // namespace

// The trend page of a LAMDA-NW after a minute of auto-refresh (1-minute window).
bool ShootTrend(qint32 locale, const QString& outDir, const QString& simPath)
{
    const TModelSetup setup = SetupOf(13);
    TSimLauncher sim(simPath);
    if (!sim.Start(setup.SimArgs())) {
        fprintf(stderr, "%s\n", qPrintable(sim.Error()));
        return false;
    }
    QTemporaryDir files;
    ResetProgramState(setup, locale);
    TFrmMain window(TAppPaths(files.path(), files.path()), TestHooks());
    window.show();
    if (!OpenAndRead(window, sim.Link()))
        return false;
    window.IoPage()->dxToggleSwitch1->click();
    TFrmMainTrendPage* trend = window.TrendPage();
    trend->SetWindowMinutes(1);
    window.cxButtonTrendClick();
    // Goes on after 60 points or after 90 seconds, whichever comes first; with fewer points the
    // picture is still taken.
    WaitUntil([&] { return trend->Buffer().PointCount(0) >= 60; }, 90000);
    window.IoPage()->dxToggleSwitch1->click();
    WaitUntil([&] { return window.Core().Queue().IsEmpty(); }, 3000);
    trend->Redraw();
    QApplication::processEvents();
    const QString lang = locale == 2052 ? QStringLiteral("zh") : QStringLiteral("en");
    return window.grab().save(QStringLiteral("%1/main-13-trend-%2.png").arg(outDir, lang), "PNG", 0);
}

int main(int argc, char** argv)
{
    // Comes before the arguments are counted, because QApplication removes the options meant for
    // Qt from argc and argv.
    QApplication app(argc, argv);
    // A fixed style and font size make the pictures depend less on the desktop they are taken on.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font = QApplication::font();
    font.setPointSize(9);
    QApplication::setFont(font);
    if (argc < 3) {
        fprintf(stderr, "usage: mainwindow_screens OUTDIR SIMPATH [MODEL...]\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    const QString simPath = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(outDir);
    QList<int> models;
    // A word that is no number becomes 0 and still fills the list, so it does not bring back the
    // default of all models.
    for (int i = 3; i < argc; ++i)
        models << QString::fromLocal8Bit(argv[i]).toInt();
    int failed = 0;
    for (const TModelSetup& s : AllModelSetups()) {
        if (!models.isEmpty() && !models.contains(s.model))
            continue;
        for (qint32 locale : {2052, 0}) {
            if (!Shoot(s, locale, outDir, simPath))
                ++failed;
            else
                printf("model %d %s\n", s.model, locale ? "zh" : "en");
        }
    }
    // The scan list and the trend page are taken whatever models were asked for, the trend page in
    // Chinese only.
    for (qint32 locale : {2052, 0})
        failed += ShootScanList(locale, outDir, simPath) ? 0 : 1;
    failed += ShootTrend(2052, outDir, simPath) ? 0 : 1;
    // A failed picture does not stop the others; the exit code is 1 if at least one failed, and 2
    // is kept for wrong usage.
    return failed ? 1 : 0;
}
