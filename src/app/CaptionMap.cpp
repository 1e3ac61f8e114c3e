/*
 * Turns tables of resource keys and control names into one ordered list of caption entries, and
 * makes from it the texts for a product model. The fixed tables and the loops over numbered
 * channels both resolve their key names through Res, which happens once, when CaptionMap is first
 * called. CaptionsFor then walks the finished list, drops the entries that do not apply to the
 * model and fetches each remaining text through the lookup, so new texts need only another call.
 * The order of the list matters, since a control may be named twice.
 */
#include "CaptionMap.h"

#include "ResourceStrings.h"

namespace {

// Model 17 (DELTA-CX) has four analog channels with report settings of their own.
constexpr int ModelWithChannelReports = 17;

// Resolves a key name written in the tables. An unknown name stops a build with assertions on and
// shows the name; with assertions off it gives TRes::Count, whatever FindRes may have left in id.
TRes Res(const QString& key)
{
    TRes id = TRes::Count;
    const bool found = FindRes(key, &id);
    Q_ASSERT_X(found, "CaptionMap", qPrintable(key));
    return found ? id : TRes::Count;
}

// Puts a number into a name: "rbAI%1ChangeReport" with 2 becomes rbAI2ChangeReport. The pattern
// needs a %1, and no digit may follow it directly, because arg would read %12 as marker twelve.
QString N(const char* pattern, int n)
{
    return QString::fromLatin1(pattern).arg(n);
}

// Radio buttons and labels of the report pane for one analog channel.
void AddChannelReport(QList<TrCaptionEntry>& m, int n, int block)
{
    // The entries of a channel differ only in key and control; the kind, the editor index 0 and
    // the caller's block are the same for all of them.
    const auto text = [&](const QString& key, const QString& control) {
        m.append({Res(key), control, ckText, 0, block});
    };
    // The radio buttons come in pairs, one name plain and one with a V. Their wording does not
    // depend on the channel, so four keys without a number serve eight buttons.
    text(QStringLiteral("resrbChangeReport"), N("rbAI%1ChangeReport", n));
    text(QStringLiteral("resrbChangeReport"), N("rbAI%1ChangeReportV", n));
    text(QStringLiteral("resrbRangeReport"), N("rbAI%1RangeReport", n));
    text(QStringLiteral("resrbRangeReport"), N("rbAI%1RangeReportV", n));
    text(QStringLiteral("resrbInRangeReport"), N("rbInRangeAI%1", n));
    text(QStringLiteral("resrbInRangeReport"), N("rbInRangeAI%1V", n));
    text(QStringLiteral("resrbOutRangeReport"), N("rbOutRangeAI%1", n));
    text(QStringLiteral("resrbOutRangeReport"), N("rbOutRangeAI%1V", n));
    // The labels, unlike the buttons, have a key for each channel and each half. The E keys go to
    // the plain control names and the V keys to those ending in V: for channel 1, rescxlblE1Change
    // sets cxlblAI1ChangeValue and rescxlblV1Change sets cxlblAI1ChangeValueV.
    text(N("rescxlblAIE%1ReportType", n), N("cxlblAI%1ReportType", n));
    text(N("rescxlblE%1Change", n), N("cxlblAI%1ChangeValue", n));
    text(N("rescxlblE%1control", n), N("cxlblAI%1ReportControl", n));
    text(N("rescxlblLowestE%1", n), N("cxlblLowestAI%1", n));
    // Keys are looked up by their text, so the spelling Hightest can only be changed together with
    // the catalogue.
    text(N("rescxlblHightestE%1", n), N("cxlblHighestAI%1", n));
    text(N("rescxlblAIV%1ReportType", n), N("cxlblAI%1ReportTypeV", n));
    text(N("rescxlblV%1Change", n), N("cxlblAI%1ChangeValueV", n));
    text(N("rescxlblV%1control", n), N("cxlblAI%1ReportControlV", n));
    text(N("rescxlblLowestV%1", n), N("cxlblLowestAI%1V", n));
    text(N("rescxlblHightestV%1", n), N("cxlblHighestAI%1V", n));
}

// One row of a fixed table. It has no block, which AddFixed supplies for the whole table, and the
// names stay plain literals until the map is built. Editor is other than 0 only in ckEditor rows,
// where it picks one of several editors in the same grid row.
struct TrFixed {
    const char* Key;
    const char* Control;
    TCaptionKind Kind;
    int Editor;
};

// Block 1: captions of actions and toolbar items.
const TrFixed Block1Captions[] = {
    {"resCptdxLargeBtnSelect", "dxBarLargeButton3", ckCaption, 0},
    {"resCptActionUseTcp", "ActionUseTcp", ckCaption, 0},
    {"resCptActionUseUart", "ActionUseUart", ckCaption, 0},
    {"resCptActionSearch", "ActionSearch", ckCaption, 0},
    {"resCptActionUartOpen", "ActionUartOpen", ckCaption, 0},
    {"resCptActionUartClose", "ActionUartClose", ckCaption, 0},
    {"resCptActionTab1", "actionTab1", ckCaption, 0},
    {"resCptActionTab2", "actionTab2", ckCaption, 0},
    {"resCptActionShowLog", "ActionShowLog", ckCaption, 0},
    {"resCptActionHideLog", "ActionHideLog", ckCaption, 0},
    {"resCptActionUartQuery", "dxBarLargeButtonQuery", ckCaption, 0},
    {"resCptcxSepaSetSearchParam", "dxBarSeparatorSetUdpParam", ckCaption, 0},
    {"resCptcxLabelKey", "dxBarEditSearchWord", ckCaption, 0},
    {"resCptcxLabelPort", "dxBarEditSearchPort", ckCaption, 0},
    {"resCptcxLabelTCPSPort", "dxBarEditTcpSPort", ckCaption, 0},
    {"resCptcxButtonClearSearch", "dxBarButton1", ckCaption, 0},
    {"resCptFwForm", "dxBarLargeButtonFwUp", ckCaption, 0},
    {"resCptdxBarLargeButtonLang", "dxBarLargeButtonLang", ckCaption, 0},
    {"resCptcxButtonCloud", "dxBarLargeButtonCloud", ckCaption, 0},
    {"resCptSetUartParam", "dxBarSeparatorSetUartParam", ckCaption, 0},
    {"resCptdxComboComm", "dxBarComboCommName", ckCaption, 0},
    {"resCptdxBarComboBaud", "dxBarComboBaud", ckCaption, 0},
    {"resCptdxBarComboParity", "dxBarComboParity", ckCaption, 0},
    {"resCptdxBarComboByteSize", "dxBarComboByteSize", ckCaption, 0},
    {"resCptcxMuti485Stop", "dxBarComboStopBits", ckCaption, 0},
    {"resCptdxBarComboFC", "dxBarComboFC", ckCaption, 0},
};

// Block 1: texts of labels, buttons, check boxes, group boxes and the refresh switch.
const TrFixed Block1Texts[] = {
    {"resCptcxLabelDevId", "cxLabel2", ckText, 0},
    {"resCptcxLabelSearch", "dxBarButtonUartSearch", ckText, 0},
    {"resCptcxLabelSearchcount", "cxLabelSearchCount", ckText, 0},
    {"resCptcxGroupBoxDevs", "cxGroupBox3", ckText, 0},
    {"resCptcxLabelDevName", "cxLabel3", ckText, 0},
    {"resCptcxLabelDevType", "cxLabel4", ckText, 0},
    {"resCptcxLabelCloudID", "cxLabel5", ckText, 0},
    {"resCptcxLabelMCUVerS", "cxLabel1", ckText, 0},
    {"resCptcxLabelMCUVerH", "cxLabel6", ckText, 0},
    {"resCptcxLabelRefresh", "dxToggleSwitch1", ckText, 0},
    {"resParamArea", "cxGroupBoxGridParam", ckText, 0},
    {"resCptcxButtonModbus", "cxButtonModbus", ckText, 0},
    {"resCptcxButtonReset", "cxButtonReset", ckText, 0},
    {"resCptcxButtonRestart", "cxButtonRestart", ckText, 0},
    {"resCptcxButtonSet", "cxButtonSet", ckText, 0},
    {"resCptcxButtonRestore", "cxButtonRestore", ckText, 0},
    {"resCptcxButtonTime", "cxButtonTiming", ckText, 0},
    {"resCptcxButtonSend", "cxButtonSendHex", ckText, 0},
    {"resCptcxButtomPSend", "cxButtonSendAddCRC", ckText, 0},
    {"resCptcxButtonClear", "cxButton5", ckText, 0},
    {"resBtnwebpage", "cxBtnWebpage", ckText, 0},
    {"resCptGroupboxCondition", "cxGroupBoxCondition", ckText, 0},
    {"resCptlabelNo", "cxLabelNo", ckText, 0},
    {"resCptlabelCondition", "cxLabelCondition", ckText, 0},
    {"resCptlabelInput", "cxLabelInput", ckText, 0},
    {"resCptOutput", "cxLabelOutput", ckText, 0},
    {"resCptOutputaction", "cxLabelOutputAction", ckText, 0},
    {"resCptThreshold", "cxLabelThreshold", ckText, 0},
    {"resCptReserved", "cxLabelReserved", ckText, 0},
    {"resCptcheckboxCondition", "cxCheckBoxCondition", ckText, 0},
    {"resGroupReport", "cxGroupBoxReportParam", ckText, 0},
    {"rescxLblDoreport", "CheckBoxEnableDo", ckText, 0},
    {"rescxLblDireport", "CheckBoxEnableDI", ckText, 0},
    {"rescxLblTempreport", "CheckBoxEnableTemp", ckText, 0},
    {"rescxlblTempReportType", "cxLabelTemReportType", ckText, 0},
    {"rescxlblTempChange", "cxLabelTemChangeValue", ckText, 0},
    {"rescxlblTempcontrol", "cxlblTemReportControl", ckText, 0},
    {"rescxlblLowestTemp", "cxlblLowestTemp", ckText, 0},
    {"rescxlblHighestTemp", "cxlblHighestTemp", ckText, 0},
    // The temperature panel's report buttons carry no channel number.
    {"resrbChangeReport", "rbChangeReport", ckText, 0},
    {"resrbRangeReport", "rbRangeReport", ckText, 0},
    {"resrbInRangeReport", "rbInRange", ckText, 0},
    {"resrbOutRangeReport", "rbOutRange", ckText, 0},
    {"rescxLblAI1report", "CheckBoxEnableE1", ckText, 0},
    {"rescxLblAI2report", "CheckBoxEnableV1", ckText, 0},
};

// Block 1: editor captions of the parameter grid.
const TrFixed Block1Editors[] = {
    {"resCptcxMultiTcpcIP", "cxMultiEditorRowtcpcIP", ckEditor, 0},
    {"resCptcxMultiProtocol", "cxMultiEditorRowprotocolChoice", ckEditor, 0},
    {"resCptcxMultiTcpMonitor", "cxMultiEditorRowtcpMonitor", ckEditor, 0},
    {"resCptcxMultiTcpcPort", "cxMultiEditorRowtcpcPort", ckEditor, 0},
    {"resCptMultiAPNAddr", "cxMultiEditorRowAPNaddr", ckEditor, 0},
    {"resCptMultiAPNuser", "cxMultiEditorRowAPNuser", ckEditor, 0},
    {"resCptMultiAPNcode", "cxMultiEditorRowAPNcode", ckEditor, 0},
    {"resCptcxMultiDevName", "cxMultiEditorRowDevname", ckEditor, 0},
    {"resCptcxMuti485B", "cxMultiEditorRow485Param", ckEditor, 0},
    {"resCptcxMuti485P", "cxMultiEditorRow485Param", ckEditor, 1},
    {"resCptcxMuti485Byte", "cxMultiEditorRow485Param", ckEditor, 2},
    {"resCptcxMuti485Stop", "cxMultiEditorRow485Param", ckEditor, 3},
    {"resCptcxMuti485Mode", "cxMultiEditorRow485mode", ckEditor, 0},
    {"resCptcxMutiWorkmode", "cxMultiEditorRowworkmodem", ckEditor, 0},
    {"resCptMultiRelayMode", "cxMultiEditorRowOutStick", ckEditor, 0},
    {"resCptcxMutiModbusAddr", "cxMultiEditorRowmodbusaddr", ckEditor, 0},
    {"resCptcxMultiRowDebug", "cxMultiEditorRowDebug", ckEditor, 0},
    {"resCptMultiIdentity", "cxMultiEditorRowCloudRegister", ckEditor, 0},
    {"resCptMultiIdentityIMEI", "cxMultiEditorRowCloudRegisterIMEI", ckEditor, 0},
    {"resCptMultiRegistersend", "cxMultiEditorRowRegisterSend", ckEditor, 0},
    {"resCptMultiRegisterUser", "cxMultiEditorRowRegisterUser", ckEditor, 0},
    {"resCptcxMultiTemperatureCalibrate", "cxMultiEditorRowtemperatureCalibration", ckEditor, 0},
    {"resCptcxMultiTemperatureoffset", "cxMultiEditorRowtemperatureCalibration", ckEditor, 1},
    {"resCptcxMutiloramode", "cxMultiEditorRowloramode", ckEditor, 0},
    {"resCptcxMutiloraSPD", "cxMultiEditorRowloraSPD", ckEditor, 0},
    {"resCptcxMutiloraAddr", "cxMultiEditorRowloraAddr", ckEditor, 0},
    {"resCptcxMutiloraChannel", "cxMultiEditorRowloraChannel", ckEditor, 0},
    {"resCptcxMutilorapower", "cxMultiEditorRowloraPower", ckEditor, 0},
    {"resCptcxMutiloracorrect", "cxMultiEditorRowloraCorrect", ckEditor, 0},
    {"resCptcxMutilorapointAddr", "cxMultiEditorlorapointAddr", ckEditor, 0},
    {"resCptcxMutilorapointChannel", "cxMultiEditorlorapointChannel", ckEditor, 0},
};

// A further category row, cxVerticalGridPCatRowRegister, is set from Block3.
const TrFixed Block1Categories[] = {
    {"resCptGridCalibration", "cxVerticalGridPCatRowCalibration", ckCategory, 0},
    {"resCptGridMore", "cxVerticalGridPCatRowMore", ckCategory, 0},
};

// Mixes kinds, unlike the tables of block 1. The four 485 entries use the same keys as
// cxMultiEditorRow485Param in block 1, editors 0 to 3, so both grid rows read alike; the same
// holds for resCptFwForm and its two toolbar items. A change to one of these texts therefore shows
// in both places.
const TrFixed Block3[] = {
    {"resCptcxMultiSocketARegisterChoice", "cxMultiEditorRowSocketARegisterChoice", ckEditor, 0},
    {"resCptMultiRegistersend2", "cxMultiEditorRowSocketARegisterSend", ckEditor, 0},
    {"resCptcxMultiSocketACustomRegister", "cxMultiEditorRowSocketAUserRegister", ckEditor, 0},
    {"resCptcxMultiSocketARPort", "cxMultiEditorRowSocketARemoteport", ckEditor, 0},
    {"resCptcxMultiSocketALPort", "cxMultiEditorRowSocketALocalport", ckEditor, 0},
    {"resCptcxMultiWebUsername", "cxMultiEditorRowWebUsername", ckEditor, 0},
    {"resCptcxMultiWebPassword", "cxMultiEditorRowWebPassword", ckEditor, 0},
    {"resCptcxMultiWebPort", "cxMultiEditorRowWebport", ckEditor, 0},
    {"resCptcxMultiFwUpEnable", "cxMultiEditorRowFwUpEnable", ckEditor, 0},
    {"resCptcxVerCatRowRegister", "cxVerticalGridPCatRowRegister", ckCategory, 0},
    {"resCptcxMuti485B", "cxMultiEditorRow485ParamOmegax", ckEditor, 0},
    {"resCptcxMuti485P", "cxMultiEditorRow485ParamOmegax", ckEditor, 1},
    {"resCptcxMuti485Byte", "cxMultiEditorRow485ParamOmegax", ckEditor, 2},
    {"resCptcxMuti485Stop", "cxMultiEditorRow485ParamOmegax", ckEditor, 3},
    {"resCptFwForm", "dxBarLargeButtonEthFwUp", ckCaption, 0},
};

// The array is taken by reference so that its size is deduced: a row added to a table needs no
// count changed. Rows enter the map in table order.
template <std::size_t Size> void AddFixed(QList<TrCaptionEntry>& m, const TrFixed (&rows)[Size], int block)
{
    for (const TrFixed& r : rows)
        m.append({Res(QString::fromLatin1(r.Key)), QString::fromLatin1(r.Control), r.Kind, r.Editor, block});
}

// Appends the blocks in the order in which the texts are later applied. Moving block 2 ahead of
// block 1 would let the general texts overwrite those meant for model 17.
QList<TrCaptionEntry> BuildMap()
{
    QList<TrCaptionEntry> m;
    // Block 1, always.
    AddFixed(m, Block1Captions, 1);
    AddFixed(m, Block1Texts, 1);
    // Only channels 1 and 2 are set for every model; 3 and 4 follow in block 2.
    for (int n = 1; n <= 2; ++n)
        AddChannelReport(m, n, 1);
    AddFixed(m, Block1Editors, 1);
    for (int n = 1; n <= 4; ++n) {
        // Channels 1 and 3 share the first offset caption, 2 and 4 the second.
        const QString offset = n % 2 ? QStringLiteral("resCptcxMultiCalibrationV1offset")
                                     : QStringLiteral("resCptcxMultiCalibrationV2offset");
        // Each calibration row has two editors: index 0 takes the channel's own caption, index 1
        // the shared offset caption.
        m.append({Res(N("resCptcxMultiCalibrationV%1", n)), N("cxMultiEditorRowCalibrationV%1", n), ckEditor, 0, 1});
        m.append({Res(offset), N("cxMultiEditorRowCalibrationV%1", n), ckEditor, 1, 1});
        m.append({Res(N("resCptcxMultiCalibrationA%1", n)), N("cxMultiEditorRowCalibrationA%1", n), ckEditor, 0, 1});
        // The A row takes the same offset key as the V row, although the key is named after V: for
        // n = 3 both get resCptcxMultiCalibrationV1offset.
        m.append({Res(offset), N("cxMultiEditorRowCalibrationA%1", n), ckEditor, 1, 1});
    }
    AddFixed(m, Block1Categories, 1);
    for (int n = 1; n <= 4; ++n) {
        // Eight meters from four steps: the V keys go to meters 1 to 4 and the E keys to 5 to 8.
        // For n = 2, resCptAb120MeterV2 names Ab120Meter2 and resCptAb120MeterE2 names
        // Ab120Meter6.
        m.append({Res(N("resCptAb120MeterV%1", n)), N("Ab120Meter%1", n), ckSignalName, 0, 1});
        m.append({Res(N("resCptAb120MeterE%1", n)), N("Ab120Meter%1", n + 4), ckSignalName, 0, 1});
    }
    // The numbers of key and control run in opposite directions, 1 to 4 and 2 to 3, so these two
    // are written out instead of counted in a loop.
    m.append({Res(QStringLiteral("resCptAbThermometer1")), QStringLiteral("AbThermometer4"), ckSignalName, 0, 1});
    m.append({Res(QStringLiteral("resCptAbThermometer2")), QStringLiteral("AbThermometer3"), ckSignalName, 0, 1});

    // Block 2, model 17 only.
    for (int n = 3; n <= 4; ++n)
        AddChannelReport(m, n, 2);
    // For n = 1 this names CheckBoxEnableE1 and CheckBoxEnableV1 again, which Block1Texts has
    // already set from rescxLblAI1report and rescxLblAI2report. On model 17 the texts from here
    // replace those; the boxes for 2 to 4 are set only here.
    for (int n = 1; n <= 4; ++n) {
        m.append({Res(N("rescxLblAIreport%1", n)), N("CheckBoxEnableE%1", n), ckText, 0, 2});
        m.append({Res(N("rescxLblAIreportV%1", n)), N("CheckBoxEnableV%1", n), ckText, 0, 2});
    }
    // The third control set twice: block 1 gave this row resCptMultiRegistersend. On model 17 it
    // ends with the text that Block3 also gives to cxMultiEditorRowSocketARegisterSend.
    m.append({Res(QStringLiteral("resCptMultiRegistersend2")), QStringLiteral("cxMultiEditorRowRegisterSend"), ckEditor,
              0, 2});

    // Block 3, always.
    AddFixed(m, Block3, 3);
    return m;
}

} // namespace

// Built on the first call and kept until the program ends, so the reference stays valid. It holds
// keys and no texts, and therefore depends on neither language nor model.
const QList<TrCaptionEntry>& CaptionMap()
{
    static const QList<TrCaptionEntry> map = BuildMap();
    return map;
}

// Calls lookup once for each entry kept, in map order; an empty function would throw at the first
// one. A control named twice appears twice in the result, so the caller has to apply the list from
// front to back.
QList<TrCaption> CaptionsFor(int model, const std::function<QString(TRes)>& lookup)
{
    QList<TrCaption> out;
    for (const TrCaptionEntry& e : CaptionMap()) {
        // Only block 2 is filtered. Model 13 gets blocks 1 and 3, and its CheckBoxEnableE1 keeps
        // the text of rescxLblAI1report; model 17 gets that text first and that of
        // rescxLblAIreport1 after it.
        if (e.Block == 2 && model != ModelWithChannelReports)
            continue;
        out.append({e.ObjectName, e.Kind, e.Editor, lookup(e.Key)});
    }
    return out;
}

// The texts are those ResStr gives at the time of the call; a list kept over a translation change
// still holds the old ones.
QList<TrCaption> CaptionsFor(int model)
{
    return CaptionsFor(model, ResStr);
}
