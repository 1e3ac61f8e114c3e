/*
 * Decodes the report registers read back from a module into panel fields, then derives from those
 * fields which controls are enabled. ShowReport serves the layout with one analog enable register
 * for two channels, ShowReportDELTA the one with separate registers for four. ShowReport picks the
 * current or voltage panels by channel 1's flag in the process values at that moment, so a
 * register shown before that flag is set lands in the voltage panels.
 */
#include "ReportPaneState.h"

#include "link/ProcessValues.h"
#include "model/ModelCatalog.h"

using namespace ReportCodec;

void TReportPaneState::Reset(int model)
{
    *this = TReportPaneState();
    // The assignment above also clears FModel, so the model has to be stored after it.
    FModel = model;
}

bool TReportPaneState::Delta() const
{
    return ModelCatalog::InfoOf(FModel).reportPerChannel;
}

bool TReportPaneState::ChannelIsCurrent(const TProcessValues& g, int channel) const
{
    return g.IsEletric(Delta() ? channel : 1);
}

void TReportPaneState::UpdateTempReportFields(bool change)
{
    // This flag does not look at temp.enable: a caller whose enable box is cleared passes change =
    // true to get the range controls disabled.
    temp.rangeEnabled = !change;
    temp.changeEnabled = temp.enable && change;
}

void TReportPaneState::UpdateAIReportFields(const TProcessValues& g, int channel, bool change, bool isCurrent)
{
    // Panel indexes its arrays with channel - 1 unchecked, so other numbers must stop here.
    if (channel < 1 || channel > 4)
        return;
    // A voltage update is ignored unless the channel is flagged as voltage; a current update is
    // taken without such a test.
    if (!isCurrent && !g.IsVoltage(Delta() ? channel : 1))
        return;
    TPanel& p = Panel(channel, isCurrent);
    // One register enables both channels on the single-enable models.
    const bool on = Delta() ? p.enable : Panel(1, isCurrent).enable;
    p.changeEnabled = on && change;
    p.rangeEnabled = on && !change;
}

// Sets the change and range controls alike whatever the type is, unlike the read-back, which
// enables just the group the type uses.
void TReportPaneState::SetPanelControlsEnabled(TPanel& panel, bool on)
{
    panel.typeEnabled = on;
    panel.changeEnabled = on;
    panel.rangeEnabled = on;
}

void TReportPaneState::ApplyRange(TPanel& panel, TReportKind kind, const QByteArray& data, const QLocale& locale)
{
    const auto r = DecodeRange(data);
    if (!r)
        return;
    // A mode above tmTimed is shown as no trigger, while its limits are still taken over.
    panel.trigger = r->mode <= tmTimed ? r->mode : quint16(tmNone);
    panel.lowest = DecodeText(kind, r->lowest, locale);
    panel.highest = DecodeText(kind, r->highest, locale);
}

void TReportPaneState::FollowEnables(const TProcessValues& g)
{
    temp.typeEnabled = temp.enable;
    // With the box cleared, true switches both groups off: rangeEnabled becomes !true, and
    // changeEnabled also needs temp.enable.
    UpdateTempReportFields(temp.enable ? temp.type == rtChange : true);
    const bool isCurrent = ChannelIsCurrent(g, 1);
    const bool on = Panel(1, isCurrent).enable;
    for (int n = 1; n <= 2; ++n) {
        TPanel& p = Panel(n, isCurrent);
        p.typeEnabled = on;
        if (on) {
            UpdateAIReportFields(g, n, p.type == rtChange, isCurrent);
        } else {
            p.changeEnabled = false;
            p.rangeEnabled = false;
        }
    }
}

void TReportPaneState::ShowReport(const TProcessValues& g, quint16 reg, const QByteArray& data, const QLocale& locale)
{
    // Without a first word nothing changes, not even the enabled flags.
    const std::optional<quint16> w = Word(data, 0);
    if (!w)
        return;
    const bool isCurrent = ChannelIsCurrent(g, 1);
    const TReportKind kind = KindOf(isCurrent);
    switch (reg) {
    case 235: doEnable = EnableOn(*w); break;
    case 236: diEnable = EnableOn(*w); break;
    case 237: temp.enable = EnableOn(*w); break;
    case 238:
        // One register enables both channels.
        Panel(1, isCurrent).enable = AnalogEnableOn(*w);
        Panel(2, isCurrent).enable = AnalogEnableOn(*w);
        break;
    case 239: ApplyRange(temp, rkTemperature, data, locale); break;
    case 242: ApplyRange(Panel(1, isCurrent), kind, data, locale); break;
    case 245: ApplyRange(Panel(2, isCurrent), kind, data, locale); break;
    // A word that is neither rtChange nor rtRange keeps the type selected before.
    case 248: temp.type = *w == rtChange || *w == rtRange ? *w : temp.type; break;
    case 249:
    case 250: {
        // The channel follows from the address: 249 - 248 is channel 1 and 250 - 248 is channel 2.
        TPanel& p = Panel(reg - 248, isCurrent);
        p.type = *w == rtChange || *w == rtRange ? *w : p.type;
        break;
    }
    case 251: temp.change = DecodeText(rkTempChange, *w, locale); break;
    case 252:
    case 253: Panel(reg - 251, isCurrent).change = DecodeText(kind, *w, locale); break;
    default: break;
    }
    // Runs after the value is stored, since an enable or type register changes which controls may
    // be used.
    FollowEnables(g);
}

void TReportPaneState::ShowReportDELTA(const TProcessValues& g, quint16 reg, const QByteArray& data,
                                       const QLocale& locale)
{
    Q_UNUSED(g); // every channel has its own registers for both kinds
    const std::optional<quint16> w = Word(data, 0);
    if (!w)
        return;
    // These two enables belong to no panel, so the flags below need no update.
    if (reg == 1280 || reg == 1281) {
        (reg == 1280 ? doEnable : diEnable) = EnableOn(*w);
        return;
    }
    if (reg == Reg::DeltaAnalogMask) {
        // One mask word carries the enable bits of both kinds for all four channels.
        for (int n = 1; n <= 4; ++n) {
            voltage[n - 1].enable = DeltaMaskBit(*w, n, false);
            current[n - 1].enable = DeltaMaskBit(*w, n, true);
        }
    }
    for (int n = 1; n <= 4; ++n) {
        // A channel has one type register for both kinds, so its two panels take the same type.
        if (reg == Reg::ChannelType(true, n) && (*w == rtChange || *w == rtRange)) {
            current[n - 1].type = *w;
            voltage[n - 1].type = *w;
        }
        if (reg == Reg::ChannelRange(true, n, false))
            ApplyRange(voltage[n - 1], rkVoltage, data, locale);
        if (reg == Reg::ChannelRange(true, n, true))
            ApplyRange(current[n - 1], rkCurrent, data, locale);
        if (reg == Reg::ChannelChange(true, n, false))
            voltage[n - 1].change = DecodeText(rkVoltage, *w, locale);
        if (reg == Reg::ChannelChange(true, n, true))
            current[n - 1].change = DecodeText(rkCurrent, *w, locale);
    }
    for (int n = 1; n <= 4; ++n) {
        for (bool isCurrent : {true, false}) {
            TPanel& p = Panel(n, isCurrent);
            p.typeEnabled = p.enable;
            if (p.enable) {
                p.changeEnabled = p.type == rtChange;
                // An enabled panel whose type is still 0 gets its range controls, not its change
                // box.
                p.rangeEnabled = p.type != rtChange;
            } else {
                p.changeEnabled = false;
                p.rangeEnabled = false;
            }
        }
    }
}
