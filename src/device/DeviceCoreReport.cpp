// The report pane's and the logic rows' commands of TDeviceCore.
#include "DeviceCore.h"
#include "RequestBuilder.h"
#include "link/ModbusRtu.h"
#include "link/ProcessValues.h"
#include "util/CoreTexts.h"

using namespace ReportCodec;

namespace {

TWriteOutcome Outcome(TWriteOutcome::TKind kind, const QString& text = QString())
{
    return {kind, text};
}

// The warning of a value outside a box's range names the range.
QString RangeWarning(TReportKind kind)
{
    switch (kind) {
    case rkTemperature: return (CoreText(TCoreText::TempRange) + QStringLiteral(" %1")).arg(RangeHint(kind));
    case rkTempChange: return (CoreText(TCoreText::TempChangeRange) + QStringLiteral(" %1")).arg(RangeHint(kind));
    case rkVoltage: return (CoreText(TCoreText::VoltageRange) + QStringLiteral(" %1")).arg(RangeHint(kind));
    case rkCurrent: return (CoreText(TCoreText::CurrentRange) + QStringLiteral(" %1")).arg(RangeHint(kind));
    }
    // A kind outside the four cases falls through to here and gives an empty text.
    return {};
}

} // namespace

// `value` is written only when the outcome is Sent, so on any other outcome the caller keeps what
// it passed in. Sent means here only that the text encoded within range; nothing goes out from
// this method, which lets the Check... methods use it as a dry run.
TWriteOutcome TDeviceCore::BoxValue(const QString& box, TReportKind kind, quint16& value, bool emptyRefused) const
{
    // Emptiness is tested before encoding, because EncodeBox is also used for boxes where empty
    // text is let through. Text of blanks only counts as empty.
    if (emptyRefused && box.trimmed().isEmpty())
        return Outcome(TWriteOutcome::Empty, CoreText(TCoreText::EmptyValue));
    const TBoxValue v = EncodeBox(kind, box, FNumberLocale);
    // The outcome carries the typed text itself, not a warning; CheckBox passes it on without
    // logging and leaves the box as typed.
    if (v.status == TBoxValue::NotANumber)
        return Outcome(TWriteOutcome::NotANumber, box);
    if (v.status == TBoxValue::OutOfRange)
        return Outcome(TWriteOutcome::Refused, RangeWarning(kind));
    value = v.value;
    return Outcome(TWriteOutcome::Sent);
}

// Adds the side effects to BoxValue. An out-of-range value empties the box and warns, a refused
// empty box only warns, and text that is no number does neither, so the caller has to act on the
// returned kind.
TWriteOutcome TDeviceCore::CheckBox(QString& box, TReportKind kind, quint16& value, bool emptyRefused)
{
    const TWriteOutcome o = BoxValue(box, kind, value, emptyRefused);
    if (o.kind == TWriteOutcome::Refused)
        box.clear();
    if (o.kind == TWriteOutcome::Refused || o.kind == TWriteOutcome::Empty)
        WarnLog(o.text);
    return o;
}

// Delta models have channels 1 to 4, the others 1 and 2. `isCurrent` is left untouched for a
// channel outside that range, but is set for one inside it even when the result is false.
bool TDeviceCore::AnalogPanel(int channel, bool& isCurrent) const
{
    const bool delta = FReport.Delta();
    if (channel < 1 || channel > (delta ? 4 : 2))
        return false;
    const TProcessValues& g = G();
    isCurrent = FReport.ChannelIsCurrent(g, channel);
    // Without Delta the voltage flag of channel 1 answers for both channels: channel 2, when it is
    // not a current channel, is accepted if IsVoltage(1) holds.
    return isCurrent || g.IsVoltage(delta ? channel : 1);
}

// The pointer leads into FReport, so it shows later changes to the boxes. On nullptr the two kinds
// keep the caller's values.
const TReportPaneState::TPanel* TDeviceCore::PanelOf(int channel, TReportKind& range, TReportKind& change) const
{
    if (channel == 0) {
        range = rkTemperature;
        change = rkTempChange;
        return &FReport.temp;
    }
    bool isCurrent = false;
    if (!AnalogPanel(channel, isCurrent))
        return nullptr;
    // An analog channel checks its range and its change against the same kind; only the
    // temperature panel has two different ones.
    range = change = TReportPaneState::KindOf(isCurrent);
    return &FReport.Panel(channel, isCurrent);
}

std::optional<TWriteOutcome> TDeviceCore::CheckReportRange(int channel) const
{
    TReportKind range = rkTemperature, change = rkTempChange;
    const TReportPaneState::TPanel* p = PanelOf(channel, range, change);
    if (!p)
        return Outcome(TWriteOutcome::NoBinding);
    quint16 value = 0;
    // The lowest box comes first and the first failure ends the loop, in the same order as the
    // writes, so both name the same box when both are wrong.
    for (const QString* box : {&p->lowest, &p->highest}) {
        // Only temperature refuses an empty box, matching the flags WriteTempRange and SendAIRange
        // pass to CheckBox.
        const TWriteOutcome o = BoxValue(*box, range, value, range == rkTemperature);
        if (!o.sent())
            return o;
    }
    return std::nullopt;
}

std::optional<TWriteOutcome> TDeviceCore::CheckReportChange(int channel) const
{
    TReportKind range = rkTemperature, change = rkTempChange;
    const TReportPaneState::TPanel* p = PanelOf(channel, range, change);
    if (!p)
        return Outcome(TWriteOutcome::NoBinding);
    quint16 value = 0;
    // An empty change box is reported as Empty, since WriteReportChange sends nothing for one.
    const TWriteOutcome o = BoxValue(p->change, change, value, true);
    // The cast gives both branches a common type; std::nullopt and a plain TWriteOutcome have
    // none.
    return o.sent() ? std::nullopt : std::optional<TWriteOutcome>(o);
}

TWriteOutcome TDeviceCore::WriteReportRegister(quint16 reg, quint16 value)
{
    if (!CheckConnection())
        return Outcome(TWriteOutcome::NotConnected);
    const TDataBind* entry = FMap.Entry(reg);
    // The entry must be exactly one register long, because one value is sent and the request is
    // built from the entry.
    if (!entry || entry->Len != 1)
        return Outcome(TWriteOutcome::NoBinding);
    // Submit only queues the write, so the Sent returned below does not mean that the module has
    // answered.
    Submit(RequestBuilder::WriteRegisters(*entry, G().GDevId, RegisterBytes({value})));
    return Outcome(TWriteOutcome::Sent);
}

TWriteOutcome TDeviceCore::WriteReportRange(quint16 reg, quint16 mode, quint16 lowest, quint16 highest)
{
    if (!CheckConnection())
        return Outcome(TWriteOutcome::NotConnected);
    const TDataBind* entry = FMap.Entry(reg);
    if (!entry || entry->Len != 3)
        return Outcome(TWriteOutcome::NoBinding);
    // Mode and both limits travel in one request, so no other request can come between them and
    // leave the module with a new mode and old limits.
    Submit(RequestBuilder::WriteRegisters(*entry, G().GDevId, RegisterBytes({mode, lowest, highest})));
    return Outcome(TWriteOutcome::Sent);
}

TWriteOutcome TDeviceCore::WriteTempRange(std::optional<quint16> mode)
{
    // Both boxes are checked, whichever one was edited. An empty one would go out as
    // 0 ℃, a value nobody typed.
    quint16 lowest = 0, highest = 0;
    TWriteOutcome o = CheckBox(FReport.temp.lowest, rkTemperature, lowest, true);
    // The second box is checked only when the first passed, so one attempt logs at most one
    // warning.
    if (o.sent())
        o = CheckBox(FReport.temp.highest, rkTemperature, highest, true);
    if (!o.sent())
        return o;
    // A given mode goes out unchanged. Otherwise any trigger other than tmInside becomes
    // tmOutside, so a panel whose trigger was never chosen still sends a valid mode.
    const quint16 m = mode.value_or(FReport.temp.trigger == tmInside ? tmInside : tmOutside);
    return WriteReportRange(Reg::TempRange, m, lowest, highest);
}

TWriteOutcome TDeviceCore::SendAIRange(int channel, std::optional<quint16> mode)
{
    const bool delta = FReport.Delta();
    if (channel < 1 || channel > (delta ? 4 : 2))
        return Outcome(TWriteOutcome::NoBinding);
    bool isCurrent = false;
    // The channel exists on this model but is set to neither kind, which gives Nothing rather than
    // NoBinding.
    if (!AnalogPanel(channel, isCurrent))
        return Outcome(TWriteOutcome::Nothing);
    TReportPaneState::TPanel& p = FReport.Panel(channel, isCurrent);
    const TReportKind kind = TReportPaneState::KindOf(isCurrent);
    quint16 lowest = 0, highest = 0;
    TWriteOutcome o = CheckBox(p.lowest, kind, lowest);
    if (o.sent())
        o = CheckBox(p.highest, kind, highest);
    if (!o.sent())
        return o;
    const quint16 m = mode.value_or(p.trigger == tmInside ? tmInside : tmOutside);
    return WriteReportRange(Reg::ChannelRange(delta, channel, isCurrent), m, lowest, highest);
}

// One register holds the enable flags of all four channels in both kinds, so every write rebuilds
// the whole mask from the pane's state.
TWriteOutcome TDeviceCore::WriteAIReportMask()
{
    const TProcessValues& g = G();
    std::array<bool, 4> v{}, e{};
    for (int n = 1; n <= 4; ++n) {
        // A tick left from a kind the channel no longer has is dropped from the pane as well as
        // from the mask. If channel 2 changed from voltage to current, voltage[1].enable is
        // cleared and only current[1].enable counts.
        if (!g.IsVoltage(n))
            FReport.voltage[n - 1].enable = false;
        if (!g.IsEletric(n))
            FReport.current[n - 1].enable = false;
        v[n - 1] = FReport.voltage[n - 1].enable;
        e[n - 1] = FReport.current[n - 1].enable;
    }
    return WriteReportRegister(Reg::DeltaAnalogMask, DeltaMask(v, e));
}

TWriteOutcome TDeviceCore::WriteReportChange(int channel)
{
    const bool delta = FReport.Delta();
    if (channel == 0) {
        // Tested before CheckBox, so pressing Enter in an empty box writes nothing and logs no
        // warning.
        if (FReport.temp.change.trimmed().isEmpty())
            return Outcome(TWriteOutcome::Nothing);
        quint16 value = 0;
        const TWriteOutcome o = CheckBox(FReport.temp.change, rkTempChange, value);
        return o.sent() ? WriteReportRegister(Reg::TempChange, value) : o;
    }
    if (channel < 1 || channel > (delta ? 4 : 2))
        return Outcome(TWriteOutcome::NoBinding);
    const bool isCurrent = FReport.ChannelIsCurrent(G(), channel);
    TReportPaneState::TPanel& p = FReport.Panel(channel, isCurrent);
    if (p.change.trimmed().isEmpty())
        return Outcome(TWriteOutcome::Nothing);
    quint16 value = 0;
    const TWriteOutcome o = CheckBox(p.change, TReportPaneState::KindOf(isCurrent), value);
    return o.sent() ? WriteReportRegister(Reg::ChannelChange(delta, channel, isCurrent), value) : o;
}

TWriteOutcome TDeviceCore::ReportTypeMouseUp(int channel, bool isCurrent, quint16 type)
{
    const bool delta = FReport.Delta();
    const TProcessValues& g = G();
    if (channel == 0) {
        // The choice is stored and the fields updated before the write is tried, so they stay
        // changed even when the result is NotConnected.
        FReport.temp.type = type;
        FReport.UpdateTempReportFields(type == rtChange);
        return WriteReportRegister(Reg::TempType, type);
    }
    if (channel < 1 || channel > (delta ? 4 : 2))
        return Outcome(TWriteOutcome::NoBinding);
    FReport.Panel(channel, isCurrent).type = type;
    FReport.UpdateAIReportFields(g, channel, type == rtChange, isCurrent);
    // The type register is picked by model and channel alone, so voltage and current of a channel
    // share it.
    return WriteReportRegister(Reg::ChannelType(delta, channel), type);
}

TWriteOutcome TDeviceCore::ReportTriggerMouseUp(int channel, bool isCurrent, quint16 trigger)
{
    if (channel == 0) {
        // The trigger must be stored first, because WriteTempRange takes the mode from it. There
        // is no separate trigger write: the limits are checked and sent along with it.
        FReport.temp.trigger = trigger;
        return WriteTempRange();
    }
    if (channel < 1 || channel > 4)
        return Outcome(TWriteOutcome::NoBinding);
    FReport.Panel(channel, isCurrent).trigger = trigger;
    // SendAIRange applies the model's own channel limit and works out the kind itself. On a model
    // without Delta, channel 3 has its trigger stored above but gets NoBinding here.
    return SendAIRange(channel);
}

TWriteOutcome TDeviceCore::CheckBoxEnableDoMouseUp(bool ticked)
{
    FReport.doEnable = ticked;
    return WriteReportRegister(Reg::DoEnable(FReport.Delta()), EnableWord(ticked));
}

TWriteOutcome TDeviceCore::CheckBoxEnableDIMouseUp(bool ticked)
{
    FReport.diEnable = ticked;
    return WriteReportRegister(Reg::DiEnable(FReport.Delta()), EnableWord(ticked));
}

TWriteOutcome TDeviceCore::CheckBoxEnableTempMouseUp(bool ticked)
{
    FReport.temp.enable = ticked;
    // The panel's controls follow the tick whether or not the write below goes out.
    FReport.SetPanelControlsEnabled(FReport.temp, ticked);
    return WriteReportRegister(Reg::TempEnable, EnableWord(ticked));
}

TWriteOutcome TDeviceCore::CheckBoxEnableAIMouseUp(int channel, bool isCurrent, bool ticked)
{
    const bool delta = FReport.Delta();
    if (channel < 1 || channel > (delta ? 4 : 1))
        return Outcome(TWriteOutcome::NoBinding);
    // One register enables both channels of the single-enable models: the box of
    // channel 1 stands for both.
    for (int n = channel; n <= (delta ? channel : 2); ++n) {
        TReportPaneState::TPanel& p = FReport.Panel(n, isCurrent);
        p.enable = ticked;
        FReport.SetPanelControlsEnabled(p, ticked);
    }
    if (delta)
        return WriteAIReportMask();
    return WriteReportRegister(Reg::AnalogEnable, AnalogEnableWord(isCurrent, ticked));
}

void TDeviceCore::ShowReport(quint16 reg, const QByteArray& data)
{
    FReport.ShowReport(G(), reg, data, FNumberLocale);
}

void TDeviceCore::ShowReportDELTA(quint16 reg, const QByteArray& data)
{
    FReport.ShowReportDELTA(G(), reg, data, FNumberLocale);
}

// ---- Logic rows -------------------------------------------------------------------

void TDeviceCore::BuildLogicRows()
{
    FLogic.BuildLogicRows(FMap.Model());
}

// Runs while `enabled` still holds the state before the click. Ticking a row only prepares its
// fields and writes nothing, as LogicSetClick sends the row later; clearing one writes at once.
TWriteOutcome TDeviceCore::LogicEnableMouseUp(int row)
{
    if (row < 0 || row >= FLogic.Count())
        return Outcome(TWriteOutcome::NoBinding);
    if (!FLogic.Row(row).enabled) {
        FLogic.LogicEnableClick(row, true);
        FLogic.Row(row).enabled = false; // the box itself changes after the release
        return Outcome(TWriteOutcome::Nothing);
    }
    // Connection and register are checked before the row is touched, so a clear that cannot be
    // sent leaves its state as it was.
    if (!CheckConnection())
        return Outcome(TWriteOutcome::NotConnected);
    const TDataBind* entry = FMap.Entry(LogicCodec::RowRegister(row));
    if (!entry)
        return Outcome(TWriteOutcome::NoBinding);
    FLogic.LogicEnableClick(row, false);
    // Put back to the old state for the same reason as above: the box makes the change itself
    // after the release.
    FLogic.Row(row).enabled = true;
    // Eight zero bytes fill the row's four 16-bit registers.
    Submit(RequestBuilder::WriteRegisters(*entry, G().GDevId, QByteArray(8, '\0')));
    return Outcome(TWriteOutcome::Sent);
}

TWriteOutcome TDeviceCore::LogicSetClick(int row)
{
    if (row < 0 || row >= FLogic.Count())
        return Outcome(TWriteOutcome::NoBinding);
    if (!FLogic.Row(row).enabled)
        return Outcome(TWriteOutcome::Nothing);
    if (!CheckConnection())
        return Outcome(TWriteOutcome::NotConnected);
    const TDataBind* entry = FMap.Entry(LogicCodec::RowRegister(row));
    if (!entry)
        return Outcome(TWriteOutcome::NoBinding);
    const LogicCodec::TLogicEncoded e = LogicCodec::Encode(FMap.Model(), FLogic.Choice(row), FNumberLocale);
    // Returned without a log entry, unlike a refused value, so the caller has to tell the user.
    if (e.status == LogicCodec::TLogicEncoded::NotANumber)
        return Outcome(TWriteOutcome::NotANumber, e.message);
    if (e.status == LogicCodec::TLogicEncoded::Refused) {
        WarnLog(e.message);
        return Outcome(TWriteOutcome::Refused, e.message);
    }
    Submit(RequestBuilder::WriteRegisters(*entry, G().GDevId, LogicCodec::EncodeBytes(e.cmd)));
    return Outcome(TWriteOutcome::Sent);
}

void TDeviceCore::ShowLogicCmd(quint16 key, const TLogicCmdData& data)
{
    FLogic.ShowLogicCmd(key, data, FNumberLocale);
}

bool TDeviceCore::ReadReportAndLogic()
{
    if (!CheckConnection())
        return false;
    for (const TDataBind* e : FMap.DictionaryEntries())
        if (e->FunCodeR != 0 && (e->DataType == TReport || e->DataType == TReportDELTAAI || e->DataType == Tlogic))
            FQueue.Enqueue(RequestBuilder::Read(*e, G().GDevId));
    // One call starts the first request due; the others wait in the queue. The result is true even
    // if no entry matched.
    FQueue.SendNext();
    return true;
}

bool TDeviceCore::ReadLogicRow(int row)
{
    if (row < 0 || row >= FLogic.Count())
        return false;
    const TDataBind* entry = FMap.Entry(LogicCodec::RowRegister(row));
    // CheckConnection stands last, so a row without a readable register neither opens a connection
    // nor raises a warning.
    if (!entry || entry->FunCodeR == 0 || !CheckConnection())
        return false;
    FQueue.Enqueue(RequestBuilder::Read(*entry, G().GDevId));
    FQueue.SendNext();
    return true;
}
