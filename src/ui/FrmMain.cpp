#include "ui/FrmMain.h"

#include "app/AppStartup.h"
#include "app/CaptionMap.h"
#include "app/LocaleIds.h"
#include "app/Settings.h"
#include "device/DeviceCore.h"
#include "firmware/FwUpSvr.h"
#include "link/CommCtrl.h"
#include "link/ProcessValues.h"
#include "model/ModelSelection.h"
#include "monitor/IoCsvRecorder.h"
#include "ui/CaptionApplier.h"
#include "ui/DxToggleSwitch.h"
#include "ui/FrmDevFwUp.h"
#include "ui/FrmMainDeviceBar.h"
#include "ui/FrmMainIoPage.h"
#include "ui/FrmMainLogPane.h"
#include "ui/FrmMainParamPage.h"
#include "ui/FrmMainReportPane.h"
#include "ui/FrmMainToolbar.h"
#include "ui/FrmMainTrendPage.h"
#include "ui/FrmSelect.h"
#include "ui/LargeButton.h"
#include "ui/LogPaneWidget.h"
#include "ui/RawConsole.h"
#include "ui/VerticalGrid.h"
#include "util/TickTimer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QString kLogWidth = QStringLiteral("cxGroupBoxLog.Width");
const QString kSendInterval = QStringLiteral("TimerSend.Interval");
const QString kRefreshInterval = QStringLiteral("tmrRefresh.Interval");
constexpr int kMinLogWidth = 240;
constexpr int kMaxLogWidth = 560;

QString TextProperty(const QString& box)
{
    return box + QStringLiteral(".Text");
}

// A resource text by key, for the selection dialog.
QString LookupByKey(const char* key, const char* english)
{
    TRes id;
    return FindRes(QLatin1String(key), &id) ? ResStr(id) : QString::fromUtf8(english);
}
} // namespace

QString TFrmMain::FileVersion()
{
    return QStringLiteral("%1.%2.%3").arg(VEKIO_VERSION_MAJOR).arg(VEKIO_VERSION_MINOR).arg(VEKIO_VERSION_PATCH);
}

TFrmMain::TFrmMain(const TAppPaths& paths, THooks hooks, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                              Qt::WindowMinimizeButtonHint),
      FPaths(paths), FHooks(std::move(hooks)), FProps(paths.PropsIniPath(), TPropStore::MainWindowProperties()),
      FLanguages(paths.LanguageIniPath(), Settings().Sys, ResourceStrings())
{
    if (!FHooks.RunSelect)
        FHooks.RunSelect = [](TFrmSelect& dialog) { return dialog.exec(); };
    if (!FHooks.OpenUrl)
        FHooks.OpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    if (!FHooks.AskModbusAddress)
        FHooks.AskModbusAddress = [this]() -> std::optional<QString> {
            bool ok = false;
            const QString text =
                QInputDialog::getText(this, OwnResStr(TOwnRes::resCptModbusAddrTitle),
                                      OwnResStr(TOwnRes::resCptModbusAddrPrompt), QLineEdit::Normal, QString(), &ok);
            return ok ? std::optional<QString>(text) : std::nullopt;
        };
    if (!FHooks.CountInstances)
        FHooks.CountInstances = [] { return CountInstances(); };
    if (!FHooks.ConversionError)
        FHooks.ConversionError = [this](const QString& text) {
            const QString pattern = CurrentLocaleId() == 2052 ? QStringLiteral("\"%1\" 不是有效的数字")
                                                              : QStringLiteral("\"%1\" is not a valid number");
            QMessageBox::critical(this, windowTitle(), pattern.arg(text));
        };
    if (!FHooks.SystemLocale)
        FHooks.SystemLocale = [] { return SystemDefaultLocaleId(); };

    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("Vek-IO"));
    ResourceStrings().AddListener(this);
    FProps.Restore();
    FActions.Create(this);
    BuildLayout();
    FormCreate();
    ConnectSignals();
    ConnectTrend();
    ConnectConfig();
}

TFrmMain::~TFrmMain()
{
    // FormDestroy: the stored properties first, then the core stops its timers,
    // drops every pending request and closes the channels.
    ResourceStrings().RemoveListener(this);
    StoreProperties();
    // A window destroyed while shown loses its focus on the way: an editor's
    // "editing finished" (a typed IP, a grid value) must not reach the window's
    // handlers, and through them the core, any more.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    FCore.reset();
}

void TFrmMain::BuildLayout()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("FrmMainClient"));
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    FToolbar = new TFrmMainToolbar(FActions, client);
    column->addWidget(FToolbar);
    auto* rule = new QFrame(client);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    column->addWidget(rule);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    FLeftColumn = new QWidget(client);
    FLeftColumn->setObjectName(QStringLiteral("RzPanelLeft"));
    auto* left = new QVBoxLayout(FLeftColumn);
    left->setContentsMargins(4, 2, 2, 4);
    left->setSpacing(2);
    FDeviceBar = new TFrmMainDeviceBar(FActions, FLeftColumn);
    left->addWidget(FDeviceBar);
    cxPageControl1 = new QTabWidget(FLeftColumn);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxPageControl1->setDocumentMode(true);
    FIoPage = new TFrmMainIoPage(cxPageControl1);
    FParamPage = new TFrmMainParamPage(cxPageControl1);
    cxPageControl1->addTab(FIoPage, QStringLiteral("数据操控"));
    cxPageControl1->addTab(FParamPage, QStringLiteral("参数配置"));
    BuildTrendAndStatus();
    left->addWidget(cxPageControl1, 1);
    body->addWidget(FLeftColumn);
    FLogPane = new TFrmMainLogPane(client);
    body->addWidget(FLogPane);
    column->addLayout(body, 1);
    setCentralWidget(client);

    // The log pane keeps the width it had; the pages take what is left of 1080.
    bool ok = false;
    int width = FProps.Value(kLogWidth).toInt(&ok);
    if (!ok || width < kMinLogWidth || width > kMaxLogWidth)
        width = TFrmMainLogPane::DefaultWidth;
    FLogWidth = width;
    FLogPane->setFixedWidth(FLogWidth);
    FLeftColumn->setFixedWidth(ClientWidth - FLogWidth);
    SetClientWidth(ClientWidth);
}

void TFrmMain::SetClientWidth(int width)
{
    setFixedSize(width, ClientHeight);
}

void TFrmMain::FormCreate()
{
    // Serial mode with the address text box, the serial search, no network boxes.
    FActions.ActionUartSearch->setEnabled(true);
    FActions.ActionSearch->setEnabled(false);
    FDeviceBar->dxBarButtonUartSearch->show();
    FDeviceBar->cxLookupUDPSearch->hide();
    FDeviceBar->cxButtonUDPSearch->hide();
    FDeviceBar->cxTextEditUart->show();
    FDeviceBar->cxLookupUartSearch->hide();
    FToolbar->SetUartSwitchAction(FActions.ActionUartOpen);

    RestoreProperties();
    FillLineSettingBoxes();

    auto sendTimer = std::make_unique<TQtTickTimer>(10);
    auto refreshTimer = std::make_unique<TQtTickTimer>(1000);
    FSendTimer = sendTimer.get();
    FRefreshTimer = refreshTimer.get();
    FCore =
        std::make_unique<TDeviceCore>(*this, FLogPane->cxRichEditLog, std::move(sendTimer), std::move(refreshTimer));
    // The report pane and the logic rows show and read numbers with the desktop's
    // decimal separator.
    FCore->SetNumberLocale(QLocale());
    bool ok = false;
    const int refresh = FProps.Value(kRefreshInterval).toInt(&ok);
    if (ok && refresh >= 100 && refresh <= 60000)
        FRefreshTimer->SetInterval(refresh);
    const int send = FProps.Value(kSendInterval).toInt(&ok);
    if (ok && send >= 1 && send <= 60000)
        FSendTimer->SetInterval(send);
    // A module IP typed into the network lookup box stands for a search result.
    FCore->SetNetDeviceLookup([this](const QString& ip) { return NetDeviceId(ip); });
    CreateSearch();

    FLanguages.SetWarningSink([this](const QString& text) { WarnLog(text); });
    FLanguages.BuildLanguageMenu();
    FToolbar->BuildLanguageMenu(FLanguages.Menu());
    SelectLanguage(FLanguages.FindLanguageIndex([this] {
        const qint32 stored = Settings().Sys.SystemLocale();
        return stored == -1 ? FHooks.SystemLocale() : stored;
    }()));

    FInstanceCount = FHooks.CountInstances();
    InstanceCount = FInstanceCount;
}

void TFrmMain::RestoreProperties()
{
    TFrmMainToolbar* t = FToolbar;
    for (QComboBox* box : {static_cast<QComboBox*>(t->dxBarComboCommName), t->dxBarComboBaud, t->dxBarComboFC}) {
        const QString key = TextProperty(box->objectName());
        if (FProps.Has(key))
            box->setCurrentText(FProps.Value(key));
    }
}

void TFrmMain::FillLineSettingBoxes()
{
    // Each box lists the channel's names and shows the stored text when it is one of
    // them, else the default ("None", "_8", "_1").
    const struct {
        QComboBox* box;
        int (*fill)(QStringList&, int);
    } boxes[] = {{FToolbar->dxBarComboParity, FillParityNames},
                 {FToolbar->dxBarComboByteSize, FillByteSizeNames},
                 {FToolbar->dxBarComboStopBits, FillStopBitsNames}};
    for (const auto& b : boxes) {
        QStringList names;
        const int def = b.fill(names, -1);
        b.box->clear();
        b.box->addItems(names);
        const int stored = names.indexOf(FProps.Value(TextProperty(b.box->objectName())));
        b.box->setCurrentIndex(stored >= 0 ? stored : def);
    }
}

void TFrmMain::StoreProperties()
{
    FProps.SetValue(kLogWidth, QString::number(FLogPane->isVisible() || FALogWidth == 0 ? FLogWidth : FALogWidth));
    TFrmMainToolbar* t = FToolbar;
    for (QComboBox* box : {static_cast<QComboBox*>(t->dxBarComboCommName), t->dxBarComboBaud, t->dxBarComboParity,
                           t->dxBarComboByteSize, t->dxBarComboStopBits, t->dxBarComboFC})
        FProps.SetValue(TextProperty(box->objectName()), box->currentText());
    if (FSendTimer)
        FProps.SetValue(kSendInterval, QString::number(FSendTimer->Interval()));
    if (FRefreshTimer)
        FProps.SetValue(kRefreshInterval, QString::number(FRefreshTimer->Interval()));
    FProps.Store(); // only while active: a second running copy never stores
}

void TFrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!FFormShown) {
        FFormShown = true;
        FormShow();
        if (!FTerminateRequested) {
            if (QScreen* s = screen())
                move(s->availableGeometry().center() - frameGeometry().center() + pos());
        }
    }
}

void TFrmMain::FormShow()
{
    FFormShown = true;
    TProcessValues& g = G();
    FDeviceBar->dxBarEditTcpSPort->setText(QString::number(g.GNetPort));

    // A number that names no model (none stored, or a hand-edited Cfg.ini) is a first
    // start: laying out "no model" would show every row of every model at once.
    if (!IsModelNumber(g.GSelectType)) {
        // The second thermometer looks inactive whatever happens next.
        TLayout grey;
        grey.inactive.insert(QStringLiteral("AbThermometer3"));
        FIoPage->ApplyLooks(grey);
        // Made and freed here: its controls share names with the window's.
        TFrmSelect dialog(LookupByKey, this);
        bool terminate = false;
        connect(&dialog, &TFrmSelect::TerminateApplication, this, [&terminate] { terminate = true; });
        const int result = FHooks.RunSelect(dialog);
        if (terminate || dialog.TerminateRequested()) {
            FTerminateRequested = true;
            QTimer::singleShot(0, this, &QWidget::close);
            return;
        }
        if (result < 11 || result > 19)
            return; // no model this run: no layout, no register map
        g.GSelectType = result;
    }

    FLayout = FCore->ApplyModel(g.GSelectType, FileVersion());
    ApplyLayout(FLayout);
    TrendModelChanged();

    cxPageControl1->tabBar()->hide();
    actionTab1Execute();
    if (Settings().Sys.SystemLogShow() == 1)
        ActionShowLogExecute();
    else
        ActionHideLogExecute();
    FDeviceBar->cxTextEditUart->setText(QString::number(g.GDevId));
    FDeviceBar->dxBarEditSearchWord->setText(FLayout.searchWord);
    ApplySearchParams();
    TranslationChanged();
}

void TFrmMain::ApplyLayout(const TLayout& layout)
{
    setWindowTitle(layout.title);
    FParamPage->SetModel(G().GSelectType);
    FParamPage->ShowGrid(FCore->Grid());
    FParamPage->ApplySplitterLayout(layout);
    TVerticalGrid* grid = FParamPage->cxVerticalGridParams;
    for (auto it = layout.visible.cbegin(); it != layout.visible.cend(); ++it) {
        const QString& name = it.key();
        if (grid->HasRow(name) || grid->HasCategory(name) || name.startsWith(QLatin1String("RzSplitter1:")))
            continue; // the grid model and the splitter carry these
        if (QWidget* w = findChild<QWidget*>(name))
            w->setVisible(it.value());
    }
    FIoPage->SetLabel6Width(layout.label6Width);
    FIoPage->ApplyLooks(layout);
    FIoPage->ShowAll(FCore->Io());
    FParamPage->RzSpacerReset->setVisible(layout.Visible(QStringLiteral("cxButtonReset"), false));
    const auto conversionError = [this](const QString& text) { FHooks.ConversionError(text); };
    FParamPage->cxGroupBoxReportParam->Bind(FCore.get(), conversionError);
    FParamPage->cxGroupBoxReportParam->Refresh();
    FParamPage->cxGroupBoxCondition->BuildLogicRows(FCore.get(), conversionError);
}

void TFrmMain::closeEvent(QCloseEvent* event)
{
    // FormClose: only a sole running copy writes what all copies share.
    ApplyClosingRules(FInstanceCount, FLanguages, {&FProps});
    FCore->CloseSearchAndReadWrite();
    event->accept();
}

// ---- Language ------------------------------------------------------------------------

void TFrmMain::SelectLanguage(int index)
{
    FLanguages.SelectLanguage(index);
    FToolbar->MarkCurrentLanguage(index);
    // A menu item's click gets here while that item is still emitting its signal: the
    // menu, which deletes its items when rebuilt, is rebuilt once that has returned.
    if (!FLanguageMenuQueued) {
        FLanguageMenuQueued = true;
        QTimer::singleShot(0, FToolbar, [this] {
            FLanguageMenuQueued = false;
            FToolbar->BuildLanguageMenu(FLanguages.Menu());
        });
    }
    FToolbar->dxBarLargeButtonLang->setToolTip(FLanguages.LanguageHint());
}

void TFrmMain::TranslationChanged()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ApplyCaptions(this, CaptionsFor(G().GSelectType));
    // The module information labels keep the values read under their new captions.
    FIoPage->SetInfoCaptions(ResStr(TRes::resCptcxLabelDevName), ResStr(TRes::resCptcxLabelMCUVerS),
                             ResStr(TRes::resCptcxLabelMCUVerH));
    // The tooltips of values not read or no longer live speak the new language too.
    if (FCore)
        FIoPage->ShowAll(FCore->Io());
    // The serial search button swaps its two actions during a scan: both carry the
    // language's texts, and the button shows the one it holds now.
    FActions.ActionUartSearch->setText(ResStr(TRes::resCptcxLabelSearch));
    FActions.ActionUartStop->setText(OwnResStr(TOwnRes::resCptActionUartStop));
    cxPageControl1->setTabText(2, OwnResStr(TOwnRes::resCptTrend));
    FDeviceBar->cxButtonTrend->setText(OwnResStr(TOwnRes::resCptTrend));
    FParamPage->cxButtonSaveConfig->setText(OwnResStr(TOwnRes::resCptSaveConfig));
    FParamPage->cxButtonLoadConfig->setText(OwnResStr(TOwnRes::resCptLoadConfig));
    FTrendPage->Retranslate();
    NameTrendSeries();
    ShowStats();
    SetNetConnected(FNetConnected);
    if (QAction* held = FDeviceBar->dxBarButtonUartSearch->defaultAction())
        FDeviceBar->dxBarButtonUartSearch->setText(held->text());
    const qint32 locale = CurrentLocaleId();
    if (FCore)
        FCore->SetLabelLocale(locale < 0 ? 0 : locale);
    // The switch's state texts follow the language too ("开"/"关", "on"/"off").
    FIoPage->dxToggleSwitch1->SetStateTexts(ResStr(TRes::resrbOn), ResStr(TRes::resrbOff));
    FParamPage->cxGroupBoxCondition->Retranslate();
    FLogPane->RawConsole->RzToolbar4Resize();
    QApplication::restoreOverrideCursor();
}
