#pragma once
#include "GridModel.h"
#include "IoChannels.h"
#include "IoPanelState.h"
#include "LinkStats.h"
#include "LogicRowsState.h"
#include "MainView.h"
#include "ModelLayout.h"
#include "RegisterMap.h"
#include "ReportPaneState.h"
#include "RequestQueue.h"
#include "ResponseDispatcher.h"
#include "ScanList.h"
#include "TickTimer.h"
#include "WriteOutcome.h"
#include "link/CommCtrl.h"
#include "link/TcpChannel.h"
#include "log/RichEditCtrl.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

// What became of a grid edit: only Sent puts a write on the queue.
enum class TEditResult {
    Sent,
    NotConnected, // the connection check failed (it warned)
    NoBinding,    // the editor belongs to no bound row
    Refused,      // the value was refused with a warning
    Empty,        // an empty editor of a row that writes nothing then
    NotWritten,   // the row's type is never written
};

// The non-widget half of the main window: it owns the serial channel MyComm, the TCP
// channel ClientSocket1, the window's own log view FLogCtrl, the register map, the
// request queue with its timer TimerSend, the dispatcher, the IO panel state and the
// scan list, and carries the main window's commands under their names. The GUI and
// the CLI drive this one object; what it shows goes through IMainView.
class TDeviceCore : public QObject, private IQueueHost, private IDispatchHost {
    Q_OBJECT
public:
    // Timers may be given (tests drive manual ones); by default real ones are made.
    TDeviceCore(IMainView& view, ILogPane* pane, std::unique_ptr<ITickTimer> sendTimer = nullptr,
                std::unique_ptr<ITickTimer> refreshTimer = nullptr, QObject* parent = nullptr);
    ~TDeviceCore() override;

    // The first showing's model part: lays the model out (grid rows as data) and
    // builds its register map for the channel flags in G(). Returns the layout for
    // the widgets.
    TLayout ApplyModel(int model, const QString& fileVersion = QString());

    // Connection modes and the serial port.
    void ActionUseUartExecute();
    void ActionUseTcpExecute();
    // Opens the port with the settings boxes' texts (a baud text that is not a
    // positive whole number opens at 115200).
    bool ActionUartOpenExecute(const QString& name, const QString& baudText, const QString& parity,
                               const QString& byteSize, const QString& stopBits);
    void ActionUartCloseExecute();
    bool CheckConnection();
    void WarnLog(const QString& text) override;
    void CloseSearchAndReadWrite();

    // Parameter reads and writes.
    void dxBarLargeButtonQueryClick();
    void UartQueryData();
    void TCPQueryData();
    void QueryData(int vDevId);
    // The grid's edit event: `row` already holds the committed value of `editor`.
    TEditResult cxVerticalGridParamsEditValueChanged(TGridRow* row, int editor);

    // Module commands.
    void cxButtonRestartClick();
    void cxButtonResetClick();
    void cxButtonRestoreClick();
    void cxButtonSetClick();
    void cxButtonTimingClick(const QDateTime& now = QDateTime::currentDateTime());
    // `ask` shows the input dialog and returns the answer, nothing when cancelled.
    void cxButtonModbusClick(const std::function<std::optional<QString>()>& ask);

    // Serial address scan and address entry.
    void ActionUartSearchExecute();
    void ActionUartStopExecute();
    void cxLookupUartSearchPropertiesChange(const QString& text);
    void cxLookupUartSearchKeyPress(QChar key);
    void cxTextEditUartPropertiesChange(const QString& text);
    // A serial scan is under way: its requests are still being sent.
    bool Scanning() const;
    // The TCP port box "TCPS端口".
    void dxBarEditTcpSPortChange(const QString& text);
    // The network lookup box's text (the chosen module's IP).
    void SetNetLookupText(const QString& text) { FNetLookupText = text; }
    // The network search results (ClientDataSet2): DevID of a module by its IP.
    void SetNetDeviceLookup(std::function<std::optional<int>(const QString& ip)> lookup)
    {
        FFindNetDevice = std::move(lookup);
    }

    // IO panel.
    void AbToggleSwitch1MouseDown(int number);
    // Writes output `number` to `on` by the switch rule (the switch is shown in the
    // opposite state first, then clicked).
    void SetOutput(int number, bool on);
    void dxToggleSwitch1Click(bool on);
    void tmrRefreshTimer();
    bool AutoRefresh() const { return FAutoRefresh; }

    // Active report pane (DeviceCoreReport.cpp). The window and the CLI put the
    // typed texts and choices into Report() and call these; every value sent is
    // checked against its range first, and a refused value writes nothing.
    TReportPaneState& Report() { return FReport; }
    TWriteOutcome WriteReportRegister(quint16 reg, quint16 value);
    TWriteOutcome WriteReportRange(quint16 reg, quint16 mode, quint16 lowest, quint16 highest);
    TWriteOutcome WriteTempRange();
    TWriteOutcome SendAIRange(int channel);
    TWriteOutcome WriteAIReportMask();
    // Enter in a change box: channel 0 is the temperature box.
    TWriteOutcome WriteReportChange(int channel);
    // Mouse-up of a type button (change or range) or a trigger button (inside or
    // outside the range); channel 0 is the temperature panel.
    TWriteOutcome ReportTypeMouseUp(int channel, bool isCurrent, quint16 type);
    TWriteOutcome ReportTriggerMouseUp(int channel, bool isCurrent, quint16 trigger);
    // Mouse-up of the enable boxes, which have already taken `ticked`.
    TWriteOutcome CheckBoxEnableDoMouseUp(bool ticked);
    TWriteOutcome CheckBoxEnableDIMouseUp(bool ticked);
    TWriteOutcome CheckBoxEnableTempMouseUp(bool ticked);
    TWriteOutcome CheckBoxEnableAIMouseUp(int channel, bool isCurrent, bool ticked);
    // The read-back the view's ShowReport / ShowReportDELTA hand-offs forward.
    void ShowReport(quint16 reg, const QByteArray& data);
    void ShowReportDELTA(quint16 reg, const QByteArray& data);

    // Logic rows (DeviceCoreReport.cpp).
    TLogicRowsState& Logic() { return FLogic; }
    void BuildLogicRows();
    // Release over a row's enable box, before it changes: clearing a checked row
    // writes four zero registers.
    TWriteOutcome LogicEnableMouseUp(int row);
    TWriteOutcome LogicSetClick(int row);
    void ShowLogicCmd(quint16 key, const TLogicCmdData& data);

    // Raw frame console: hex text sent as typed or with a CRC appended.
    void SendRawFrame(const QString& text, bool addCrc);

    // The locale of the label texts (1033, 2052, 0 for none).
    void SetLabelLocale(int locale) { FLabelLocale = locale; }
    void SetBaudText(const QString& text) { FBaudText = text; }
    // The baud-rate text the serial line was opened with (it paces the requests).
    QString LineBaudText() const { return FBaudText; }

    TCommCtrl& MyComm() { return FComm; }
    TTcpChannel& ClientSocket1() { return FTcp; }
    TRichEditCtrl* LogCtrl() const { return FLogCtrl.get(); }
    TGridModel& Grid() { return FGrid; }
    const TRegisterMap& Map() const { return FMap; }
    TRequestQueue& Queue() { return FQueue; }
    TResponseDispatcher& Dispatcher() { return FDispatcher; }
    TIoPanelState& Io() { return FIo; }
    const TScanList& ClientDataSet1() const { return FScanList; }
    const TLayout& Layout() const { return FLayout; }
    int ExceptionTotal() const { return FDispatcher.ExceptionTotal(); }
    // The link statistics of the connection in use, since it was opened.
    const TLinkStats& Stats() const { return FStats; }
    // Starts the count over for the same connection.
    void ResetStats();
    // The analog channels an IO refresh reads on the current model.
    QList<TIoChannel> ActiveChannels() const { return IoChannels::Active(FIo.Model(), FLayout, FMap); }

Q_SIGNALS:
    // Every checked reply a channel hands over, before it is dispatched.
    void FrameReceived(const TrModbusRtuRcv& reply);
    // A removal left the request queue empty.
    void QueueIdle();
    // A warning went to the log of the active channel (WarnLog).
    void Warning(const QString& text);
    // A request was given up: no reply in time, or refused by the module.
    void RequestFailed(const TDataBind& request);
    // The connection (TCP, or a serial port that vanished) was lost; `text` is the
    // warning that says so and how many requests went unanswered.
    void ConnectionLost(const QString& text);
    // The link statistics changed.
    void StatsChanged();
    // An IO refresh round is over and at least one of its reads was answered: the IO
    // state holds this round's values (where a read went unanswered, the last ones).
    void RefreshCompleted();

private:
    // IQueueHost
    void SendSerial(const TDataBind& request) override;
    void SendTcp(const TDataBind& request) override;
    QString BaudText() const override { return FBaudText; }
    void QueueRanEmpty() override;
    void ScanSentLast() override;
    void RestoreOutputSwitch(int number, bool on) override;
    void GaveUp() override;
    void TimedOut(const TDataBind& request) override;
    int SendHoldMs() override;
    // IDispatchHost
    void ReadPause() override;
    int LabelLocale() const override { return FLabelLocale; }
    void Refused(const TDataBind& request) override { Q_EMIT RequestFailed(request); }
    void ReplySeen(TReplySeen kind) override;
    void CountCrcError();
    void NetConnectedChanged(bool connected);

    void ClientSocket1Lost();
    void MyCommLost();
    void ReportLost(const QString& what, int unanswered);

    void OnReply(QObject* sender, const TrModbusRtuRcv& reply);
    void EnqueueAndTick(std::unique_ptr<TDataBind> request);
    bool SendCommand(quint16 key, quint16 value);
    void StopAutoRefresh();
    // Warns and returns true while a scan runs: other traffic would take the line out
    // of scan mode and leave the remaining scan requests waiting for replies.
    bool RefusedWhileScanning();
    // A scan whose requests are dropped by a port close or a mode change ends.
    void EndScan();
    void SetDevId(int id, bool warnOutOfRange);
    // A number box checked for a write: empties the box and warns when out of range.
    TWriteOutcome CheckBox(QString& box, ReportCodec::TReportKind kind, quint16& value);

    IMainView& FView;
    TCommCtrl FComm;
    TTcpChannel FTcp;
    std::unique_ptr<TRichEditCtrl> FLogCtrl;
    TGridModel FGrid;
    TRegisterMap FMap;
    TIoPanelState FIo;
    TScanList FScanList;
    TLayout FLayout;
    std::unique_ptr<ITickTimer> FSendTimer;
    std::unique_ptr<ITickTimer> FRefreshTimer;
    TRequestQueue FQueue;
    TResponseDispatcher FDispatcher;
    bool FAutoRefresh = false;
    TLinkStats FStats;
    bool FRefreshPending = false;
    int FRefreshAnswered = 0;
    QElapsedTimer FStatsClock;
    // After a serial time-out the next request waits for FQuietMs of line silence
    // (from FTimedOutAt on), so that a late reply cannot be taken for its answer.
    QElapsedTimer FTimedOutAt;
    int FQuietMs = 0;
    int FLabelLocale = 0;
    QString FBaudText = QStringLiteral("9600");
    QString FNetLookupText;
    QString FAddressText;
    QString FSerialLookupText;
    std::function<std::optional<int>(const QString&)> FFindNetDevice;
    TReportPaneState FReport;
    TLogicRowsState FLogic;
};
