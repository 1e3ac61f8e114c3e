// The trend page, the recording toggle and the link statistics of the main window.
#include "ui/FrmMain.h"

#include "app/ResourceStrings.h"
#include "device/DeviceCore.h"
#include "link/ProcessValues.h"
#include "monitor/IoCsvRecorder.h"
#include "ui/AbInstrument.h"
#include "ui/FrmMainDeviceBar.h"
#include "ui/FrmMainTrendPage.h"

#include <QDateTime>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

// Must run before ConnectTrend, which connects the widgets made here. The trend page has to become
// the third tab, as other methods test for index 2. Each hook gets a default only if none was set
// before; the recording and export methods then call the hooks without testing them.
void TFrmMain::BuildTrendAndStatus()
{
    FTrendPage = new TFrmMainTrendPage(cxPageControl1);
    cxPageControl1->addTab(FTrendPage, QStringLiteral("趋势"));
    FStatsLabel = new QLabel(this);
    FStatsLabel->setObjectName(QStringLiteral("lblLinkStats"));
    FResetStats = new QToolButton(this);
    FResetStats->setObjectName(QStringLiteral("cxButtonResetStats"));
    statusBar()->setObjectName(QStringLiteral("dxStatusBar"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(FStatsLabel, 1);
    statusBar()->addPermanentWidget(FResetStats);

    if (!FHooks.AskSaveFile)
        FHooks.AskSaveFile = [this](const QString& kind) -> std::optional<QString> {
            // Any kind other than "png" is treated as CSV.
            const bool png = kind == QLatin1String("png");
            // Overwriting is asked by the window itself, the same way for every path.
            const QString path = QFileDialog::getSaveFileName(
                this, OwnResStr(png ? TOwnRes::resCptTrendExportPng : TOwnRes::resCptRecordFile), QString(),
                png ? QStringLiteral("PNG (*.png)") : QStringLiteral("CSV (*.csv)"), nullptr,
                QFileDialog::DontConfirmOverwrite);
            // A cancelled dialog returns an empty path, which becomes nullopt; callers test for
            // that before using the path.
            return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
        };
    if (!FHooks.AskOverwrite)
        FHooks.AskOverwrite = [this](const QString& path) {
            return QMessageBox::question(this, QStringLiteral("Vek-IO"), OwnResStr(TOwnRes::resAskOverwrite).arg(path),
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
        };
}

void TFrmMain::ConnectTrend()
{
    connect(FDeviceBar->cxButtonTrend, &QToolButton::clicked, this, &TFrmMain::cxButtonTrendClick);
    // The button follows the page however it was changed. setChecked does not emit clicked, so
    // this does not call cxButtonTrendClick in turn.
    connect(cxPageControl1, &QTabWidget::currentChanged, this,
            [this](int index) { FDeviceBar->cxButtonTrend->setChecked(index == 2); });
    connect(FTrendPage, &TFrmMainTrendPage::RecordToggled, this, &TFrmMain::cxButtonRecordClick);
    connect(FTrendPage, &TFrmMainTrendPage::ExportCsvClicked, this, &TFrmMain::ExportTrendCsv);
    connect(FTrendPage, &TFrmMainTrendPage::ExportPngClicked, this, &TFrmMain::ExportTrendPng);
    connect(FCore.get(), &TDeviceCore::RefreshCompleted, this, &TFrmMain::OnRefreshCompleted);
    connect(FCore.get(), &TDeviceCore::StatsChanged, this, &TFrmMain::ShowStats);
    connect(FResetStats, &QToolButton::clicked, this, [this] { FCore->ResetStats(); });
    // Fills the label at once, without waiting for the first StatsChanged.
    ShowStats();
}

// Recording stops first because the recorder was made for the former channels, and new values
// would not fit its file. Names follow SetChannels, as they are matched to the channels by
// position.
void TFrmMain::TrendModelChanged()
{
    StopRecording();
    FTrendPage->SetChannels(FCore->ActiveChannels());
    NameTrendSeries();
}

void TFrmMain::NameTrendSeries()
{
    QStringList names;
    for (const TIoChannel& c : FCore->ActiveChannels()) {
        const auto* meter = findChild<TAbInstrument*>(QLatin1String(c.instrument));
        // A channel without an instrument still adds an empty name. With three channels and the
        // second lacking one, the list keeps three entries and the third name stays with the third
        // channel.
        names << (meter ? meter->SignalName().simplified() : QString());
    }
    FTrendPage->SetSeriesNames(names);
}

void TFrmMain::cxButtonTrendClick()
{
    if (cxPageControl1->currentIndex() == 2) {
        actionTab1Execute();
        return;
    }
    cxPageControl1->setCurrentIndex(2);
    // The page button leads back to the IO page.
    FDeviceBar->cxButtonchangepage->setDefaultAction(FActions.actionTab1);
}

void TFrmMain::OnRefreshCompleted()
{
    // One time is taken for both uses, so the trend and the recorded file agree on it.
    const QDateTime now = QDateTime::currentDateTime();
    FTrendPage->AddRefresh(now.toMSecsSinceEpoch(), FCore->Io());
    // A failed append ends the recording, so the warning comes once and not at each refresh. The
    // error text is read before StopRecording destroys the recorder that holds it.
    if (FRecorder && !FRecorder->Append(now, G().GDevId, FCore->Io())) {
        WarnLog(OwnResStr(TOwnRes::resWarnRecordFailed).arg(FRecorder->Error()));
        StopRecording();
    }
}

// Also works when nothing is being recorded, which lets cancelled and failed starts use it to
// release the button. Signals are blocked so that unchecking by code is not taken for a click by
// the user.
void TFrmMain::StopRecording()
{
    FRecorder.reset();
    const QSignalBlocker quiet(FTrendPage->cxButtonRecord);
    FTrendPage->cxButtonRecord->setChecked(false);
}

void TFrmMain::cxButtonRecordClick(bool on)
{
    if (!on) {
        StopRecording();
        return;
    }
    const std::optional<QString> path = FHooks.AskSaveFile(QStringLiteral("csv"));
    if (!path) {
        StopRecording();
        return;
    }
    // Stays local until the file is open. Refreshes may arrive while a question is on screen, and
    // OnRefreshCompleted would otherwise append to a recorder that has no file yet.
    auto recorder = std::make_unique<TIoCsvRecorder>(G().GSelectType, FCore->ActiveChannels());
    TIoCsvRecorder::TOpenResult result = recorder->Open(*path);
    // The first Open does not replace a file but returns Exists; only after a yes does the second
    // call overwrite it. After a no the result remains Exists, so recording ends without a
    // warning.
    if (result == TIoCsvRecorder::Exists && FHooks.AskOverwrite(*path))
        result = recorder->Open(*path, true);
    if (result != TIoCsvRecorder::Opened) {
        if (result == TIoCsvRecorder::Failed)
            WarnLog(OwnResStr(TOwnRes::resWarnRecordFailed).arg(recorder->Error()));
        StopRecording();
        return;
    }
    FRecorder = std::move(recorder);
}

void TFrmMain::ExportTrendCsv()
{
    const std::optional<QString> path = FHooks.AskSaveFile(QStringLiteral("csv"));
    // The order of the tests matters: the path is used only if one was given, and the question is
    // asked only if the file exists.
    if (!path || (QFile::exists(*path) && !FHooks.AskOverwrite(*path)))
        return;
    if (!FTrendPage->SaveCsv(*path))
        WarnLog(OwnResStr(TOwnRes::resWarnRecordFailed).arg(*path));
}

void TFrmMain::ExportTrendPng()
{
    const std::optional<QString> path = FHooks.AskSaveFile(QStringLiteral("png"));
    if (!path || (QFile::exists(*path) && !FHooks.AskOverwrite(*path)))
        return;
    if (!FTrendPage->SavePng(*path))
        WarnLog(OwnResStr(TOwnRes::resWarnRecordFailed).arg(*path));
}

void TFrmMain::ShowStats()
{
    const TLinkStats& s = FCore->Stats();
    // Without any measured round trip a dash is shown. Otherwise the order is last, minimum, mean,
    // maximum: 12, 9, 11.5 and 20 give "12/9/11.5/20 ms".
    const QString rtt = s.RttCount() ? QStringLiteral("%1/%2/%3/%4 ms")
                                           .arg(s.RttLast())
                                           .arg(s.RttMin())
                                           .arg(s.RttMean(), 0, 'f', 1)
                                           .arg(s.RttMax())
                                     : QStringLiteral("-");
    // Each arg() fills the lowest-numbered placeholder left, so the order of these calls must
    // match the numbering in the resource text. Both texts are fetched on every call, so calling
    // this again also renews their wording.
    FStatsLabel->setText(OwnResStr(TOwnRes::resCptLinkStats)
                             .arg(s.Sent())
                             .arg(s.Accepted())
                             .arg(s.TimeOuts())
                             .arg(s.CrcErrors())
                             .arg(s.Exceptions())
                             .arg(s.Unexpected())
                             .arg(rtt));
    FResetStats->setText(OwnResStr(TOwnRes::resCptResetStats));
}
