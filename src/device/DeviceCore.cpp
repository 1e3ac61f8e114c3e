/*
 * Drives one module at a time over a serial port or a TCP connection. Reads, edits and commands
 * become request objects that wait in one queue and leave through the link a shared flag selects.
 * Replies from both links come back through one handler to the dispatcher, while the queue reports
 * time-outs back to this class. The device address, mode and network port live in the values
 * behind G(), so a change there affects the requests built next. ApplyModel has to run before
 * reads and commands, because they look up their registers in the map it binds. A hand-typed frame
 * goes past the queue.
 */
#include "DeviceCore.h"

#include "RequestBuilder.h"
#include "codec/GridRowEncoder.h"
#include "codec/ValueCodec.h"
#include "link/ProcessValues.h"
#include "link/RawFrame.h"
#include "model/ModelCatalog.h"
#include "util/CoreTexts.h"
#include "util/DelayMs.h"
#include "util/HexText.h"

namespace {
// Surrounding blanks are ignored, but the rest must be one decimal integer: " 12 " gives 12, while
// "", "12.5" and "12a" give nothing. Negative numbers pass, so callers check the range themselves.
std::optional<int> WholeNumber(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}
} // namespace

TDeviceCore::TDeviceCore(IMainView& view, ILogPane* pane, std::unique_ptr<ITickTimer> sendTimer,
                         std::unique_ptr<ITickTimer> refreshTimer, QObject* parent)
    : QObject(parent), FView(view), FSendTimer(sendTimer ? std::move(sendTimer) : std::make_unique<TQtTickTimer>(10)),
      FRefreshTimer(refreshTimer ? std::move(refreshTimer) : std::make_unique<TQtTickTimer>(1000)),
      FQueue(*this, *FSendTimer), FDispatcher(FQueue, FGrid, FIo, FScanList, view, *this)
{
    G().GTimeoutCount = 0;
    G().GUseUart = true;
    G().GSerialMode = smNormal;
    if (pane) {
        FComm.CreatLogCtrl(pane);
        FLogCtrl = std::make_unique<TRichEditCtrl>(pane, QString());
        FLogCtrl->HeadFilter = TsetHeadType{htLineType, htWhois, htTime};
        FLogCtrl->MsgFontSize = 12;
        FLogCtrl->DataHexAscType = haHex;
    }
    FTcp.SetLogCtrl(FLogCtrl.get());
    // Both links share the same handlers. The link is captured so that a reply reaches the
    // dispatcher together with the channel it came in on.
    for (IRtuLink* link : {static_cast<IRtuLink*>(&FComm), static_cast<IRtuLink*>(&FTcp)}) {
        connect(link, &IRtuLink::ReplyReceived, this, [this, link](const TrModbusRtuRcv& r) { OnReply(link, r); });
        connect(link, &IRtuLink::ReplyRejected, this, [this] { CountCrcError(); });
    }
    connect(&FTcp, &IRtuLink::Closed, this, &TDeviceCore::ClientSocket1Lost);
    connect(&FComm, &IRtuLink::Closed, this, &TDeviceCore::MyCommLost);
    FTcp.SetOnConnectedChanged([this](bool connected) { NetConnectedChanged(connected); });
    FStatsClock.start();
    FIo.SetObserver([this](TIoPanelState::TPart part) { FView.IoPanelChanged(part); });
    FQueue.SetOnEmpty([this] {
        if (FRefreshPending) {
            FRefreshPending = false;
            // The last read is taken off the queue before its data is decoded: tell
            // once the event that took it is over.
            if (FRefreshAnswered > 0)
                QMetaObject::invokeMethod(this, &TDeviceCore::RefreshCompleted, Qt::QueuedConnection);
        }
        if (FRead.pending) {
            // The request taken off last may still be counted as timed out (or the
            // connection as lost) once this removal is over: tell after that.
            FRead.pending = false;
            // Bridges the gap between the queue running empty and the queued call below:
            // MarkReadFailed still accepts a failure while this is set, so a time-out of the very
            // last request is not lost.
            FRead.ending = true;
            QMetaObject::invokeMethod(this, &TDeviceCore::FullReadEnded, Qt::QueuedConnection);
        }
        Q_EMIT QueueIdle();
    });
    FRefreshTimer->SetHandler([this] { tmrRefreshTimer(); });
    FQueue.Start(10);
}

TDeviceCore::~TDeviceCore()
{
    // The channels outlive the members their handlers reach: cut them loose first.
    disconnect(&FTcp, nullptr, this, nullptr);
    disconnect(&FComm, nullptr, this, nullptr);
    FTcp.SetOnConnectedChanged(nullptr);
    FTcp.Close();
    FTcp.SetLogCtrl(nullptr);
    if (FComm.OpenStatus())
        FComm.Close();
    FRefreshTimer->SetEnabled(false);
    // Taken away before the shutdown, so that a queue emptied there can no longer run the handler,
    // which emits signals and posts calls to this object.
    FQueue.SetOnEmpty(nullptr);
    FQueue.Shutdown();
}

// Rebuilds all that depends on the model, in dependency order: the layout fills the emptied grid,
// and BindRegisters is then handed that grid to tie its rows to registers. Binding before the grid
// is filled would leave the new rows without the bindings that reads and edits look for.
TLayout TDeviceCore::ApplyModel(int model, const QString& fileVersion)
{
    G().GSelectType = model;
    FLayout = ModelLayout::Build(model, G(), fileVersion);
    FGrid.Reset();
    ModelLayout::ApplyToGrid(FLayout, FGrid);
    FMap.BindRegisters(model, G(), FGrid);
    FIo.SetModel(model);
    FReport.Reset(model);
    BuildLogicRows();
    return FLayout;
}

// FrameReceived goes out before the dispatcher handles the reply, so a listener sees the frame
// while the queue is still as it was, and also sees frames that turn out to answer nothing.
void TDeviceCore::OnReply(QObject* sender, const TrModbusRtuRcv& reply)
{
    Q_EMIT FrameReceived(reply);
    FDispatcher.ReceiveDataAndShow(sender, reply);
}

// ---- IQueueHost / IDispatchHost -------------------------------------------------

bool TDeviceCore::OnSerialLine() const
{
    return G().GUseUart;
}

IRtuLink& TDeviceCore::ActiveLink()
{
    if (OnSerialLine())
        return FComm;
    return FTcp;
}

void TDeviceCore::RequestSent(const TDataBind& request)
{
    Q_UNUSED(request);
    FStats.RequestSent(FStatsClock.elapsed());
    Q_EMIT StatsChanged();
}

// An exception counts as a reply to a full read just as an accepted answer does. With 20 reads of
// which 17 are accepted, 2 refused and 1 times out, replies is 19 and the read is reported as
// failed with 1 of 20 unanswered. Refusals alone do not make a full read fail.
void TDeviceCore::ReplySeen(TReplySeen kind)
{
    if (FRead.pending && kind != TReplySeen::Unexpected)
        ++FRead.replies;
    switch (kind) {
    case TReplySeen::Accepted:
        // Told while the answered request is still the head.
        if (const TDataBind* head = FQueue.Head(); head && head->Trace)
            head->Trace->answered = true;
        FStats.ReplyAccepted(FStatsClock.elapsed());
        if (FRefreshPending)
            ++FRefreshAnswered;
        break;
    case TReplySeen::Exception: FStats.ExceptionReply(FStatsClock.elapsed()); break;
    case TReplySeen::Unexpected: FStats.UnexpectedReply(); break;
    }
    Q_EMIT StatsChanged();
}

void TDeviceCore::CountCrcError()
{
    FStats.CrcError();
    Q_EMIT StatsChanged();
}

// The connection name is handed back to the statistics. Without it the next reconnect to the same
// endpoint would look like a new module in NetConnectedChanged and clear the counts again.
void TDeviceCore::ResetStats()
{
    FStats.Reset(FStats.Connection());
    Q_EMIT StatsChanged();
}

void TDeviceCore::NetConnectedChanged(bool connected)
{
    // The reconnect after a time-out keeps the count: it is the same module.
    const QString endpoint = QStringLiteral("%1:%2").arg(FTcp.Address()).arg(FTcp.Port());
    if (connected && FStats.Connection() != endpoint) {
        FStats.Reset(endpoint);
        Q_EMIT StatsChanged();
    }
    if (!connected)
        LinkEnded();
    FView.SetNetConnected(connected);
}

void TDeviceCore::QueueRanEmpty()
{
    FView.SetProgressVisible(false);
}

void TDeviceCore::ScanSentLast()
{
    FView.SetSearchAction(false);
}

void TDeviceCore::RestoreOutputSwitch(int number, bool on)
{
    FIo.SetSwitch(number, on);
}

void TDeviceCore::GaveUp()
{
    MarkReadFailed();
    // The module has stopped answering: nothing it told is live any more.
    FIo.MarkStale();
    StopAutoRefresh();
}

// What becomes stale depends on the request: a coil write casts doubt on its one switch, a read on
// the panel part it would have filled, and a register write on nothing in the panel.
void TDeviceCore::ValuesNotAnswered(const TDataBind& request)
{
    if (request.Coil)
        FIo.MarkStale(TPanelTarget{TPanelTarget::Switches, request.Coil->number, 1});
    else if (request.Opera == Tread)
        FIo.MarkStale(request.Panel);
}

// A refusal is still an answer from a living module, so unlike TimedOut this neither fails a full
// read nor tells the link. The trace is marked before RequestFailed goes out, so that a listener
// finds it already set.
void TDeviceCore::Refused(const TDataBind& request)
{
    if (request.Trace)
        request.Trace->refused = true;
    // A refused coil write changed nothing: its switch shows what it showed.
    if (!request.Coil)
        ValuesNotAnswered(request);
    Q_EMIT RequestFailed(request);
}

void TDeviceCore::LinkEnded()
{
    FIo.MarkStale();
}

// The link is told last. Whatever it then does with the connection, the failed read, the stale
// values and the statistics are already recorded.
void TDeviceCore::TimedOut(const TDataBind& request)
{
    MarkReadFailed();
    ValuesNotAnswered(request);
    FStats.TimedOut();
    Q_EMIT StatsChanged();
    Q_EMIT RequestFailed(request);
    ActiveLink().RequestTimedOut();
}

// The link is asked about the frame with its CRC, since the hold concerns what goes over the line:
// the stored buffer is two bytes shorter than that.
int TDeviceCore::SendHoldMs(const TDataBind& head)
{
    return ActiveLink().SendHoldMs(AppendCrc(head.ToSendBuf));
}

// Any time-out or loss during a full read fails it, even that of a write queued in between,
// because the requests are not told apart here. Outside a full read nothing is marked.
void TDeviceCore::MarkReadFailed()
{
    if (FRead.pending || FRead.ending)
        FRead.failed = true;
}

// Reached from the queued call and from QueryData, whichever comes first; the other then finds
// ending cleared and returns, so the end is told once. The state is copied and reset before the
// signal, so a slot may start a new full read without having it wiped. Replies also count writes
// answered meanwhile: 10 reads with one time-out and 2 such writes give 11 replies, and qMax turns
// 10 - 11 into 0.
void TDeviceCore::FullReadEnded()
{
    if (!FRead.ending)
        return;
    const TFullRead read = FRead;
    FRead = {};
    if (read.failed)
        Q_EMIT FullReadFailed(qMax(0, read.requests - read.replies), read.requests);
}

// A connection lost while nothing was waiting is reported by its bare text and fails no read.
// Otherwise the text also gives the number of requests left without an answer.
void TDeviceCore::ReportLost(const QString& what, int unanswered)
{
    if (unanswered > 0)
        MarkReadFailed();
    FView.SetProgressVisible(false);
    const QString text = unanswered > 0 ? CoreText(TCoreText::Unanswered).arg(what).arg(unanswered) : what;
    WarnLog(text);
    Q_EMIT ConnectionLost(text);
}

// Auto-refresh is left running here, unlike after a lost serial port: the next refresh tick finds
// the link down and connects again through ConnectNetModule.
void TDeviceCore::ClientSocket1Lost()
{
    const int unanswered = FQueue.DropUnanswered();
    ReportLost(CoreText(TCoreText::ConnectionLost), unanswered);
}

void TDeviceCore::MyCommLost()
{
    // The port vanished (adapter unplugged): the channel has closed it; the window
    // goes the way of a user's close.
    LinkEnded();
    FView.SetSerialPortOpen(false);
    const int unanswered = FQueue.DropUnanswered();
    StopAutoRefresh();
    ReportLost(CoreText(TCoreText::SerialPortLost).arg(FComm.CommName()), unanswered);
}

void TDeviceCore::ReadPause()
{
    // No pause asked for: no detour through the event loop either.
    if (G().GDelaySend > 0)
        DelayMs(G().GDelaySend);
}

// The text goes to the log of the link in use, if it has one, and in any case out as a signal, so
// a core built without a log pane still reports its warnings.
void TDeviceCore::WarnLog(const QString& text)
{
    TRichEditCtrl* log = ActiveLink().LinkLog();
    if (log)
        log->AddWarn(text);
    Q_EMIT Warning(text);
}

// ---- Connection ---------------------------------------------------------------------

void TDeviceCore::StopAutoRefresh()
{
    FRefreshTimer->SetEnabled(false);
    FAutoRefresh = false;
    FView.SetAutoRefresh(false);
}

// Only the refresh and the mode are reset; requests already queued stay. A caller that needs a
// quiet line has to call CancelRequests as well, as the model check does.
void TDeviceCore::CloseSearchAndReadWrite()
{
    StopAutoRefresh();
    G().GSerialMode = smNormal;
}

void TDeviceCore::ActionUseTcpExecute()
{
    G().GUseUart = false;
    FView.ConnectionModeChanged(false);
    FView.SetDeviceCount(QStringLiteral("0"));
    EndScan();
    FQueue.Clear();
    StopAutoRefresh();
    if (FComm.OpenStatus()) {
        FComm.Close();
        LinkEnded();
        FView.SetSerialPortOpen(false);
    }
}

void TDeviceCore::ActionUseUartExecute()
{
    G().GUseUart = true;
    FView.ConnectionModeChanged(true);
    FView.SetDeviceCount(QString::number(FScanList.RecordCount()));
    FQueue.Clear();
    StopAutoRefresh();
    if (FTcp.Active())
        FTcp.Close();
}

bool TDeviceCore::ActionUartOpenExecute(const QString& name, const QString& baudText, const QString& parity,
                                        const QString& byteSize, const QString& stopBits)
{
    const int baud = TRequestQueue::BaudOf(baudText);
    if (!FComm.Open(name, quint32(baud), StrToParity(parity), StrToByteSize(byteSize), StrToStopBits(stopBits)))
        return false;
    FStats.Reset(name);
    Q_EMIT StatsChanged();
    FView.SetSerialPortOpen(true);
    if (!FAddressText.isEmpty() && G().GDevId == 0)
        if (const auto id = WholeNumber(FSerialLookupText))
            SetDevId(*id, false);
    return true;
}

void TDeviceCore::ActionUartCloseExecute()
{
    FComm.Close();
    LinkEnded();
    FView.SetSerialPortOpen(false);
    EndScan();
    FQueue.Clear();
}

// The gate in front of edits, commands and coil writes. On the network a true result does not
// promise a finished connection, only that one exists or has been started. The address is tested
// last because ConnectNetModule may set it to 0 for a module it cannot identify.
bool TDeviceCore::CheckConnection()
{
    if (RefusedWhileScanning())
        return false;
    TProcessValues& g = G();
    g.GSerialMode = smNormal;
    if (!OnSerialLine()) {
        if (!FTcp.IsConnected() && !ConnectNetModule())
            return false;
    } else if (!FComm.Ready()) {
        WarnLog(CoreText(TCoreText::PortNotOpen));
        return false;
    }
    if (g.GDevId != 0)
        return true;
    WarnLog(CoreText(TCoreText::SelectDevIdFirst));
    return false;
}

// ---- Parameter reads and writes ----------------------------------------------------

void TDeviceCore::dxBarLargeButtonQueryClick()
{
    if (RefusedWhileScanning())
        return;
    if (OnSerialLine())
        UartQueryData();
    else
        TCPQueryData();
}

void TDeviceCore::UartQueryData()
{
    if (!FComm.OpenStatus()) {
        WarnLog(CoreText(TCoreText::PortNotOpen));
        return;
    }
    if (G().GDevId == 0) {
        WarnLog(CoreText(TCoreText::ChooseDevIdFirst));
        return;
    }
    QueryData(G().GDevId);
}

void TDeviceCore::TCPQueryData()
{
    // A module that does not connect is still asked: the time-outs say it is gone.
    if (!FTcp.IsConnected() && FNetLookupText.isEmpty() && G().GDevId == 0) {
        WarnLog(CoreText(TCoreText::DevNotConnected));
        return;
    }
    ConnectNetModule();
    // The address is read only after the connection attempt, which may have replaced it. If it
    // became 0, QueryData refuses it with a warning and queues nothing.
    QueryData(G().GDevId);
}

// Returns true as soon as connecting has been started, not when it has succeeded; false means that
// no module is chosen. The refresh tick relies on this difference: it stops on false and simply
// tries again later on true.
bool TDeviceCore::ConnectNetModule()
{
    if (FTcp.IsConnected())
        return true;
    TProcessValues& g = G();
    if (FNetLookupText.isEmpty() && g.GDevId == 0) {
        WarnLog(CoreText(TCoreText::DevNotConnected));
        return false;
    }
    FTcp.Connect(g.GDevIp, g.GNetPort);
    // The search results name the module's device address; a module they do not
    // know has none, and nothing is sent to it (see RefusedAddress).
    if (const auto id = NetDeviceOf(FNetLookupText)) {
        g.GDevId = *id;
        g.GDevIp = FNetLookupText;
        FView.ShowWebpageButton();
    } else {
        g.GDevId = 0;
    }
    return true;
}

// The search results take precedence over the address given to UseNetModule, which answers only
// for the very IP it was given with. An empty IP is excluded because DropNetModule clears
// FChosenIp, and two empty texts would otherwise match and bring back the dropped module's
// address.
std::optional<int> TDeviceCore::NetDeviceOf(const QString& ip) const
{
    if (FFindNetDevice)
        if (const auto id = FFindNetDevice(ip))
            return id;
    if (!ip.isEmpty() && ip == FChosenIp && FChosenId != 0)
        return FChosenId;
    return std::nullopt;
}

// Clearing the text leaves the last IP in place, so only the choice in the box is forgotten.
void TDeviceCore::SetNetLookupText(const QString& text)
{
    FNetLookupText = text;
    if (!text.isEmpty())
        G().GDevIp = text;
}

// The IP and address are remembered as the chosen module, which lets ConnectNetModule find the
// address again after a lost connection even if no search knows the module. They are stored before
// the early return, so going from address 1 to 2 behind the same IP and port keeps the connection
// and only redirects later requests. With waitMs at 0 the result merely tells whether the link is
// up already.
bool TDeviceCore::UseNetModule(const QString& ip, quint16 port, int devId, int waitMs)
{
    if (OnSerialLine())
        ActionUseTcpExecute();
    TProcessValues& g = G();
    g.GNetPort = port;
    g.GDevId = devId;
    SetNetLookupText(ip);
    FChosenIp = ip;
    FChosenId = devId;
    if (FTcp.IsConnected() && FTcp.Address() == ip && FTcp.Port() == port)
        return true; // the same module again: the connection stands
    if (FTcp.Active())
        FTcp.Close();
    FTcp.Connect(ip, port);
    // A slow network may need longer than the channel's own wait; a refused or
    // failed connection ends the wait at once.
    if (waitMs > 0)
        WaitUntilMs([this] { return FTcp.IsConnected() || !FTcp.Active(); }, waitMs);
    return FTcp.IsConnected();
}

void TDeviceCore::DropNetModule()
{
    FNetLookupText.clear();
    FChosenIp.clear();
    if (FTcp.Active())
        FTcp.Close();
}

bool TDeviceCore::UseSerialPort(const QString& name, int devId, const QString& baudText, const QString& parity,
                                const QString& byteSize, const QString& stopBits)
{
    ActionUseUartExecute();
    // The address is set before the port opens, so that opening does not take one from the lookup
    // box. An address out of range warns and leaves none chosen, but the port is opened all the
    // same.
    cxTextEditUartPropertiesChange(QString::number(devId));
    return ActionUartOpenExecute(name, baudText, parity, byteSize, stopBits);
}

// Runs one refresh tick by hand, without starting the timer, and sends the first request at once
// instead of at the next queue tick. The result tells only whether something is waiting, so
// requests queued earlier also give true, while a link that is not ready gives false if the queue
// was empty.
bool TDeviceCore::PollOnce()
{
    tmrRefreshTimer();
    if (FQueue.IsEmpty())
        return false;
    FQueue.SendNext();
    return true;
}

bool TDeviceCore::RefusedAddress(int devId)
{
    // 0 is the broadcast address: a write there reaches every module behind a serial
    // gateway, and no module answers a read. Nothing goes there, nor beyond the
    // modules' range (a frame carries the address in one byte).
    if (devId >= FirstDeviceAddress && devId <= LastDeviceAddress)
        return false;
    WarnLog(CoreText(TCoreText::SelectDevIdFirst));
    return true;
}

void TDeviceCore::QueryData(int vDevId)
{
    if (RefusedAddress(vDevId))
        return;
    G().GSerialMode = smNormal;
    // A read whose end is not told yet is told first; one still under way goes on
    // with these requests.
    FullReadEnded();
    if (!FRead.pending)
        FRead = TFullRead{true, false, false, 0, 0};
    // The queue may already hold other requests, so only the growth is added. With 3 writes
    // waiting and 40 reads added, requests rises by 40; a second query during the first read adds
    // its own share to the same total.
    const int before = FQueue.Count();
    for (const auto& row : FGrid.Rows())
        if (row->Visible() && row->Binding())
            FQueue.Enqueue(RequestBuilder::Read(*row->Binding(), vDevId));
    for (const TDataBind* entry : FMap.DictionaryEntries())
        if (entry->FunCodeR != 0) // write-only entries are never read
            FQueue.Enqueue(RequestBuilder::Read(*entry, vDevId));
    FRead.requests += FQueue.Count() - before;
    // With an empty queue there is no removal left to end the read, and it would stay pending and
    // take in failures of later requests.
    if (FQueue.IsEmpty())
        FRead = {}; // nothing to read
    FQueue.SendNext();
    FView.SetProgressVisible(true);
}

// Takes ownership of the request: it moves into the queue, or is destroyed here if its address is
// refused. A null request is dropped without a warning, so a caller may pass on what a builder
// returned unchecked.
void TDeviceCore::Submit(std::unique_ptr<TDataBind> request)
{
    if (!request || RefusedAddress(request->DevId))
        return;
    FQueue.Enqueue(std::move(request));
    FQueue.SendNext();
}

void TDeviceCore::Submit(std::vector<std::unique_ptr<TDataBind>> requests)
{
    if (requests.empty())
        return;
    // One batch goes to one module: a request to no module refuses all of it.
    for (const auto& r : requests)
        if (!r || RefusedAddress(r->DevId))
            return;
    for (auto& r : requests)
        FQueue.Enqueue(std::move(r));
    FQueue.SendNext();
}

void TDeviceCore::CancelRequests()
{
    FQueue.Clear();
}

// An upper estimate for the requests queued at this moment, so it has to be asked after queueing.
// Each request is given one tick for sending plus WaitingTicks for its answer: 6 requests at 50 ms
// a tick take 300 ms for each of those ticks. An empty queue gives 0.
int TDeviceCore::QueueDrainMs()
{
    const int interval = ActiveLink().PacingMs(TPacing{false, false, 123});
    return FQueue.Count() * (TRequestQueue::WaitingTicks + 1) * interval;
}

TEditResult TDeviceCore::EditRow(const QString& name, int editor, const QString& text)
{
    TGridRow* row = FGrid.Row(name);
    if (!row)
        return TEditResult::NoBinding;
    // The text is put into the row before the connection or the value is checked, because the
    // encoder reads it from there. A result other than Sent therefore does not undo the change in
    // the grid.
    row->SetValue(editor, text);
    return cxVerticalGridParamsEditValueChanged(row, editor);
}

TEditResult TDeviceCore::EditRow(const QString& name, const QStringList& values, int editor)
{
    TGridRow* row = FGrid.Row(name);
    if (!row)
        return TEditResult::NoBinding;
    // All texts are set before the single write is started, since the encoder is given the whole
    // row and must not see a mix of new and old values. Editors beyond the end of the list keep
    // their text.
    for (int i = 0; i < values.size(); ++i)
        row->SetValue(i, values[i]);
    return cxVerticalGridParamsEditValueChanged(row, editor);
}

// Sent means that the write was handed over, not that the module took it: a refusal or a time-out
// comes later through RequestFailed. Empty and NotWritten submit no write for this row.
TEditResult TDeviceCore::cxVerticalGridParamsEditValueChanged(TGridRow* row, int editor)
{
    if (!CheckConnection())
        return TEditResult::NotConnected;
    const TDataBind* binding = row ? row->EditorBinding(editor) : nullptr;
    if (!binding)
        return TEditResult::NoBinding;
    const ValueCodec::TEncoded e = GridRowEncoder::Encode(*row, editor);
    switch (e.kind) {
    case ValueCodec::TEncoded::Rejected: WarnLog(e.message); return TEditResult::Refused;
    case ValueCodec::TEncoded::Empty: return TEditResult::Empty;
    case ValueCodec::TEncoded::NotWritten: FQueue.SendNext(); return TEditResult::NotWritten;
    case ValueCodec::TEncoded::Data:
        Submit(RequestBuilder::WriteRegisters(*binding, G().GDevId, e.bytes));
        return TEditResult::Sent;
    }
    return TEditResult::NotWritten;
}

// ---- Module commands -----------------------------------------------------------------

bool TDeviceCore::SendCommand(quint16 key, quint16 value)
{
    if (!CheckConnection())
        return false;
    const TDataBind* entry = FMap.Entry(key);
    if (!entry)
        return false; // the model has no such register
    Submit(RequestBuilder::WriteRegister(*entry, G().GDevId, value));
    return true;
}

void TDeviceCore::cxButtonRestartClick()
{
    SendCommand(TRegisterMap::CommandKey(FMap.Model()), ModuleCommand::Restart);
}
void TDeviceCore::cxButtonResetClick()
{
    SendCommand(TRegisterMap::CommandKey(FMap.Model()), ModuleCommand::FactoryReset);
}
void TDeviceCore::cxButtonRestoreClick()
{
    // The two settings commands use the same register whatever the model, whereas restart and
    // factory reset look up the model's own command register. If the map has no such entry,
    // SendCommand sends nothing.
    SendCommand(ModelCatalog::SettingsCommandRegister, ModuleCommand::RestoreDefaults);
}
void TDeviceCore::cxButtonSetClick()
{
    SendCommand(ModelCatalog::SettingsCommandRegister, ModuleCommand::SaveAsDefaults);
}

void TDeviceCore::cxButtonTimingClick(const QDateTime& now)
{
    if (!CheckConnection())
        return;
    const TDataBind* entry = FMap.Entry(quint16(ModelCatalog::RegistersOf(FMap.Model()).clock));
    if (!entry)
        return;
    Submit(RequestBuilder::WriteRegisters(*entry, G().GDevId, ValueCodec::TimeSettingData(now)));
}

void TDeviceCore::cxButtonModbusClick(const std::function<std::optional<QString>()>& ask)
{
    if (!CheckConnection())
        return;
    const std::optional<QString> answer = ask ? ask() : std::nullopt;
    if (!answer)
        return;
    TProcessValues& g = G();
    // Tested again although CheckConnection did so, because the question ran foreign code in
    // between, and a dialog can let other events change the address.
    if (g.GDevId == 0) {
        WarnLog(CoreText(TCoreText::ChooseDevIdFirst));
        return;
    }
    const auto address = WholeNumber(*answer);
    if (!address) {
        WarnLog(ValueCodec::BadInputText());
        return;
    }
    // The length is tested apart from the value: "012" passes as 12, but "0012" is refused for its
    // four characters even though its number is in range. Zero and anything above 253 are refused
    // too.
    if (answer->trimmed().size() >= 4 || *address < 1 || *address > 253) {
        WarnLog(CoreText(TCoreText::NumberOutOfRange));
        return;
    }
    // Both entries are looked up before anything is queued, so the new address never goes out
    // without the restart that follows it.
    const TDataBind* addressEntry = FMap.Entry(TRegisterMap::AddressKey(FMap.Model()));
    const TDataBind* commandEntry = FMap.Entry(TRegisterMap::CommandKey(FMap.Model()));
    if (!addressEntry || !commandEntry)
        return;
    // Both go out from the next tick, to the old address.
    FQueue.Enqueue(RequestBuilder::WriteRegister(*addressEntry, g.GDevId, quint16(*address)));
    FQueue.Enqueue(RequestBuilder::WriteRegister(*commandEntry, g.GDevId, ModuleCommand::Restart));
    // The list and the boxes still name the old address, so they are emptied and the user has to
    // choose anew. Setting the device to 0 does not disturb the two queued writes, which were
    // built with the old address.
    FAddressText.clear();
    FSerialLookupText.clear();
    FView.ClearAddressBoxes();
    FScanList.Clear();
    FView.ScanListChanged();
    FView.SetDeviceCount(QStringLiteral("0"));
    g.GDevId = 0;
}

// ---- Serial scan and address entry ---------------------------------------------------

void TDeviceCore::ActionUartSearchExecute()
{
    FView.SetDeviceCount(QStringLiteral("0"));
    FView.ShowAddressLookup(true);
    if (!FComm.OpenStatus()) {
        WarnLog(CoreText(TCoreText::PortNotOpen));
        return;
    }
    FSerialLookupText.clear();
    // Dropped before the scan reads go in, so the queue holds nothing but the scan and its running
    // empty marks the end of the scan.
    FQueue.Clear();
    TProcessValues& g = G();
    g.GSerialMode = smSearch;
    g.GDevId = 0;
    FScanList.Clear();
    FView.ScanListChanged();
    // Each read carries its own address instead of the chosen one, which stays 0 until a device is
    // picked. Nothing is sent here; the queue's timer takes the reads from its next tick.
    for (int a = TRegisterMap::FirstScanAddress; a <= TRegisterMap::LastScanAddress; ++a)
        if (const TDataBind* entry = FMap.SearchEntry(a))
            FQueue.Enqueue(RequestBuilder::Read(*entry, a));
    FView.SetSearchAction(true);
}

// The mode alone is not enough, since it stays smSearch after the last scan read has left the
// queue. For the same reason EndScan has to be called before the queue is cleared: on an empty
// queue it would see no scan and leave the search button as it is.
bool TDeviceCore::Scanning() const
{
    return G().GSerialMode == smSearch && !FQueue.IsEmpty();
}

bool TDeviceCore::RefusedWhileScanning()
{
    if (!Scanning())
        return false;
    WarnLog(CoreText(TCoreText::ScanRunning));
    return true;
}

void TDeviceCore::EndScan()
{
    // The scan's requests are about to be dropped: it ends as if stopped, so that the
    // search button does not go on offering "停止" for a scan that no longer runs.
    if (!Scanning())
        return;
    G().GSerialMode = smNormal;
    FView.SetSearchAction(false);
}

void TDeviceCore::ActionUartStopExecute()
{
    FQueue.Clear();
    G().GSerialMode = smNormal;
    FView.SetSearchAction(false);
}

// 0 is accepted without a warning and means that no device is chosen. An id of 300 also ends as 0
// and so never leaves the previous device selected; the flag decides only whether the user is
// told.
void TDeviceCore::SetDevId(int id, bool warnOutOfRange)
{
    if (id < 0 || id > LastDeviceAddress) {
        if (warnOutOfRange)
            WarnLog(CoreText(TCoreText::NumberOutOfRange));
        // An address beyond one byte would reach some other module: none is chosen.
        id = 0;
    }
    G().GDevId = id;
}

// Text that is no number leaves the chosen device as it was, unlike in the address box, where it
// clears the choice.
void TDeviceCore::cxLookupUartSearchPropertiesChange(const QString& text)
{
    FSerialLookupText = text;
    if (const auto id = WholeNumber(text))
        SetDevId(*id, true);
}

void TDeviceCore::cxLookupUartSearchKeyPress(QChar key)
{
    FView.ShowAddressLookup(false);
    // Only a digit starts an address of one's own and drops the scan results; any
    // other key just moves to the text box.
    if (key >= QLatin1Char('0') && key <= QLatin1Char('9')) {
        FView.SetDeviceCount(QStringLiteral("0"));
        FScanList.Clear();
        FView.ScanListChanged();
        FView.SetAddressText(QString(key));
        cxTextEditUartPropertiesChange(QString(key));
    }
}

void TDeviceCore::cxTextEditUartPropertiesChange(const QString& text)
{
    FAddressText = text;
    if (text.trimmed().isEmpty()) {
        G().GDevId = 0;
        return;
    }
    // Text that is no whole number chooses no device.
    SetDevId(WholeNumber(text).value_or(0), true);
}

// Half-typed or impossible input such as "" or "70000" is ignored, and the last valid port stays
// in force.
void TDeviceCore::dxBarEditTcpSPortChange(const QString& text)
{
    const auto port = WholeNumber(text);
    if (port && *port >= 0 && *port <= 65535)
        G().GNetPort = quint16(*port);
}

// ---- IO panel --------------------------------------------------------------------------

void TDeviceCore::AbToggleSwitch1MouseDown(int number)
{
    if (number < 1 || number > 16)
        return;
    // The switch is locked while the connection is checked and the write queued, so that a second
    // click cannot start another toggle from the same state. It is released whether or not a write
    // was queued.
    FIo.SetSwitchEnabled(number, false);
    const bool wasOn = FIo.SwitchState(number).on;
    bool queued = false;
    if (CheckConnection()) {
        if (const TDataBind* entry = FMap.Entry(TRegisterMap::OutputKey(FMap.Model()))) {
            Submit(RequestBuilder::WriteCoil(*entry, G().GDevId, number, !wasOn));
            queued = true;
        }
    }
    FIo.SetSwitchEnabled(number, true);
    // The switch flips its displayed state once its mouse-down handler has run; with
    // no write on its way it keeps showing the output as it is.
    if (queued)
        FIo.SetSwitch(number, !FIo.SwitchState(number).on);
}

void TDeviceCore::SetOutput(int number, bool on)
{
    // The toggle below always writes the opposite of what is shown, so the switch is first set to
    // the opposite of the wanted state. For on = true it shows off, the toggle writes on, and the
    // display then flips to on.
    FIo.SetSwitch(number, !on);
    AbToggleSwitch1MouseDown(number);
}

void TDeviceCore::dxToggleSwitch1Click(bool on)
{
    // Only switching on is refused during a scan; switching off works at any time. StopAutoRefresh
    // also sets the view's own control back, which the user has already moved.
    if (on && RefusedWhileScanning()) {
        StopAutoRefresh();
        return;
    }
    FAutoRefresh = on;
    FRefreshTimer->SetEnabled(on);
}

// Also called directly by PollOnce. A fault that waiting cannot cure, such as a closed port or no
// chosen device, turns auto-refresh off so that the warning does not return with every tick; a
// network connection still on its way only skips this tick.
void TDeviceCore::tmrRefreshTimer()
{
    if (RefusedWhileScanning()) {
        StopAutoRefresh();
        return;
    }
    TProcessValues& g = G();
    g.GSerialMode = smNormal;
    IRtuLink& link = ActiveLink();
    if (!link.Ready()) {
        if (&link == &FComm) {
            WarnLog(CoreText(TCoreText::PortNotOpen));
            StopAutoRefresh();
        } else if (!ConnectNetModule()) {
            StopAutoRefresh(); // no module chosen (it warned)
        }
        // Otherwise the next tick finds the connection up, at the address the module
        // was chosen with, or tries again.
        return;
    }
    if (g.GDevId == 0) {
        WarnLog(CoreText(TCoreText::ChooseDevId));
        StopAutoRefresh();
        return;
    }
    // A new round starts only after the last one has left the queue, so a module slower than the
    // refresh interval does not pile up requests, and user requests get through first.
    if (!FQueue.IsEmpty())
        return;
    for (const TDataBind* entry : FMap.DictionaryEntries()) {
        if (!entry->IsRefresh || entry->FunCodeR == 0)
            continue;
        auto r = RequestBuilder::Read(*entry, g.GDevId);
        r->IsRefresh = true;
        FQueue.Enqueue(std::move(r));
        // Set inside the loop, so a model without refresh entries leaves it false and no completed
        // refresh is announced. The answer count starts at 0 for each round, and a round without
        // any accepted answer ends silently.
        FRefreshPending = true;
        FRefreshAnswered = 0;
    }
}

// ---- Raw frame console -------------------------------------------------------------

void TDeviceCore::SendRawFrame(const QString& text, bool addCrc)
{
    // A hand-typed frame's reply would be taken for a scan reply.
    if (RefusedWhileScanning())
        return;
    TProcessValues& g = G();
    g.GAddCrc = addCrc;
    std::optional<QByteArray> frame = BuildRawFrame(text, false);
    if (!frame) {
        WarnLog(ValueCodec::BadInputText());
        return;
    }
    if (frame->isEmpty())
        return;
    // Added only after the test for an empty frame: a CRC on empty input would make a two-byte
    // frame that passes the test and goes out.
    if (addCrc)
        frame = AppendCrc(*frame);
    IRtuLink& link = ActiveLink();
    if (&link == &FTcp) {
        if (!FTcp.IsConnected()) {
            if (FNetLookupText.isEmpty()) {
                WarnLog(CoreText(TCoreText::DevNotConnected));
                return;
            }
            FTcp.Connect(g.GDevIp, g.GNetPort);
        }
        // The pause runs the event loop, which a connection just started needs in order to come
        // up. It is taken on every network send, even when the connection already stands.
        DelayMs(300);
    }
    // Sent straight to the link, so this frame has no queued request: no time-out is tracked for
    // it, and its reply can be seen through FrameReceived.
    link.Send(*frame);
}
