#pragma once
#include "app/AppPaths.h"
#include "app/LanguageSwitcher.h"
#include "app/PropStore.h"
#include "app/ResourceStrings.h"
#include "device/MainView.h"
#include "model/ModelLayout.h"
#include "ui/FrmMainActions.h"

#include <QMainWindow>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QStandardItemModel;
class QTabWidget;
class TDevice;
class TDeviceCore;
class TUdpTrx;
class TFrmMainDeviceBar;
class TFrmMainIoPage;
class TFrmMainLogPane;
class TFrmMainParamPage;
class TFrmMainToolbar;
class TFrmMainTrendPage;
class TIoCsvRecorder;
class QLabel;
class QToolButton;
class TFrmSelect;
class TFrmConfigPreview;
class TFrmDevFwUp;
class TFwUpSvr;
class ITickTimer;

// The main window: toolbar, device bar, the IO and parameter pages and the log pane
// with the raw console. It wires the widgets to the device core (which owns the
// channels, the request queue, the register map and the commands) and shows what
// the core reports through IMainView. Every control's objectName is its form name.
class TFrmMain : public QMainWindow, public IMainView, public ITranslationListener {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 1080;
    static constexpr int ClientHeight = 713;

    // What the window asks of its surroundings; each has a default for the real
    // program, tests give their own.
    struct THooks {
        std::function<int(TFrmSelect& dialog)> RunSelect;         // modal run; the result
        std::function<void(const QUrl& url)> OpenUrl;             // the system's web browser
        std::function<std::optional<QString>()> AskModbusAddress; // nothing when cancelled
        std::function<qint32()> CountInstances;                   // running copies of the program
        std::function<qint32()> SystemLocale;                     // the system's language id
        // A file to record to, export to ("csv" or "png"); nothing when cancelled.
        std::function<std::optional<QString>(const QString& kind)> AskSaveFile;
        std::function<bool(const QString& path)> AskOverwrite;    // an existing file: replace it?
        std::function<void(const QString& text)> ConversionError; // the error box of a non-number
        // A configuration file to save to (true) or to load; nothing when cancelled.
        std::function<std::optional<QString>(bool save)> AskConfigFile;
        // Runs the preview of a configuration before it is written; the dialog's result.
        std::function<int(TFrmConfigPreview& dialog)> RunConfigPreview;
        std::function<bool()> FirewallActive;                     // a host firewall is on
        std::function<void(const QString& text)> FirewallMessage; // the box that says so
    };

    explicit TFrmMain(const TAppPaths& paths, THooks hooks = {}, QWidget* parent = nullptr);
    ~TFrmMain() override;

    // ---- Form events and commands, under their form names -------------------------
    void FormShow();
    bool FormShown() const { return FFormShown; }
    void ActionUseUartExecute();
    void ActionUseTcpExecute();
    void ActionUartOpenExecute();
    void ActionUartCloseExecute();
    void dxBarComboCommNameDropDown();
    void dxBarEditTcpSPortChange();
    void ActionShowLogExecute(); // "隐藏Log"
    void ActionHideLogExecute(); // "显示Log"
    void actionTab1Execute();
    void actionTab2Execute();
    void cxButtonTrendClick();
    // The "记录" toggle: asks for the file (never overwriting one unasked) and records
    // one row per refresh until switched off.
    void cxButtonRecordClick(bool on);
    void ExportTrendCsv();
    void ExportTrendPng();
    // "保存配置…": a full read of the module into a file. "载入配置…": the file held
    // against the module, a preview of what differs, then the ticked rows written and
    // read back (FrmMainConfig.cpp).
    void cxButtonSaveConfigClick();
    void cxButtonLoadConfigClick();
    bool CheckConnection();
    void WarnLog(const QString& text);
    void AddLog(const QString& AsText);
    void AddLog(const QString& sFormat, const QVariantList& Args);
    void cxBtnWebpageClick();
    void CloseSearchAndReadWrite();
    void dxBarLargeButton3Click();
    void dxBarLargeButtonQueryClick();
    void cxLookupUDPSearchPropertiesChange();
    // The network search (FrmMainSearch.cpp).
    void ApplySearchParams();
    void ActionSearchExecute();
    void dxBarButton1Click(); // " 清空搜索记录"
    void NewDevFound(TDevice* dev);
    // Works with the module at `ip`: device address `devId`, TCP to ip:port.
    void UseNetModule(const QString& ip, quint16 port, int devId);
    TUdpTrx& UdpTrx() { return *FUdpTrx; }
    // The found-device table behind the lookup: DevIP, DevName, DevMAC, DevID.
    const QStandardItemModel& FoundDevices() const { return *FFoundDevs; }
    void AbToggleSwitch1MouseDown(int number);
    void dxToggleSwitch1Click();
    void cxButtonSendHexClick();
    void cxButtonSendAddCRCClick();
    void cxButton1Click();
    void cxButton5Click();
    // The network upgrade: a new dialog on the one upgrade server.
    void dxBarLargeButtonEthFwUpClick();
    TFwUpSvr* FwUpSvr() const { return FISubject_FwUp.get(); }
    const std::vector<std::unique_ptr<TFrmDevFwUp>>& FwUpDialogs() const { return FFwUpDialogs; }
    void SelectLanguage(int index);
    void LanguageMenuItemClick(int tag) { SelectLanguage(tag); }
    void TranslationChanged() override;

    // ---- State ---------------------------------------------------------------------
    TDeviceCore& Core() { return *FCore; }
    TLanguageSwitcher& Languages() { return FLanguages; }
    TPropStore& Props() { return FProps; }
    const TLayout& Layout() const { return FLayout; }
    const TFrmMainActions& Actions() const { return FActions; }
    int ALogWidth() const { return FALogWidth; }
    qint32 Instances() const { return FInstanceCount; }
    // "选择产品类型" asked for a new start of the program (main starts it once the
    // settings are written).
    bool RestartRequested() const { return FRestartRequested; }
    // The program should end without showing the window (the selection dialog was closed).
    bool TerminateRequested() const { return FTerminateRequested; }

    TFrmMainToolbar* Toolbar() const { return FToolbar; }
    TFrmMainDeviceBar* DeviceBar() const { return FDeviceBar; }
    TFrmMainIoPage* IoPage() const { return FIoPage; }
    TFrmMainParamPage* ParamPage() const { return FParamPage; }
    TFrmMainLogPane* LogPane() const { return FLogPane; }
    TFrmMainTrendPage* TrendPage() const { return FTrendPage; }
    const TIoCsvRecorder* Recorder() const { return FRecorder.get(); }
    QLabel* StatsLabel() const { return FStatsLabel; }
    QTabWidget* PageControl() const { return cxPageControl1; }

    // The executable's file version "major.minor.release".
    static QString FileVersion();

    // ---- IMainView -----------------------------------------------------------------
    void RowValuesChanged(const TGridRow& row) override;
    void SetLabel(const QString& name, const QString& text) override;
    void SetProgress(int percent) override;
    void SetProgressVisible(bool visible) override;
    void SetTcpPortBox(quint16 port) override;
    void ShowWebpageButton() override;
    void IoPanelChanged(TIoPanelState::TPart part) override;
    void SetAutoRefresh(bool on) override;
    void ScanListChanged() override;
    void SetDeviceCount(const QString& count) override;
    void SetSearchAction(bool scanning) override;
    void ShowAddressLookup(bool lookup) override;
    void SetAddressText(const QString& text) override;
    void ClearAddressBoxes() override;
    void SetSerialPortOpen(bool open) override;
    void SetNetConnected(bool connected) override;
    void ConnectionModeChanged(bool serial) override;
    void ShowReport(quint16 start, const QByteArray& data) override;
    void ShowReportDELTA(quint16 start, const QByteArray& data) override;
    void ShowLogicCmd(quint16 key, const TLogicCmdData& cmd) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void BuildLayout();
    void ConnectSignals();
    void RestoreProperties();
    void StoreProperties();
    void FillLineSettingBoxes();
    void ApplyLayout(const TLayout& layout);
    void SetClientWidth(int width);
    std::optional<int> NetDeviceId(const QString& ip) const;
    std::optional<int> FoundDeviceId(const QString& ip) const;
    void CreateSearch();
    void ClearFoundDevices();
    void BuildTrendAndStatus();
    void ConnectTrend();
    void TrendModelChanged();
    void NameTrendSeries();
    void OnRefreshCompleted();
    void ShowStats();
    void StopRecording();
    void ConnectConfig();
    void SetConfigBusy(bool busy);

    TAppPaths FPaths;
    THooks FHooks;
    TFrmMainActions FActions;
    TPropStore FProps;
    TLanguageSwitcher FLanguages;
    ITickTimer* FSendTimer = nullptr;    // owned by the core
    ITickTimer* FRefreshTimer = nullptr; // owned by the core
    std::unique_ptr<TDeviceCore> FCore;
    TLayout FLayout;
    TUdpTrx* FUdpTrx = nullptr;               // child of the window
    QStandardItemModel* FFoundDevs = nullptr; // child of the window
    int FALogWidth = 0;
    int FLogWidth = 0; // width of the log pane while shown
    qint32 FInstanceCount = 0;
    bool FFormShown = false;
    bool FNetConnected = false;
    bool FRestartRequested = false;
    bool FLanguageMenuQueued = false;
    bool FTerminateRequested = false;

    TFrmMainToolbar* FToolbar = nullptr;
    TFrmMainDeviceBar* FDeviceBar = nullptr;
    QTabWidget* cxPageControl1 = nullptr;
    TFrmMainIoPage* FIoPage = nullptr;
    TFrmMainParamPage* FParamPage = nullptr;
    TFrmMainLogPane* FLogPane = nullptr;
    QWidget* FLeftColumn = nullptr;
    TFrmMainTrendPage* FTrendPage = nullptr;
    QLabel* FStatsLabel = nullptr;
    QToolButton* FResetStats = nullptr;
    std::unique_ptr<TIoCsvRecorder> FRecorder;
    // The upgrade server before its dialogs: they leave it when they go.
    std::unique_ptr<TFwUpSvr> FISubject_FwUp;
    std::vector<std::unique_ptr<TFrmDevFwUp>> FFwUpDialogs;
};
