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
#include <vector>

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
//
// Front ends start with the intent methods (UseNetModule, UseSerialPort, ReadAll,
// PollOnce, EditRow, Submit), then call the window's named events below; each says
// what it writes. The parts are handed out as const views only.
// Requests go out on ActiveLink(), chosen by the connection mode in one place.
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

    // ---- What front ends do ----------------------------------------------------
    // Use the module at `ip`:`port`, device address `devId`, over the network: the
    // network mode is taken when it is not the mode in use, GDevIp, GNetPort and
    // GDevId are set, and the connection is made (a connection to that very module
    // stands). Waits up to `waitMs` beyond the channel's own 300 ms for the
    // connection to come up; true when it is up.
    bool UseNetModule(const QString& ip, quint16 port, int devId, int waitMs = 0);
    // Forget the network module: no lookup text, the connection closed.
    void DropNetModule();
    // Use device `devId` on serial port `name`: the serial mode is taken, the
    // address set and the port opened with the settings boxes' texts (as
    // ActionUartOpenExecute). True when the port is open.
    bool UseSerialPort(const QString& name, int devId, const QString& baudText,
                       const QString& parity = QStringLiteral("None"), const QString& byteSize = QStringLiteral("_8"),
                       const QString& stopBits = QStringLiteral("_1"));
    // Read every parameter of the chosen module (the read button): queues a read of
    // every shown row and every dictionary entry, and sends the first.
    void ReadAll() { dxBarLargeButtonQueryClick(); }
    // Poll the IO once (one auto-refresh tick, its first request sent at once).
    // False, with a warning, when nothing could be queued.
    bool PollOnce();
    // Read the report settings and the logic rows of the chosen module (the report
    // pane and logic rows show them). False, with a warning, when not connected.
    bool ReadReportAndLogic();
    // Read logic row `row` (0..7) alone. False, with a warning, when not connected;
    // false when the model has no such row.
    bool ReadLogicRow(int row);
    // The grid's edit event by row name (objectName or alias): `text` goes into
    // editor `editor` and the row is written when the value is accepted.
    // NoBinding for a row the grid does not have.
    TEditResult EditRow(const QString& name, int editor, const QString& text);
    // The same with every editor's text given in order (the first values.size()
    // editors), then editor `editor` committed.
    TEditResult EditRow(const QString& name, const QStringList& values, int editor = 0);
    // Queue `requests` in order behind any waiting ones and send the next one due.
    // Replies arrive as FrameReceived; a request given up as RequestFailed. Requests
    // to an address outside 1..253 are refused with a warning, none of them queued.
    void Submit(std::vector<std::unique_ptr<TDataBind>> requests);
    void Submit(std::unique_ptr<TDataBind> request);
    // Drop every waiting request, the one in flight included (its late reply is
    // then a stale one).
    void CancelRequests();
    // The longest the waiting requests may take: each its sending tick and its
    // waiting ticks at the slowest pacing of the active link (a long write).
    int QueueDrainMs();

    // ---- Connection modes and the serial port ------------------------------------
    // Serial mode: GUseUart set, the queue emptied, auto-refresh stopped, TCP closed.
    void ActionUseUartExecute();
    // Network mode: GUseUart cleared, scan ended, queue emptied, auto-refresh
    // stopped, the serial port closed.
    void ActionUseTcpExecute();
    // Opens the port with the settings boxes' texts (a baud text that is not a
    // positive whole number opens at 115200); the link statistics start over.
    bool ActionUartOpenExecute(const QString& name, const QString& baudText, const QString& parity,
                               const QString& byteSize, const QString& stopBits);
    // Closes the port, ends a scan and empties the queue.
    void ActionUartCloseExecute();
    // True when a request may go out: the link is ready (a network module is
    // connected on demand) and a device address is chosen; warns otherwise.
    bool CheckConnection();
    // Writes a warning to the active link's log and emits Warning.
    void WarnLog(const QString& text) override;
    // Stops auto-refresh and leaves any scan or upgrade routing (GSerialMode normal).
    void CloseSearchAndReadWrite();

    // ---- Parameter reads and writes -----------------------------------------------
    // The read button: queues a read of every shown row and dictionary entry.
    void dxBarLargeButtonQueryClick();
    // The grid's edit event: `row` already holds the committed value of `editor`;
    // writes the row's registers (function 16) when the value is accepted.
    TEditResult cxVerticalGridParamsEditValueChanged(TGridRow* row, int editor);

    // ---- Module commands ------------------------------------------------------------
    // Restart: ModuleCommand::Restart to the command register.
    void cxButtonRestartClick();
    // Factory reset: ModuleCommand::FactoryReset to the command register.
    void cxButtonResetClick();
    // Restore defaults: ModuleCommand::RestoreDefaults to the settings command register.
    void cxButtonRestoreClick();
    // Save as defaults: ModuleCommand::SaveAsDefaults (0xAAAA) to the settings command register.
    void cxButtonSetClick();
    // Sets the module clock to `now` (8 BCD bytes to the clock register).
    void cxButtonTimingClick(const QDateTime& now = QDateTime::currentDateTime());
    // Changes the Modbus address: `ask` shows the input dialog and returns the
    // answer, nothing when cancelled; writes the address register and then
    // ModuleCommand::Restart, both to the old address, and forgets the chosen address.
    void cxButtonModbusClick(const std::function<std::optional<QString>()>& ask);

    // ---- Serial address scan and address entry ------------------------------------
    // Starts a scan: one read of the name register at every address 1..253.
    void ActionUartSearchExecute();
    // Stops a scan: the queue emptied, the line back to normal routing.
    void ActionUartStopExecute();
    // The scan result list's choice: its number becomes GDevId.
    void cxLookupUartSearchPropertiesChange(const QString& text);
    // A key in the scan result list: a digit starts an address of one's own.
    void cxLookupUartSearchKeyPress(QChar key);
    // The address box: its whole number becomes GDevId (0 for none).
    void cxTextEditUartPropertiesChange(const QString& text);
    // A serial scan is under way: its requests are still being sent.
    bool Scanning() const;
    // The TCP port box "TCPS端口".
    void dxBarEditTcpSPortChange(const QString& text);
    // The network lookup box's text (the chosen module's IP; a text that is not
    // empty becomes GDevIp).
    void SetNetLookupText(const QString& text);
    // The network search results (ClientDataSet2): DevID of a module by its IP.
    void SetNetDeviceLookup(std::function<std::optional<int>(const QString& ip)> lookup)
    {
        FFindNetDevice = std::move(lookup);
    }

    // ---- IO panel ------------------------------------------------------------------------
    // Mouse-down on output switch `number`: writes the opposite of its state (function 5).
    void AbToggleSwitch1MouseDown(int number);
    // Writes output `number` to `on` by the switch rule (the switch is shown in the
    // opposite state first, then clicked).
    void SetOutput(int number, bool on);
    // The auto-refresh switch: starts or stops the refresh timer.
    void dxToggleSwitch1Click(bool on);
    // One refresh tick: queues a read of every refresh entry (DI, DO, analog, clock).
    void tmrRefreshTimer();
    bool AutoRefresh() const { return FAutoRefresh; }

    // Active report pane (DeviceCoreReport.cpp). The window and the CLI put the
    // typed texts and choices into Report() and call these; every value sent is
    // checked against its range first, and a refused value writes nothing.
    TReportPaneState& Report() { return FReport; }
    TWriteOutcome WriteReportRegister(quint16 reg, quint16 value);
    TWriteOutcome WriteReportRange(quint16 reg, quint16 mode, quint16 lowest, quint16 highest);
    // The range of a panel with its trigger mode: by default the pane's rule (1 when
    // inside is chosen, else 2), or `mode` as it stands (a module's own, kept). An
    // empty temperature box writes nothing (Empty, with a warning).
    TWriteOutcome WriteTempRange(std::optional<quint16> mode = std::nullopt);
    TWriteOutcome SendAIRange(int channel, std::optional<quint16> mode = std::nullopt);
    TWriteOutcome WriteAIReportMask();
    // Enter in a change box: channel 0 is the temperature box.
    TWriteOutcome WriteReportChange(int channel);
    // What the range write (SendAIRange, channel 0: WriteTempRange) or the change
    // write of a panel would meet in its boxes, checked as those writes check them
    // but without writing, warning or emptying a box: nothing when it would go out.
    std::optional<TWriteOutcome> CheckReportRange(int channel) const;
    std::optional<TWriteOutcome> CheckReportChange(int channel) const;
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

    // Raw frame console: hex text sent as typed or with a CRC appended, on the
    // active link, outside the queue.
    void SendRawFrame(const QString& text, bool addCrc);

    // The device addresses requests may go to.
    static constexpr int FirstDeviceAddress = 1;
    static constexpr int LastDeviceAddress = 253;

    // ---- Internal steps of the read button ------------------------------------------
    // Front ends call ReadAll or dxBarLargeButtonQueryClick; tests drive these alone.
    // The serial read: checks the port and the address, then QueryData.
    void UartQueryData();
    // The network read: connects to the chosen module when needed, then QueryData.
    void TCPQueryData();
    // Queues a read of every shown row and every readable dictionary entry of device
    // `vDevId` and sends the first; an address outside 1..253 (0: none chosen) is
    // refused with a warning, as Submit refuses a request to one.
    void QueryData(int vDevId);

    // The locale of the label texts (1033, 2052, 0 for none).
    void SetLabelLocale(int locale) { FLabelLocale = locale; }
    // The locale the report pane and the logic rows show and read numbers in: its
    // decimal separator, never a group separator. The C locale ("." always) until a
    // front end sets another (the window: the desktop's).
    void SetNumberLocale(const QLocale& locale) { FNumberLocale = locale; }
    const QLocale& NumberLocale() const { return FNumberLocale; }

    // ---- Parts, read-only (the window's views, the CLI's reports and tests read
    // them; every change goes through the methods above) --------------------------
    // The link requests go out on: MyComm in serial mode, ClientSocket1 otherwise.
    IRtuLink& ActiveLink();
    // Serial mode: requests go out on the serial port (else on the TCP connection).
    bool OnSerialLine() const;
    const TCommCtrl& MyComm() const { return FComm; }
    const TTcpChannel& ClientSocket1() const { return FTcp; }
    TRichEditCtrl* LogCtrl() const { return FLogCtrl.get(); }
    const TGridModel& Grid() const { return FGrid; }
    const TRegisterMap& Map() const { return FMap; }
    const TRequestQueue& Queue() const { return FQueue; }
    const TResponseDispatcher& Dispatcher() const { return FDispatcher; }
    const TIoPanelState& Io() const { return FIo; }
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
    // A full read (QueryData) is over and requests of it went unanswered (timed out,
    // dropped when the queue gave up, or lost with the connection): `unanswered` of
    // its `requests`. A read the user ends (a port closed, a mode change) without a
    // time-out is no failure.
    void FullReadFailed(int unanswered, int requests);

private:
    // IQueueHost
    IRtuLink& Link() override { return ActiveLink(); }
    void RequestSent(const TDataBind& request) override;
    void QueueRanEmpty() override;
    void ScanSentLast() override;
    void RestoreOutputSwitch(int number, bool on) override;
    void GaveUp() override;
    void TimedOut(const TDataBind& request) override;
    int SendHoldMs(const TDataBind& head) override;
    // IDispatchHost
    void ReadPause() override;
    int LabelLocale() const override { return FLabelLocale; }
    void Refused(const TDataBind& request) override;
    void ReplySeen(TReplySeen kind) override;
    void CountCrcError();
    void NetConnectedChanged(bool connected);

    // Connects to the chosen network module (GDevIp, GNetPort) when no connection
    // stands; the search results then name its device address. Warns and returns
    // false when no module is chosen.
    bool ConnectNetModule();
    // The device address the search results give `ip`, else that of the module
    // chosen by UseNetModule when it is the one.
    std::optional<int> NetDeviceOf(const QString& ip) const;
    void ClientSocket1Lost();
    void MyCommLost();
    // The connection the IO values came over ended: they are no longer live.
    void LinkEnded();
    // What a request that went unanswered (or a read the module refused) fed on the
    // IO panel is no longer live.
    void ValuesNotAnswered(const TDataBind& request);
    void ReportLost(const QString& what, int unanswered);
    // A request of the full read under way went unanswered.
    void MarkReadFailed();
    // Tells FullReadFailed once a full read's requests have all left the queue.
    void FullReadEnded();

    void OnReply(QObject* sender, const TrModbusRtuRcv& reply);
    bool SendCommand(quint16 key, quint16 value);
    void StopAutoRefresh();
    // Warns and returns true while a scan runs: other traffic would take the line out
    // of scan mode and leave the remaining scan requests waiting for replies.
    bool RefusedWhileScanning();
    // A scan whose requests are dropped by a port close or a mode change ends.
    void EndScan();
    void SetDevId(int id, bool warnOutOfRange);
    // Warns and returns true for an address no request may go to.
    bool RefusedAddress(int devId);
    // A number box checked for a write: empties the box and warns when out of range,
    // warns when it is empty and `emptyRefused`.
    TWriteOutcome CheckBox(QString& box, ReportCodec::TReportKind kind, quint16& value, bool emptyRefused = false);
    // The same check without a side effect.
    TWriteOutcome BoxValue(const QString& box, ReportCodec::TReportKind kind, quint16& value, bool emptyRefused) const;
    // The panel of an analog channel with its kind; false when the model has no such
    // channel or the channel neither kind.
    bool AnalogPanel(int channel, bool& isCurrent) const;
    // The panel of channel 0 (temperature) or 1..4 with the kinds of its range and
    // change boxes; nothing when the model has no such channel.
    const TReportPaneState::TPanel* PanelOf(int channel, ReportCodec::TReportKind& range,
                                            ReportCodec::TReportKind& change) const;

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
    // The full read under way: from QueryData until the queue runs empty (pending),
    // then until that is told (ending).
    struct TFullRead {
        bool pending = false;
        bool ending = false;
        bool failed = false;
        int requests = 0;
        int replies = 0; // answers and refusals seen meanwhile
    };
    TFullRead FRead;
    QElapsedTimer FStatsClock;
    int FLabelLocale = 0;
    QLocale FNumberLocale = QLocale::c();
    QString FNetLookupText;
    // The module UseNetModule chose: its IP and device address.
    QString FChosenIp;
    int FChosenId = 0;
    QString FAddressText;
    QString FSerialLookupText;
    std::function<std::optional<int>(const QString&)> FFindNetDevice;
    TReportPaneState FReport;
    TLogicRowsState FLogic;

    // Tests reach the parts behind the public API through this one door
    // (tests/support/CoreInternals.h), so that reaching in stays visible.
    friend struct TCoreInternals;
};
