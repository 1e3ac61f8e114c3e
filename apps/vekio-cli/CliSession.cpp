#include "CliSession.h"

#include "CliOutput.h"
#include "CliReport.h"
#include "app/ResourceStrings.h"
#include "config/ConfigPlan.h"
#include "config/ConfigRules.h"
#include "device/DeviceCore.h"
#include "link/ProcessValues.h"
#include "monitor/IoCsvRecorder.h"
#include "util/DelayMs.h"
#include "util/HexText.h"
#include "util/TerminalText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
// Set by Ctrl+C during watch; the waits look at it.
volatile std::sig_atomic_t gInterrupted = 0;

void OnInterrupt(int)
{
    gInterrupted = 1;
}
} // namespace

TCliSession::TCliSession(const TCliOptions& options) : FOpt(options)
{
    FColour = isatty(STDERR_FILENO);
    FPane.SetKeepLines(false);
    if (FOpt.verbose)
        FPane.SetSink([this](const TMemoryLogPane::Line& l) { LogLine(l); });

    TProcessValues& g = G();
    g.GDelaySend = quint16(FOpt.delaySend);
    ModelCatalog::ApplyChannelFlags(FOpt.flags);
    FCore = std::make_unique<TDeviceCore>(FView, &FPane);
    FCore->ApplyModel(FOpt.model);
    FCore->SetLabelLocale(FOpt.locale);
    connect(FCore.get(), &TDeviceCore::Warning, this, [this](const QString& w) { FWarnings.append(w); });
    connect(FCore.get(), &TDeviceCore::RequestFailed, this, [this](const TDataBind& r) { FView.MarkFailed(r.Row); });
    connect(FCore.get(), &TDeviceCore::ConnectionLost, this, [this](const QString& text) { FLost = text; });
}

TCliSession::~TCliSession() = default;

void TCliSession::LogLine(const TMemoryLogPane::Line& l)
{
    // A log line may carry bytes of the module (an ASCII view of a frame).
    const QString text = TerminalSafeText(l.text);
    if (!FColour) {
        Err(text + QLatin1Char('\n'));
        return;
    }
    const char* colour = "";
    switch (l.colour) {
    case TLogColour::Blue: colour = "\033[34m"; break;
    case TLogColour::Green: colour = "\033[32m"; break;
    case TLogColour::Red: colour = "\033[31m"; break;
    case TLogColour::WindowText: break;
    }
    Err(QString::fromLatin1(colour) + (l.bold ? QStringLiteral("\033[1m") : QString()) + text +
        QStringLiteral("\033[0m\n"));
}

int TCliSession::Fail(int status, const QString& reason)
{
    Err(QStringLiteral("vekio-cli: %1\n").arg(reason));
    return status;
}

void TCliSession::Print(const QJsonObject& json, const QString& table)
{
    FPrinted = true;
    QJsonObject out = json;
    QString text = table;
    if (FOpt.stats) {
        out["stats"] = FCore->Stats().Json();
        text += QLatin1Char('\n') + OwnResStr(TOwnRes::resCliLinkStats).arg(CliReport::StatsText(FCore->Stats())) +
                QLatin1Char('\n');
    }
    if (FOpt.json)
        Out(QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Indented)));
    else
        Out(text);
}

void TCliSession::PrintStats()
{
    // A command that failed before printing its result still tells what the link did.
    if (!FOpt.stats || FPrinted)
        return;
    FOpt.stats = false;
    FPrinted = true;
    if (FOpt.json)
        Out(QString::fromUtf8(
            QJsonDocument(QJsonObject{{"stats", FCore->Stats().Json()}}).toJson(QJsonDocument::Indented)));
    else
        Out(OwnResStr(TOwnRes::resCliLinkStats).arg(CliReport::StatsText(FCore->Stats())) + QLatin1Char('\n'));
}

bool TCliSession::WaitFor(const std::function<bool()>& done, int ms)
{
    return WaitUntilMs(done, ms);
}

bool TCliSession::WaitIdle()
{
    return WaitFor([this] { return FCore->Queue().IsEmpty(); }, FCore->QueueDrainMs() + 2000);
}

int TCliSession::Outcome()
{
    const int timeouts = FCore->Queue().TimedOutTotal();
    const int refused = FCore->ExceptionTotal();
    // Requests dropped with the connection were never answered: no success.
    if (FCore->Queue().LostTotal() > 0)
        return Fail(ExitConnection, FLost);
    if (!FCore->Queue().IsEmpty())
        return Fail(ExitFailed, OwnResStr(TOwnRes::resCliUnfinished));
    if (timeouts > 0)
        return Fail(ExitFailed, OwnResStr(TOwnRes::resCliTimedOut).arg(timeouts));
    if (refused > 0)
        return Fail(ExitFailed,
                    OwnResStr(TOwnRes::resCliRefused).arg(refused).arg(OwnResStr(TOwnRes::resWarnDataError)));
    return ExitOk;
}

bool TCliSession::Connect()
{
    if (FOpt.Serial())
        return FCore->UseSerialPort(FOpt.serialPort, FOpt.id, FOpt.baud, FOpt.parity, FOpt.byteSize, FOpt.stopBits);
    // A slow network may need longer than the channel's own wait.
    return FCore->UseNetModule(FOpt.tcpHost, FOpt.tcpPort, FOpt.id, 3000);
}

int TCliSession::Run()
{
    const int status = RunCommandLine();
    PrintStats();
    return status;
}

int TCliSession::RunCommandLine()
{
    // A clone to the modules a search finds connects to each of them in turn.
    if (!FOpt.targetsFromSearch && !Connect())
        return Fail(ExitConnection, FOpt.Serial()
                                        ? OwnResStr(TOwnRes::resCliCannotOpenSerial).arg(FOpt.serialPort)
                                        : OwnResStr(TOwnRes::resCliCannotConnect).arg(FOpt.tcpHost).arg(FOpt.tcpPort));
    switch (FOpt.command) {
    case TCliOptions::Read: return RunRead();
    case TCliOptions::Set: return RunSet();
    case TCliOptions::Restart:
        return RunCommand(
            QStringLiteral("cxButtonRestart"), [this] { FCore->cxButtonRestartClick(); }, "restart");
    case TCliOptions::RestoreDefaults:
        return RunCommand(
            QStringLiteral("cxButtonRestore"), [this] { FCore->cxButtonRestoreClick(); }, "restore-defaults");
    case TCliOptions::FactoryReset:
        return RunCommand(
            QStringLiteral("cxButtonReset"), [this] { FCore->cxButtonResetClick(); }, "factory-reset");
    case TCliOptions::SyncClock:
        return RunCommand(
            QStringLiteral("cxButtonTiming"), [this] { FCore->cxButtonTimingClick(); }, "sync-clock");
    case TCliOptions::SetAddress: return RunSetAddress();
    case TCliOptions::Io: return RunIo();
    case TCliOptions::Do: return RunDo();
    case TCliOptions::Scan: return RunScan();
    case TCliOptions::Raw: return RunRaw();
    case TCliOptions::Watch: return RunWatch();
    case TCliOptions::Report: return RunReport();
    case TCliOptions::Logic: return RunLogic();
    case TCliOptions::Config: return RunConfig();
    }
    return ExitUsage;
}

int TCliSession::RunRead()
{
    FCore->dxBarLargeButtonQueryClick();
    if (FCore->Queue().IsEmpty() && !FWarnings.isEmpty())
        return Fail(ExitConnection, FWarnings.last());
    WaitIdle();
    Print(CliReport::ReadJson(*FCore, FView, FOpt), CliReport::ReadTable(*FCore, FView, FOpt));
    return Outcome();
}

int TCliSession::RunSet()
{
    const TGridRow* row = FCore->Grid().Row(FOpt.args[0]);
    if (!row)
        return Fail(ExitUsage, OwnResStr(TOwnRes::resCliUnknownRow).arg(FOpt.args[0]));
    if (!row->Visible() || !row->Binding())
        return Fail(ExitUsage, OwnResStr(TOwnRes::resCliRowNotShown).arg(row->Name()));
    const QStringList values = FOpt.args.mid(1);
    if (values.size() != row->EditorCount())
        return Fail(ExitUsage, OwnResStr(TOwnRes::resCliRowValues).arg(row->Name()).arg(row->EditorCount()));
    // The rules of a configuration file's values: what set writes, a saved file carries.
    const ConfigRules::TRowCheck check = ConfigRules::CheckRow(*row, values);
    if (check.verdict == ConfigRules::TRowCheck::Refused && ConfigPlan::IsSetting(*row))
        return Fail(ExitUsage, check.message);
    if (check.verdict == ConfigRules::TRowCheck::Cut)
        Err(QStringLiteral("vekio-cli: %1\n").arg(OwnResStr(TOwnRes::resCliCfgSetCut).arg(row->Name(), check.message)));
    switch (FCore->EditRow(row->Name(), values)) {
    case TEditResult::Sent: break;
    case TEditResult::NotConnected:
        return Fail(ExitConnection, FWarnings.isEmpty() ? OwnResStr(TOwnRes::resCliNotConnected) : FWarnings.last());
    case TEditResult::Refused:
        return Fail(ExitUsage, FWarnings.isEmpty() ? OwnResStr(TOwnRes::resCliValueRefused) : FWarnings.last());
    case TEditResult::Empty: return Fail(ExitUsage, OwnResStr(TOwnRes::resCliEmptyValue).arg(row->Name()));
    case TEditResult::NoBinding:
    case TEditResult::NotWritten: return Fail(ExitUsage, OwnResStr(TOwnRes::resCliNeverWritten).arg(row->Name()));
    }
    WaitIdle();
    const int status = Outcome();
    Print(QJsonObject{{"row", row->Name()},
                      {"values", QJsonArray::fromStringList(values)},
                      {"written", status == ExitOk}},
          status == ExitOk ? OwnResStr(TOwnRes::resCliWritten).arg(row->Name()) + QLatin1Char('\n') : QString());
    return status;
}

int TCliSession::RunCommand(const QString& button, const std::function<void()>& click, const char* what)
{
    if (!FCore->Layout().Visible(button))
        return Fail(ExitUsage, OwnResStr(TOwnRes::resCliNotOnModel).arg(QLatin1String(what)));
    const int before = FCore->Queue().Count();
    click();
    if (FCore->Queue().Count() == before && FCore->Queue().IsEmpty() && !FWarnings.isEmpty())
        return Fail(ExitConnection, FWarnings.last());
    WaitIdle();
    const int status = Outcome();
    Print(QJsonObject{{"command", QLatin1String(what)}, {"acknowledged", status == ExitOk}},
          status == ExitOk ? OwnResStr(TOwnRes::resCliAcknowledged).arg(QLatin1String(what)) + QLatin1Char('\n')
                           : QString());
    return status;
}

int TCliSession::RunSetAddress()
{
    const QString answer = FOpt.args[0];
    FCore->cxButtonModbusClick([answer] { return std::optional<QString>(answer); });
    if (FCore->Queue().IsEmpty())
        return Fail(ExitUsage, FWarnings.isEmpty() ? OwnResStr(TOwnRes::resCliAddressNotChanged) : FWarnings.last());
    WaitIdle();
    const int status = Outcome();
    Print(QJsonObject{{"address", answer.toInt()}, {"acknowledged", status == ExitOk}},
          status == ExitOk ? OwnResStr(TOwnRes::resCliAddressSet).arg(answer) + QLatin1Char('\n') : QString());
    return status;
}

int TCliSession::RunIo()
{
    if (!FCore->PollOnce())
        return Fail(ExitConnection, FWarnings.isEmpty() ? OwnResStr(TOwnRes::resCliNothingToPoll) : FWarnings.last());
    WaitIdle();
    QJsonObject json = CliReport::IoJson(*FCore, FOpt.model);
    json["timeouts"] = FCore->Queue().TimedOutTotal();
    Print(json, CliReport::IoTable(*FCore, FOpt.model));
    return Outcome();
}

int TCliSession::RunDo()
{
    bool ok = false;
    const int n = FOpt.args[0].toInt(&ok);
    const int outputs = ModelCatalog::Find(FOpt.model)->doCount;
    if (!ok || n < 1 || n > outputs)
        return Fail(ExitUsage, OwnResStr(TOwnRes::resCliOutputRange).arg(outputs));
    const QString state = FOpt.args[1].toLower();
    if (state != QLatin1String("on") && state != QLatin1String("off"))
        return Fail(ExitUsage, OwnResStr(TOwnRes::resCliOnOrOff));
    const bool on = state == QLatin1String("on");
    FCore->SetOutput(n, on);
    if (FCore->Queue().IsEmpty() && !FWarnings.isEmpty())
        return Fail(ExitConnection, FWarnings.last());
    WaitIdle();
    const int status = Outcome();
    const bool shown = FCore->Io().SwitchState(n).on;
    const QJsonValue told = FCore->Io().SwitchState(n).known ? QJsonValue(shown ? "on" : "off") : QJsonValue();
    Print(QJsonObject{{"output", n}, {"state", told}, {"acknowledged", status == ExitOk}},
          status == ExitOk ? QStringLiteral("DO-%1 %2\n").arg(n).arg(ResStr(shown ? TRes::resrbOn : TRes::resrbOff))
                           : QString());
    return status;
}

int TCliSession::RunScan()
{
    FCore->ActionUartSearchExecute();
    if (!FView.Scanning())
        return Fail(ExitConnection, FWarnings.isEmpty() ? OwnResStr(TOwnRes::resCliScanNotStarted) : FWarnings.last());
    const int baud = TRequestQueue::BaudOf(FOpt.baud);
    const int step = SerialPacingMs(baud, TPacing{true, true, 16});
    WaitFor([this] { return !FView.Scanning(); }, 253 * step + 5000);
    // The last address may still answer after its request went out.
    WaitFor([] { return G().GSerialMode == smNormal; }, TRequestQueue::BaudTimeMs(baud, 60) + 500);
    FCore->ActionUartStopExecute();
    Print(CliReport::ScanJson(*FCore), CliReport::ScanTable(*FCore));
    return ExitOk;
}

int TCliSession::RunRaw()
{
    const QString hex = FOpt.args.join(QString());
    QByteArray reply;
    auto conn =
        connect(FCore.get(), &TDeviceCore::FrameReceived, this, [&reply](const TrModbusRtuRcv& r) { reply = r.Frame; });
    FCore->SendRawFrame(hex, FOpt.addCrc);
    if (!FWarnings.isEmpty())
        return Fail(ExitUsage, FWarnings.last());
    const int baud = TRequestQueue::BaudOf(FOpt.baud);
    WaitFor([&reply] { return !reply.isEmpty(); }, (FOpt.Serial() ? TRequestQueue::BaudTimeMs(baud, 300) : 0) + 1500);
    disconnect(conn);
    if (reply.isEmpty())
        return Fail(ExitFailed, OwnResStr(TOwnRes::resCliNoReply));
    Print(QJsonObject{{"reply", BytesToHex(reply).trimmed()}}, BytesToHex(reply).trimmed() + QLatin1Char('\n'));
    return ExitOk;
}

QString TCliSession::WatchLine(const QDateTime& at) const
{
    const TIoPanelState& io = FCore->Io();
    auto bit = [](bool on, bool known) { return !known ? QLatin1Char('?') : on ? QLatin1Char('1') : QLatin1Char('0'); };
    QString di, dout;
    for (int n = 1; n <= TIoPanelState::DiCount(FOpt.model); ++n)
        di += bit(io.Led(n), io.LedKnown(n));
    for (int n = 1; n <= TIoPanelState::DoCount(FOpt.model); ++n)
        dout += bit(io.SwitchState(n).on, io.SwitchState(n).known);
    QStringList parts{TIoCsvRecorder::Timestamp(at)};
    if (!di.isEmpty())
        parts << QStringLiteral("DI ") + di;
    if (!dout.isEmpty())
        parts << QStringLiteral("DO ") + dout;
    for (const TIoChannel& c : FCore->ActiveChannels()) {
        const TIoPanelState::Gauge g = IoChannels::GaugeOf(io, c);
        parts << QStringLiteral("%1 %2 %3")
                     .arg(CliReport::QuantityName(c.meter, c.thermometer), g.raw >= 0 ? g.text : QStringLiteral("?"),
                          c.Unit());
    }
    return parts.join(QStringLiteral("  ")) + QLatin1Char('\n');
}

int TCliSession::RunWatch()
{
    TIoCsvRecorder csv(FOpt.model, FCore->ActiveChannels());
    const bool csvOut = FOpt.csvPath == QLatin1String("-");
    if (!FOpt.csvPath.isEmpty() && !csvOut) {
        switch (csv.Open(FOpt.csvPath)) {
        case TIoCsvRecorder::Opened: break;
        case TIoCsvRecorder::Exists: return Fail(ExitUsage, OwnResStr(TOwnRes::resCliFileExists).arg(FOpt.csvPath));
        case TIoCsvRecorder::Failed:
            return Fail(ExitUsage, OwnResStr(TOwnRes::resCliCannotWrite).arg(FOpt.csvPath, csv.Error()));
        }
    }
    gInterrupted = 0;
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous);
    struct sigaction previousTerm {};
    sigaction(SIGTERM, &action, &previousTerm);
    if (csvOut)
        Out(csv.Header() + QLatin1Char('\n'));

    int polls = 0;
    int status = ExitOk;
    QElapsedTimer since;
    while (!gInterrupted && (FOpt.count == 0 || polls < FOpt.count)) {
        since.start();
        if (!FCore->PollOnce()) {
            status =
                Fail(ExitConnection, FWarnings.isEmpty() ? OwnResStr(TOwnRes::resCliNothingToPoll) : FWarnings.last());
            break;
        }
        WaitFor([this] { return FCore->Queue().IsEmpty() || gInterrupted; }, 60000);
        if (FCore->Queue().LostTotal() > 0) {
            status = Fail(ExitConnection, FLost);
            break;
        }
        if (!FCore->Queue().IsEmpty())
            break; // interrupted in the middle of a poll: no row of half a poll
        ++polls;
        const QDateTime now = QDateTime::currentDateTime();
        if (FOpt.json)
            Out(QString::fromUtf8(QJsonDocument(QJsonObject{{"time", TIoCsvRecorder::Timestamp(now)},
                                                            {"io", CliReport::IoJson(*FCore, FOpt.model)}})
                                      .toJson(QJsonDocument::Compact)) +
                QLatin1Char('\n'));
        else if (csvOut)
            Out(csv.Row(now, FOpt.id, FCore->Io()) + QLatin1Char('\n'));
        else
            Out(WatchLine(now));
        if (csv.IsOpen() && !csv.Append(now, FOpt.id, FCore->Io())) {
            status = Fail(ExitFailed, OwnResStr(TOwnRes::resCliCannotWrite).arg(FOpt.csvPath, csv.Error()));
            break;
        }
        if (FOpt.count != 0 && polls >= FOpt.count)
            break;
        const int rest = int(qMax<qint64>(0, FOpt.intervalMs - since.elapsed()));
        WaitFor([] { return gInterrupted != 0; }, rest);
    }
    csv.Close();
    FCore->CancelRequests();
    sigaction(SIGINT, &previous, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    // The summary goes to the standard error so that a CSV on the standard output
    // stays clean, unless it was asked for with --stats.
    const QString summary =
        OwnResStr(TOwnRes::resCliPolls).arg(polls).arg(CliReport::StatsText(FCore->Stats())) + QLatin1Char('\n');
    if (!FOpt.stats) {
        Err(summary);
    } else if (FOpt.json) {
        Print(QJsonObject{{"polls", polls}}, QString());
    } else {
        Out(summary);
        FPrinted = true;
    }
    return status;
}
