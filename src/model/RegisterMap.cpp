/*
 * Builds the register map of one product model from two static tables and answers lookups on it.
 * BindRegisters clears the old map, then keeps the table lines whose model mask and channel
 * condition both fit: row lines become bindings attached to grid rows, the others become
 * dictionary entries found by start address. A third queue holds one scan entry per device
 * address. The map owns its entries through unique_ptr, while grid rows, the index and callers
 * hold plain pointers, so a rebuild ends the life of every pointer handed out before.
 */
#include "RegisterMap.h"

#include "GridModel.h"
#include "ModelCatalog.h"
#include "link/ProcessValues.h"

#include <initializer_list>

namespace {

// A set of model numbers 11..19 as a bit mask.
constexpr quint32 Models(std::initializer_list<int> models)
{
    // Model 11 is bit 0 and model 19 is bit 8, so {11, 13, 15} gives 1 + 4 + 16 = 21. A number
    // below 11 would shift by a negative count, which is undefined.
    quint32 m = 0;
    for (int n : models)
        m |= 1u << (n - 11);
    return m;
}
constexpr quint32 Range(int first, int last)
{
    // Both ends are included: Range(11, 17) sets bits 0 to 6, which is 127. With last below first
    // the mask stays empty and matches no model.
    quint32 m = 0;
    for (int n = first; n <= last; ++n)
        m |= 1u << (n - 11);
    return m;
}
constexpr bool Has(quint32 mask, int model)
{
    // The range test comes first so that a number such as 0 is never used as a shift count; it
    // just matches no line. For model 14, mask 21 shifted right by 3 gives 2, whose lowest bit is
    // 0, so the line is skipped.
    return model >= 11 && model <= 19 && (mask >> (model - 11)) & 1u;
}

// When an entry exists, by the analog channel flags.
enum TCond { cAlways, cV1, cV2, cV3, cV4, cE1, cE2, cE3, cE4, cBothE12, cBothV12, cAnyV12, cAnyE12 };

// The flags are read while BindRegisters runs, so a later change of a channel flag has no effect
// on the map until it is built again.
bool Holds(TCond c, const TProcessValues& g)
{
    switch (c) {
    case cAlways: return true;
    case cV1: return g.GIsVoltage1;
    case cV2: return g.GIsVoltage2;
    case cV3: return g.GIsVoltage3;
    case cV4: return g.GIsVoltage4;
    case cE1: return g.GIsEletric1;
    case cE2: return g.GIsEletric2;
    case cE3: return g.GIsEletric3;
    case cE4: return g.GIsEletric4;
    // With GIsEletric1 and GIsVoltage2 set and the other two clear, neither of the "both"
    // conditions holds, while cAnyV12 and cAnyE12 both do.
    case cBothE12: return g.GIsEletric1 && g.GIsEletric2;
    case cBothV12: return g.GIsVoltage1 && g.GIsVoltage2;
    case cAnyV12: return g.GIsVoltage1 || g.GIsVoltage2;
    case cAnyE12: return g.GIsEletric1 || g.GIsEletric2;
    }
    // Reached only by a value outside the enum; its table line is then left out.
    return false;
}

// Grid rows: read code 3, write code 16 for all.
struct TRowBinding {
    // Name looked up in the grid. A name the grid does not have is passed over silently, so a
    // misspelt one shows up only as a row without a binding.
    const char* row;
    TDtaType type;
    // Length counted from start: the Tip rows at 4171, 4173 and 4175 with count 2 lie back to
    // back.
    quint16 count;
    quint16 start;
    quint32 models;
    TCond cond = cAlways;
};

const quint32 kWifiModels = Models({11, 13, 15});
const quint32 kCellModels = Models({12, 14, 16, 17});
const quint32 kAnalogModels = Models({13, 14, 17, 18});
const quint32 kDelta = Models({17, 18});
const quint32 kOmegax = Models({19});

// Some row names occur twice, once for models up to 18 and once for 19, at different addresses.
// Their masks must stay disjoint, or one row would get two bindings in the queue. Example: model
// 13 with only GIsVoltage1 and GIsVoltage2 set binds the calibration rows at 199 and 201, but not
// those at 215 and 217, and not 203 or 205, which are limited to models 17 and 18.
const TRowBinding kRowBindings[] = {
    {"cxMultiEditorRowCloudRegister", Tchoice, 1, 4163, kWifiModels},
    {"cxMultiEditorRowCloudRegisterIMEI", Tchoice, 1, 4163, kCellModels},
    {"cxMultiEditorRowtcpcIP", Tstring, 32, 4181, Range(11, 17)},
    {"cxMultiEditorRowtcpcPort", Tdata, 1, 4213, Range(11, 17)},
    {"cxMultiEditorRowusername", Tstring, 8, 4216, kWifiModels},
    {"cxMultiEditorRowpassword", Tstring, 8, 4224, kWifiModels},
    {"cxMultiEditorRowwifiSta", Tchoice, 1, 4129, kWifiModels},
    {"cxMultiEditorRowwifissid", Tstring, 16, 4130, kWifiModels},
    {"cxMultiEditorRowwifipwd", Tstring, 16, 4146, kWifiModels},
    {"cxMultiEditorRowstassid", Tstring, 16, 4250, kWifiModels},
    {"cxMultiEditorRowstapwd", Tstring, 16, 4266, kWifiModels},
    {"cxMultiEditorRowWanLan", Tchoice, 1, 4162, kWifiModels},
    {"cxMultiEditorRowWanIPMode", Tchoice, 1, 4170, kWifiModels},
    {"cxMultiEditorRowWanIP", Tip, 2, 4171, kWifiModels},
    {"cxMultiEditorRowWanN", Tip, 2, 4173, kWifiModels},
    {"cxMultiEditorRowWanG", Tip, 2, 4175, kWifiModels},
    {"cxMultiEditorRowLanIP", Tip, 2, 4164, kWifiModels},
    {"cxMultiEditorLannetmask", Tip, 2, 4166, kWifiModels},
    {"cxMultiEditorRowDns1", Tip, 2, 4177, kWifiModels},
    {"cxMultiEditorRowtcpMonitor", TTCPPort, 1, 4214, kWifiModels},
    {"cxMultiEditorRowAPNaddr", Tstring, 11, 4096, kCellModels},
    {"cxMultiEditorRowAPNuser", Tstring, 11, 4107, kCellModels},
    {"cxMultiEditorRowAPNcode", Tstring, 11, 4118, kCellModels},
    {"cxMultiEditorRowRegisterSend", Tchoice, 1, 4302, Range(11, 17)},
    {"cxMultiEditorRowRegisterUser", Tstring, 20, 4282, Range(11, 17)},
    {"cxMultiEditorRowtemperatureCalibration", TCalibration, 2, 183, Models({13, 14})},
    {"cxMultiEditorRowCalibrationV1", TCalibration, 2, 199, kAnalogModels, cV1},
    {"cxMultiEditorRowCalibrationV2", TCalibration, 2, 201, kAnalogModels, cV2},
    {"cxMultiEditorRowCalibrationA1", TCalibration, 2, 215, kAnalogModels, cE1},
    {"cxMultiEditorRowCalibrationA2", TCalibration, 2, 217, kAnalogModels, cE2},
    {"cxMultiEditorRowCalibrationV3", TCalibration, 2, 203, kDelta, cV3},
    {"cxMultiEditorRowCalibrationV4", TCalibration, 2, 205, kDelta, cV4},
    {"cxMultiEditorRowCalibrationA3", TCalibration, 2, 219, kDelta, cE3},
    {"cxMultiEditorRowCalibrationA4", TCalibration, 2, 221, kDelta, cE4},
    {"cxMultiEditorRowDevname", Tstring, 16, 4232, Range(11, 18)},
    {"cxMultiEditorRow485Param", TRFC2217, 2, 174, Range(11, 18)},
    {"cxMultiEditorRow485mode", Tchoice, 1, 176, Range(11, 18)},
    {"cxMultiEditorRowmodbusaddr", Tdata, 1, 177, Range(11, 18)},
    {"cxMultiEditorRowworkmodem", Tchoice, 1, 178, Range(11, 17)},
    {"cxMultiEditorRowOutStick", Tchoice, 1, 182, Range(11, 18)},
    {"cxMultiEditorRowloramode", Tchoice, 1, 10240, Models({18})},
    {"cxMultiEditorRowloraSPD", Tdata, 1, 10241, Models({18})},
    {"cxMultiEditorRowloraAddr", Tdata, 1, 10242, Models({18})},
    {"cxMultiEditorRowloraChannel", Tdata, 1, 10243, Models({18})},
    {"cxMultiEditorRowloraPower", Tdata, 1, 10244, Models({18})},
    {"cxMultiEditorRowloraCorrect", Tchoice, 1, 10245, Models({18})},
    {"cxMultiEditorlorapointAddr", Tdata, 1, 10254, Models({18})},
    {"cxMultiEditorlorapointChannel", Tdata, 1, 10255, Models({18})},
    // OMEGAX
    {"cxMultiEditorRowDevname", Tstring, 16, 25052, kOmegax},
    {"cxMultiEditorRow485ParamOmegax", TRFC2217, 2, 20035, kOmegax},
    {"cxMultiEditorRowmodbusaddr", Tdata, 1, 25001, kOmegax},
    {"cxMultiEditorRowFwUpEnable", Tdata, 1, 25002, kOmegax},
    {"cxMultiEditorRowOutStick", Tchoice, 1, 25003, kOmegax},
    {"cxMultiEditorRowWanIPMode", Tchoice, 1, 20000, kOmegax},
    {"cxMultiEditorRowWanIP", Tip, 2, 20001, kOmegax},
    {"cxMultiEditorRowWanN", Tip, 2, 20003, kOmegax},
    {"cxMultiEditorRowWanG", Tip, 2, 20005, kOmegax},
    {"cxMultiEditorRowDns1", Tip, 2, 20007, kOmegax},
    {"cxMultiEditorRowtemperatureCalibration", TCalibration, 2, 25004, kOmegax},
    {"cxMultiEditorRowCalibrationV1", TCalibration, 2, 25020, kOmegax, cV1},
    {"cxMultiEditorRowCalibrationA1", TCalibration, 2, 25036, kOmegax, cE1},
    {"cxMultiEditorRowSocketAURL", Tstring, 32, 20038, kOmegax},
    {"cxMultiEditorRowSocketALocalport", Tdata, 1, 20070, kOmegax},
    {"cxMultiEditorRowSocketARemoteport", Tdata, 1, 20071, kOmegax},
    {"cxMultiEditorRowSocketARegisterChoice", Tchoice, 1, 20107, kOmegax},
    {"cxMultiEditorRowSocketARegisterSend", Tchoice, 1, 20109, kOmegax},
    {"cxMultiEditorRowSocketAUserRegister", Tstring, 32, 20127, kOmegax},
    {"cxMultiEditorRowWebUsername", Tstring, 8, 20016, kOmegax},
    {"cxMultiEditorRowWebPassword", Tstring, 8, 20024, kOmegax},
    {"cxMultiEditorRowWebport", Tdata, 1, 20015, kOmegax},
};

// Entries without a grid row; one line may name several keys of the same shape.
struct TDictEntries {
    // Each key becomes an entry of its own with the other fields repeated. An initializer_list
    // does not own its numbers, so it suits a static table written with braces, not entries put
    // together at run time.
    std::initializer_list<quint16> keys;
    // Modbus function codes: 1 and 2 read bits, 3 and 4 read registers, 5 and 6 write a single
    // value, 16 writes several registers. Codes 2 and 4 address data that is read-only in Modbus,
    // so their lines carry write code 0.
    quint8 funCodeR;
    quint8 funCodeW;
    quint16 count;
    TDtaType type;
    // Ends up in TDataBind::IsRefresh. BindRow leaves that field at its default, so row bindings
    // do not get it from their table.
    bool refresh;
    quint32 models;
    TCond cond = cAlways;
};

const quint32 kNotOmegax = Range(11, 18);
const quint32 kLogicModels = Models({11, 12, 13, 14, 17, 18});
const quint32 kKappa = Models({11, 12});
const quint32 kLamda = Models({13, 14});

// The key is the start address alone, without the function code, so two lines for one model clash
// on the same address even if one reads bits and the other registers. Repeated addresses are kept
// apart by their masks: 96 is a block of 8 for models 13 and 14, but a block of 1 for 17 and 18.
// The count applies to each key: 142 to 170 in steps of 4, with count 4, gives eight adjacent
// blocks covering 142 to 173.
const TDictEntries kDictionary[] = {
    {{4232}, 3, 0, 16, TLabel3, false, kNotOmegax},
    {{180}, 3, 0, 1, TRversion, false, kNotOmegax},
    {{181}, 3, 0, 1, TYversion, false, kNotOmegax},
    {{106}, 3, 16, 4, Tbcd, true, kNotOmegax},
    {{179}, 3, 6, 1, TButtons, false, kNotOmegax},
    // The Modbus address change writes this register without reading it: a write-only
    // entry (read code 0) that full reads and refreshes pass over.
    {{177}, 0, 6, 1, Tdata, false, kNotOmegax},
    {{142, 146, 150, 154, 158, 162, 166, 170}, 3, 16, 4, Tlogic, false, kLogicModels},
    {{32}, 2, 0, 8, TPanelDI, true, kKappa},
    {{0}, 1, 5, 8, TPanelDO, true, kKappa},
    {{236}, 3, 16, 1, TReport, true, kKappa},
    {{32}, 2, 0, 4, TPanelDI, true, kAnalogModels},
    {{0}, 1, 5, 4, TPanelDO, true, kAnalogModels},
    {{80}, 3, 0, 8, TPanelAI, true, kLamda},
    {{96}, 3, 0, 8, TPanelAI, true, kLamda, cBothE12},
    {{88}, 3, 0, 8, TPanelAI, true, kLamda, cBothV12},
    {{236, 237, 238, 248, 249, 250, 251, 252, 253, 254, 255, 256}, 3, 16, 1, TReport, false, kLamda},
    {{239, 242, 245}, 3, 16, 3, TReport, false, kLamda},
    {{0}, 1, 5, 16, TPanelDO, true, Models({15, 16})},
    {{235}, 3, 16, 1, TReport, false, Range(11, 16)},
    {{1280, 1281, 1283, 1312, 1313, 1314, 1315}, 3, 16, 1, TReportDELTAAI, false, Models({17})},
    {{1520, 1523, 1544, 1547, 1568, 1571, 1592, 1595}, 3, 16, 3, TReportDELTAAI, false, Models({17})},
    {{1728, 1729, 1730, 1731, 1744, 1745, 1746, 1747, 1776, 1777, 1778, 1779, 1792, 1793, 1794, 1795},
     3,
     16,
     1,
     TReportDELTAAI,
     false,
     Models({17})},
    {{96}, 3, 0, 1, TPanelAI, true, kDelta, cE1},
    {{97}, 3, 0, 1, TPanelAI, true, kDelta, cE2},
    {{98}, 3, 0, 1, TPanelAI, true, kDelta, cE3},
    {{99}, 3, 0, 1, TPanelAI, true, kDelta, cE4},
    {{88}, 3, 0, 1, TPanelAI, true, kDelta, cV1},
    {{89}, 3, 0, 1, TPanelAI, true, kDelta, cV2},
    {{90}, 3, 0, 1, TPanelAI, true, kDelta, cV3},
    {{91}, 3, 0, 1, TPanelAI, true, kDelta, cV4},
    {{25052}, 3, 0, 16, TLabel3, false, kOmegax},
    {{30000}, 4, 0, 1, TRversion, false, kOmegax},
    {{30001}, 4, 0, 1, TYversion, false, kOmegax},
    {{30002}, 4, 0, 3, TMACRead, false, kOmegax},
    {{25068}, 3, 6, 1, TButtons, false, kOmegax},
    {{25001}, 0, 6, 1, Tdata, false, kOmegax},
    {{1024}, 2, 0, 8, TPanelDI, true, kOmegax},
    {{1280}, 1, 5, 8, TPanelDO, true, kOmegax},
    {{25069}, 3, 0, 1, TPanelAI, true, kOmegax},
    {{25073}, 3, 0, 1, TPanelAI, true, kOmegax, cAnyV12},
    {{25077}, 3, 0, 1, TPanelAI, true, kOmegax, cAnyE12},
};

} // namespace

void TRegisterMap::BindRegisters(int model, const TProcessValues& g, TGridModel& grid)
{
    // Clear has to come before the new grid is stored, since it unbinds rows through the old
    // FGrid. FModel and FGrid must then be set before the loops: AddDataEntry passes FModel to
    // PanelTarget, and BindRow attaches bindings through FGrid.
    Clear();
    FModel = model;
    FGrid = &grid;
    for (const TRowBinding& b : kRowBindings) {
        if (!Has(b.models, model) || !Holds(b.cond, g))
            continue;
        if (TGridRow* row = grid.Row(QLatin1String(b.row)))
            BindRow(row, 3, 16, b.type, b.count, b.start);
    }
    for (const TDictEntries& e : kDictionary) {
        if (!Has(e.models, model) || !Holds(e.cond, g))
            continue;
        for (quint16 key : e.keys)
            AddDataEntry(e.funCodeR, e.funCodeW, key, e.refresh, e.type, e.count);
    }
    // The scan entries read 16 registers from the name register of this model, so a scan depends
    // on the model chosen. If the catalog has no such model the queue stays empty and SearchEntry
    // returns null.
    if (const TModelInfo* m = ModelCatalog::Find(model))
        AddSearchEntries(3, quint16(m->reg.name), 16, Tdata);
}

quint16 TRegisterMap::CommandKey(int model)
{
    // The result is a start address to pass to Entry(). It comes from the catalog, not from this
    // map, so it can be asked for before BindRegisters has run, but the lookup succeeds only if
    // the current map holds an entry at that address.
    return quint16(ModelCatalog::RegistersOf(model).command);
}

quint16 TRegisterMap::OutputKey(int model)
{
    return quint16(ModelCatalog::RegistersOf(model).outputs);
}

quint16 TRegisterMap::AddressKey(int model)
{
    return quint16(ModelCatalog::RegistersOf(model).address);
}

void TRegisterMap::Clear()
{
    // Rows are unbound while the bindings still exist; after FBindQueue.clear() they would point
    // at freed objects. The grid last bound must therefore still be alive here. b->Row is a
    // pointer to const, so the grid is asked for the row that can be changed.
    if (FGrid)
        for (const auto& b : FBindQueue)
            if (TGridRow* row = FGrid->RowOf(b->Row))
                row->SetBinding(nullptr);
    FBindQueue.clear();
    FDictionary.clear();
    // The index holds plain pointers into FDictionary, so the two must be emptied together.
    FDictionaryIndex.clear();
    FSearchQueue.clear();
    FGrid = nullptr;
    FModel = 0;
}

void TRegisterMap::BindRow(const TGridRow* row, quint8 funCodeR, quint8 funCodeW, TDtaType type, quint16 len,
                           quint16 start)
{
    auto b = std::make_unique<TDataBind>();
    b->FunCodeR = funCodeR;
    b->FunCodeW = funCodeW;
    b->DataType = type;
    b->Len = len;
    b->StartAddr = start;
    b->Row = row;
    // The raw pointer is taken before the move below, which leaves b null. Moving a unique_ptr
    // does not move the object it owns, so the row's pointer stays valid while the vector grows.
    if (TGridRow* r = FGrid ? FGrid->RowOf(row) : nullptr)
        r->SetBinding(b.get());
    FBindQueue.push_back(std::move(b));
}

void TRegisterMap::AddDataEntry(quint8 funCodeR, quint8 funCodeW, quint16 start, bool isRefresh, TDtaType type,
                                quint16 len)
{
    // A key added twice would be a fault of the tables above; the first one stands.
    if (FDictionaryIndex.contains(start))
        return;
    auto b = std::make_unique<TDataBind>();
    b->FunCodeR = funCodeR;
    b->FunCodeW = funCodeW;
    b->StartAddr = start;
    b->IsRefresh = isRefresh;
    b->DataType = type;
    b->Len = len;
    b->Panel = ModelCatalog::PanelTarget(FModel, type, start);
    // FDictionary owns the entry and keeps the order of adding; the hash only finds it by key, as
    // QHash has no dependable order for DictionaryEntries to use.
    FDictionaryIndex.insert(start, b.get());
    FDictionary.push_back(std::move(b));
}

void TRegisterMap::AddSearchEntries(quint8 funCodeR, quint16 start, quint16 len, TDtaType type)
{
    // Adds 253 entries that differ only in DevId, in rising order, because SearchEntry finds them
    // by position. It should run once per cleared map: a second call would append another 253 that
    // SearchEntry never reaches, and double SearchCount().
    for (int a = FirstScanAddress; a <= LastScanAddress; ++a) {
        auto b = std::make_unique<TDataBind>();
        b->DevId = quint8(a);
        b->FunCodeR = funCodeR;
        b->StartAddr = start;
        b->Len = len;
        b->DataType = type;
        FSearchQueue.push_back(std::move(b));
    }
}

const TDataBind* TRegisterMap::Entry(quint16 key) const
{
    // Null also for a key that is in the table but whose model mask or channel condition did not
    // fit when the map was built.
    return FDictionaryIndex.value(key, nullptr);
}

QList<const TDataBind*> TRegisterMap::DictionaryEntries() const
{
    // The list is the caller's own, but the entries it points to still belong to the map and are
    // freed by the next Clear or BindRegisters.
    QList<const TDataBind*> out;
    out.reserve(qsizetype(FDictionary.size()));
    for (const auto& b : FDictionary)
        out.append(b.get());
    return out;
}

const TDataBind* TRegisterMap::SearchEntry(int address) const
{
    // The queue is filled completely or not at all, so testing for empty is enough besides the
    // range. Address 1 gives index 0 and address 253 gives index 252, the last one.
    if (address < FirstScanAddress || address > LastScanAddress || FSearchQueue.empty())
        return nullptr;
    return FSearchQueue[size_t(address - FirstScanAddress)].get();
}
