/*
 * Works out as data which controls and grid rows a model shows, then applies the grid part. Build
 * sets a few defaults, finds the model's list in kModelSteps, passes its steps in order to Run and
 * finishes with settings taken from the model's TModelInfo. The steps write by name into one
 * TLayout, where a later write replaces an earlier one, so their order matters. The channel flags
 * come from the process values passed in, which must therefore be up to date before Build is
 * called. ApplyToGrid copies the row and category visibility into a TGridModel.
 */
#include "ModelLayout.h"

#include "GridModel.h"
#include "ModelCatalog.h"
#include "link/ProcessValues.h"

#include <QStringList>
#include <initializer_list>

namespace {

// The routines of the layout, one step each.
enum class TStep {
    LooksNoAnalog,    // SetMeterLook([5, 6, 1, 2], inactive), GreyOutThermometers([AbThermometer4])
    GreyFourChannels, // GreyOutSwitches(5..8), GreyOutLeds(5..8)
    ApplyMeterLooks,
    HideApnRows,
    HideLoraRows,
    HideWanRows,
    HideWifiRows,
    HideSocketClientRows,
    HideSerialOnlyExtras,
    EthernetRowsOff, // SetEthernetModelRows(false)
    EthernetRowsOn,  // SetEthernetModelRows(true)
    LayoutCalibrationAndReport,
    HideReportChannelPanels,
    PanelsSixteenOutputs, // hide RzPanel4 and RzPanel2, show RzPanel5
    PanelsFourChannels,   // hide RzPanel2, show RzPanel6
    HideAdvanced,         // category cxVerticalGridPCatRowMore and row cxMultiEditorRowworkmodem
};

// An initializer_list only refers to its array. The arrays last here because the entries are
// braced directly into a namespace-scope table; an entry created in a function and returned from
// it would refer to a dead array.
struct TModelSteps {
    int model;
    std::initializer_list<TStep> steps;
};

using S = TStep;
// Keep HideReportChannelPanels after LayoutCalibrationAndReport, which would otherwise set pnlE1
// and its neighbours from the channel flags again. Each list also needs exactly one of the two
// Ethernet steps, since only they choose the RS485 row and the label width.
const TModelSteps kModelSteps[] = {
    {11,
     {S::LooksNoAnalog, S::HideApnRows, S::LayoutCalibrationAndReport, S::HideReportChannelPanels, S::HideLoraRows,
      S::EthernetRowsOff}},
    {12,
     {S::LooksNoAnalog, S::HideWifiRows, S::HideWanRows, S::LayoutCalibrationAndReport, S::HideReportChannelPanels,
      S::HideLoraRows, S::EthernetRowsOff}},
    {13,
     {S::GreyFourChannels, S::HideApnRows, S::LayoutCalibrationAndReport, S::ApplyMeterLooks, S::HideLoraRows,
      S::EthernetRowsOff}},
    {14,
     {S::GreyFourChannels, S::HideWifiRows, S::HideWanRows, S::LayoutCalibrationAndReport, S::ApplyMeterLooks,
      S::HideLoraRows, S::EthernetRowsOff}},
    {15,
     {S::LooksNoAnalog, S::HideApnRows, S::LayoutCalibrationAndReport, S::PanelsSixteenOutputs,
      S::HideReportChannelPanels, S::HideLoraRows, S::EthernetRowsOff}},
    {16,
     {S::LooksNoAnalog, S::HideWifiRows, S::HideWanRows, S::LayoutCalibrationAndReport, S::PanelsSixteenOutputs,
      S::HideReportChannelPanels, S::HideLoraRows, S::EthernetRowsOff}},
    {17,
     {S::GreyFourChannels, S::HideWifiRows, S::HideWanRows, S::LayoutCalibrationAndReport, S::ApplyMeterLooks,
      S::PanelsFourChannels, S::HideLoraRows, S::EthernetRowsOff}},
    {18,
     {S::GreyFourChannels, S::HideWifiRows, S::HideWanRows, S::LayoutCalibrationAndReport, S::ApplyMeterLooks,
      S::PanelsFourChannels, S::HideApnRows, S::HideSocketClientRows, S::HideAdvanced, S::EthernetRowsOff}},
    {19,
     {S::ApplyMeterLooks, S::HideApnRows, S::HideWifiRows, S::EthernetRowsOn, S::HideSerialOnlyExtras,
      S::LayoutCalibrationAndReport, S::HideReportChannelPanels, S::HideLoraRows, S::HideSocketClientRows}},
};

// The name lists of the hiding routines.
const QStringList kApnRows = {"cxVerticalGridPCatRowAPN", "cxMultiEditorRowAPNaddr", "cxMultiEditorRowAPNuser",
                              "cxMultiEditorRowAPNcode"};
// The category is listed together with its rows because the grid keeps their visibility
// separately; hiding the category name alone would leave the rows marked visible.
const QStringList kLoraRows = {
    "cxVerticalGridPCatRowLora",   "cxMultiEditorRowloramode",    "cxMultiEditorRowloraSPD",
    "cxMultiEditorRowloraAddr",    "cxMultiEditorRowloraChannel", "cxMultiEditorRowloraPower",
    "cxMultiEditorRowloraCorrect", "cxMultiEditorlorapointAddr",  "cxMultiEditorlorapointChannel"};
// Includes the listen port row, which the grid places under a Socket category. Hiding the WAN rows
// thus removes it even where the other Socket client rows stay, as on model 12.
const QStringList kWanRows = {"cxVerticalGridPCatRowWAN",  "cxMultiEditorRowWanLan",  "cxMultiEditorRowWanIPMode",
                              "cxMultiEditorRowWanIP",     "cxMultiEditorRowWanN",    "cxMultiEditorRowWanG",
                              "cxMultiEditorRowLanIP",     "cxMultiEditorLannetmask", "cxMultiEditorRowDns1",
                              "cxMultiEditorRowtcpMonitor"};
const QStringList kWifiRows = {"cxVerticalGridPCatRowWIFI", "cxMultiEditorRowusername", "cxMultiEditorRowpassword",
                               "cxMultiEditorRowwifiSta",   "cxMultiEditorRowwifissid", "cxMultiEditorRowwifipwd",
                               "cxMultiEditorRowstassid",   "cxMultiEditorRowstapwd"};
const QStringList kSocketClientRows = {"cxVerticalGridPCatRowTCPC",     "cxMultiEditorRowCloudRegisterIMEI",
                                       "cxMultiEditorRowCloudRegister", "cxMultiEditorRowRegisterSend",
                                       "cxMultiEditorRowRegisterUser",  "cxMultiEditorRowtcpcIP",
                                       "cxMultiEditorRowtcpcPort",      "cxMultiEditorRowtcpMonitor"};
// Only part of the WAN/LAN category is listed: the rows for WAN mode, address, netmask, gateway
// and DNS stay on model 19. The entry for cxMultiEditorRowCalibrationV2 does not last, because
// LayoutCalibrationAndReport runs later in that model's list and sets the row from the voltage
// flag of channel 2.
const QStringList kSerialOnlyExtras = {"cxVerticalGridPCatRowMore",
                                       "cxMultiEditorRowworkmodem",
                                       "cxVerticalGridPCatRowTCPC",
                                       "cxMultiEditorRowCloudRegister",
                                       "cxMultiEditorRowRegisterSend",
                                       "cxMultiEditorRowRegisterUser",
                                       "cxMultiEditorRowtcpcIP",
                                       "cxMultiEditorRowtcpcPort",
                                       "cxMultiEditorRowtcpMonitor",
                                       "cxMultiEditorRowWanLan",
                                       "cxMultiEditorRowLanIP",
                                       "cxMultiEditorLannetmask",
                                       "cxMultiEditorRowCalibrationV2",
                                       "dxBarLargeButtonFwUp",
                                       "cxButtonRestore",
                                       "cxButtonTiming",
                                       "cxLabelDateTime"};
// Switched as one group: shown on model 19, hidden on models 11 to 18. Grid rows are mixed with
// other controls such as cxLabel24 and cxButtonReset, which ApplyToGrid does not look up.
const QStringList kEthernetRows = {"cxLabel24",
                                   "cxVerticalGridPCatRowSocket",
                                   "cxMultiEditorRowSocketAURL",
                                   "cxMultiEditorRowSocketARemoteport",
                                   "cxMultiEditorRowSocketALocalport",
                                   "cxVerticalGridPCatRowRegister",
                                   "cxMultiEditorRowSocketARegisterChoice",
                                   "cxMultiEditorRowSocketARegisterSend",
                                   "cxMultiEditorRowSocketAUserRegister",
                                   "cxVerticalGridPCatRowWeb",
                                   "cxMultiEditorRowWebUsername",
                                   "cxMultiEditorRowWebPassword",
                                   "cxMultiEditorRowWebport",
                                   "cxMultiEditorRowFwUpEnable",
                                   "cxMultiEditorRow485ParamOmegax",
                                   "cxButtonReset"};
// Both Ethernet steps hide these. For cxMultiEditorRow485mode this list is what keeps it out of
// sight, since its table entry is not marked hidden at design.
const QStringList kAlwaysHiddenRows = {"cxMultiEditorRow232Param", "cxMultiEditorRowSocketAchoice",
                                       "cxMultiEditorRowWebLanguage", "cxMultiEditorRow485mode",
                                       "dxBarLargeButtonEthFwUp"};

// Adds or overwrites an entry, so the last call for a name wins. A misspelled name is stored
// without any error and affects no control.
void SetAll(TLayout& l, const QStringList& names, bool on)
{
    for (const QString& n : names)
        l.visible[n] = on;
}

QString Numbered(const char* prefix, int n)
{
    return QLatin1String(prefix) + QString::number(n);
}

void LayoutCalibrationAndReport(TLayout& l, int model, const TProcessValues& g)
{
    static const QStringList calibration = {"cxVerticalGridPCatRowCalibration",
                                            "cxMultiEditorRowtemperatureCalibration"};
    // True for the models with analog channels: 13, 14, 17, 18 and 19. A number above 19 would
    // pass as well, but Run is reached only for models listed in kModelSteps.
    if (model == 13 || model == 14 || model >= 17) {
        // The DELTA models have no temperature register in the catalog (-1), so there is nothing
        // for this row to calibrate.
        if (model == 17 || model == 18)
            l.visible["cxMultiEditorRowtemperatureCalibration"] = false;
        // Each channel shows the row of the kind chosen for it. On model 13 with Voltage chosen,
        // SensorFlags sets channels 1 and 2, so V1 and V2 show while V3, V4 and A1 to A4 are
        // hidden.
        for (int n = 1; n <= 4; ++n) {
            l.visible[Numbered("cxMultiEditorRowCalibrationV", n)] = g.IsVoltage(n);
            l.visible[Numbered("cxMultiEditorRowCalibrationA", n)] = g.IsEletric(n);
        }
    } else {
        SetAll(l, calibration, false);
        for (int n = 1; n <= 4; ++n) {
            l.visible[Numbered("cxMultiEditorRowCalibrationV", n)] = false;
            l.visible[Numbered("cxMultiEditorRowCalibrationA", n)] = false;
        }
    }
    // Written for models without analog channels too; their lists run HideReportChannelPanels
    // afterwards, which sets these panels to false whatever the flags say.
    l.visible["pnlE1"] = g.GIsEletric1;
    l.visible["pnlV1"] = g.GIsVoltage1;
    l.visible["pnlE2"] = g.GIsEletric2;
    l.visible["pnlV2"] = g.GIsVoltage2;
    if (ModelCatalog::InfoOf(model).reportPerChannel) {
        l.visible["pnlTemp"] = false;
        l.visible["cxgrpbxEnableTemp"] = false;
        // The fourth box is named A4 and not E4, so these names cannot be composed with Numbered
        // as the voltage ones are.
        static const char* const eletricBoxes[] = {"cxgrpbxEnableE1", "cxgrpbxEnableE2", "cxgrpbxEnableE3",
                                                   "cxgrpbxEnableA4"};
        for (int n = 1; n <= 4; ++n) {
            l.visible[Numbered("cxgrpbxEnableV", n)] = g.IsVoltage(n);
            l.visible[QLatin1String(eletricBoxes[n - 1])] = g.IsEletric(n);
        }
        l.visible["pnlE3"] = g.GIsEletric3;
        l.visible["pnlV3"] = g.GIsVoltage3;
        l.visible["pnlE4"] = g.GIsEletric4;
        l.visible["pnlV4"] = g.GIsVoltage4;
    } else {
        // One enable per kind serves both channels here, so only the boxes numbered 1 follow the
        // flags. The panels of channel 2 were already set above and keep following their own
        // flags.
        l.visible["cxgrpbxEnableV1"] = g.GIsVoltage1;
        l.visible["cxgrpbxEnableE1"] = g.GIsEletric1;
        SetAll(l,
               {"cxgrpbxEnableV2", "cxgrpbxEnableE2", "cxgrpbxEnableV3", "cxgrpbxEnableE3", "cxgrpbxEnableV4",
                "cxgrpbxEnableA4", "pnlE3", "pnlV3", "pnlE4", "pnlV4"},
               false);
    }
    if (model == 18)
        l.visible["cxGroupBoxReportParam"] = false;
}

void HideReportChannelPanels(TLayout& l, int model)
{
    // The SIGMA models have no digital inputs (diCount is 0 in the catalog), so there is nothing
    // to enable.
    if (model == 15 || model == 16)
        l.visible["cxgrpbxEnableDI"] = false;
    SetAll(l, {"cxgrpbxEnableTemp", "pnlTemp", "pnlE1", "pnlE2", "pnlE3", "pnlE4", "pnlV1", "pnlV2", "pnlV3", "pnlV4"},
           false);
}

// Active means absent from the inactive set, so activating a meter that was never inserted changes
// nothing.
void SetMeters(TLayout& l, std::initializer_list<int> meters, bool active)
{
    for (int m : meters) {
        const QString name = Numbered("Ab120Meter", m);
        if (active)
            l.inactive.remove(name);
        else
            l.inactive.insert(name);
    }
}

void Run(TLayout& l, TStep step, int model, const TProcessValues& g)
{
    switch (step) {
    case S::LooksNoAnalog:
        SetMeters(l, {5, 6, 1, 2}, false);
        l.inactive.insert("AbThermometer4");
        break;
    case S::GreyFourChannels:
        // The models with this step have four inputs and four outputs, which leaves numbers 5 to 8
        // of the switches and LEDs without a channel.
        for (int n = 5; n <= 8; ++n) {
            l.inactive.insert(Numbered("AbToggleSwitch", n));
            l.inactive.insert(Numbered("AbLED", n));
        }
        break;
    case S::ApplyMeterLooks:
        // Uses the numbering of ModelCatalog::AnalogTarget: voltage channel n is meter n, current
        // channel n is meter n + 4. If the only flag set is current on channel 2, meter 6 is
        // active and the other seven are inactive.
        for (int n = 1; n <= 4; ++n) {
            SetMeters(l, {n}, g.IsVoltage(n));
            SetMeters(l, {n + 4}, g.IsEletric(n));
        }
        break;
    case S::HideApnRows: SetAll(l, kApnRows, false); break;
    case S::HideLoraRows: SetAll(l, kLoraRows, false); break;
    case S::HideWanRows: SetAll(l, kWanRows, false); break;
    case S::HideWifiRows: SetAll(l, kWifiRows, false); break;
    case S::HideSocketClientRows: SetAll(l, kSocketClientRows, false); break;
    case S::HideSerialOnlyExtras: SetAll(l, kSerialOnlyExtras, false); break;
    case S::EthernetRowsOff:
    case S::EthernetRowsOn: {
        const bool on = step == S::EthernetRowsOn;
        SetAll(l, kEthernetRows, on);
        l.label6Width = on ? 214 : 554;
        // The Omegax variant of this row is in kEthernetRows and has just been set to the
        // opposite, so exactly one of the two RS485 rows shows.
        l.visible["cxMultiEditorRow485Param"] = !on;
        SetAll(l, kAlwaysHiddenRows, false);
        break;
    }
    case S::LayoutCalibrationAndReport: LayoutCalibrationAndReport(l, model, g); break;
    case S::HideReportChannelPanels: HideReportChannelPanels(l, model); break;
    // Replaces three of the panel defaults from Build; RzPanel6 stays off.
    case S::PanelsSixteenOutputs:
        l.visible["RzPanel4"] = false;
        l.visible["RzPanel2"] = false;
        l.visible["RzPanel5"] = true;
        break;
    case S::PanelsFourChannels:
        l.visible["RzPanel2"] = false;
        l.visible["RzPanel6"] = true;
        break;
    case S::HideAdvanced:
        l.visible["cxVerticalGridPCatRowMore"] = false;
        l.visible["cxMultiEditorRowworkmodem"] = false;
        break;
    }
}

} // namespace

namespace ModelLayout {

// Starts from a fresh TLayout on each call, so nothing carries over from a model built before. An
// unknown number matches no step list and keeps the title "Vek-IO", with the report pane settings
// of the fallback row from InfoOf.
TLayout Build(int model, const TProcessValues& g, const QString& fileVersion)
{
    TLayout l;
    l.inactive.insert("AbThermometer3"); // the second thermometer always looks inactive
    // These defaults must precede the steps, because models 15 to 18 overwrite some of them.
    l.visible["RzPanel4"] = true;
    l.visible["RzPanel2"] = true;
    l.visible["RzPanel5"] = false;
    l.visible["RzPanel6"] = false;
    l.title = QStringLiteral("Vek-IO");
    for (const TModelSteps& m : kModelSteps) {
        if (m.model != model)
            continue;
        l.title = ModelCatalog::WindowTitle(model, fileVersion);
        for (TStep s : m.steps)
            Run(l, s, model, g);
    }
    // The registration-package row of the other network variant never shows.
    if (model == 11 || model == 13 || model == 15)
        l.visible["cxMultiEditorRowCloudRegisterIMEI"] = false;
    else
        l.visible["cxMultiEditorRowCloudRegister"] = false;
    // InfoOf is used instead of Find so that an unknown number needs no null check; its logic is
    // None, which hides the condition box.
    const TModelInfo& info = ModelCatalog::InfoOf(model);
    l.visible["cxCheckBoxCondition"] = info.logic != TLogicRules::None;
    l.searchWord = model == 19 ? QString::fromLatin1(OmegaxSearchWord) : QStringLiteral("NET-IO");
    l.visible["RzSplitter1:Upper"] = false;
    // An entry for the lower pane is written only to hide it. That happens on models 18 and 19,
    // which also get a splitter height of 1 in place of 113.
    if (!info.reportPane)
        l.visible["RzSplitter1:Lower"] = false;
    l.splitterHeight = info.reportPane ? 113 : 1;
    return l;
}

void ApplyToGrid(const TLayout& layout, TGridModel& grid)
{
    // The design state goes along for rows the layout holds no entry for, such as
    // cxMultiEditorRowDevname, which no step mentions. Every row is set on each call, so
    // visibility from an earlier model does not linger.
    for (const auto& row : grid.Rows())
        row->SetVisible(layout.Visible(row->Name(), !row->Def().hiddenAtDesign));
    // Categories have no design-time hidden flag, so true is passed for them. A category hidden
    // here leaves the flags of its rows as the loop above set them.
    for (const TGridCategoryDef& c : GridCatalog::Categories()) {
        const QString name = QLatin1String(c.name);
        grid.SetCategoryVisible(name, layout.Visible(name, true));
    }
}

} // namespace ModelLayout
