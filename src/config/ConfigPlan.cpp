#include "ConfigPlan.h"

#include "codec/GridRowEncoder.h"
#include "codec/ReportCodec.h"
#include "model/GridModel.h"
#include "model/RegisterMap.h"

namespace {

const QString kHidden = QStringLiteral("••••••");

bool NameIn(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

bool SameFlags(const ModelCatalog::TChannelFlags& a, const ModelCatalog::TChannelFlags& b)
{
    for (int i = 0; i < 4; ++i)
        if (a.eletric[i] != b.eletric[i] || a.voltage[i] != b.voltage[i])
            return false;
    return true;
}

QString ModelText(int model)
{
    const TModelInfo* m = ModelCatalog::Find(model);
    return m ? QStringLiteral("%1 (model %2)").arg(QLatin1String(m->name)).arg(model)
             : QStringLiteral("model %1").arg(model);
}

QString SensorsText(const ModelCatalog::TChannelFlags& f)
{
    QStringList parts;
    for (int i = 0; i < 4; ++i)
        parts << QStringLiteral("%1%2").arg(f.eletric[i] ? "I" : f.voltage[i] ? "V" : "-").arg(i + 1);
    return parts.join(QLatin1Char(' '));
}

// Why the words of a report register are out of range for it, empty when they fit.
// Range registers hold a trigger mode and two limits, change registers one step.
QString ReportRangeError(int model, const ModelCatalog::TChannelFlags& flags, quint16 reg, const QList<quint16>& w)
{
    using namespace ReportCodec;
    const bool delta = ModelCatalog::InfoOf(model).reportPerChannel;
    auto limits = [&](TReportKind kind, int first) -> QString {
        for (int i = first; i < w.size(); ++i)
            if (!InRange(kind, w[i]))
                return QStringLiteral("value %1 is outside %2").arg(DecodeText(kind, w[i]), RangeHint(kind));
        return {};
    };
    auto range = [&](TReportKind kind) -> QString {
        if (w.size() != 3)
            return QStringLiteral("a range takes three register values");
        if (w[0] > tmTimed)
            return QStringLiteral("trigger mode %1 is not 0..3").arg(w[0]);
        return limits(kind, 1);
    };
    if (reg == Reg::TempRange)
        return range(rkTemperature);
    if (reg == Reg::TempChange)
        return limits(rkTempChange, 0);
    for (int n = 1; n <= (delta ? 4 : 2); ++n)
        for (bool current : {false, true}) {
            const bool isCurrent = delta ? current : flags.eletric[0];
            const TReportKind kind = isCurrent ? rkCurrent : rkVoltage;
            if (reg == Reg::ChannelRange(delta, n, current))
                return range(kind);
            if (reg == Reg::ChannelChange(delta, n, current))
                return limits(kind, 0);
        }
    return {};
}

// Why a logic command cannot be a row of the model, empty when it can.
QString LogicError(int model, const LogicCodec::TLogicCmd& c)
{
    using namespace LogicCodec;
    if (c.condition == lcNone)
        return {};
    bool known = false;
    for (const TLogicItem& item : Conditions(model))
        known |= item.code == c.condition;
    if (!known)
        return QStringLiteral("condition %1 is not offered on this model").arg(c.condition);
    const TLogicItem* input = nullptr;
    const QVector<TLogicItem> inputs = Inputs(model, c.condition);
    for (const TLogicItem& item : inputs)
        if (item.code == c.input)
            input = &item;
    if (!input)
        return QStringLiteral("input %1 does not go with condition %2").arg(c.input).arg(c.condition);
    if (c.output >= OutputCount(model))
        return QStringLiteral("output DO-%1 is not on this model (DO-1..DO-%2)")
            .arg(c.output + 1)
            .arg(OutputCount(model));
    if (ActionEnabled(c.condition) && (c.action < laOpen || c.action > laToggle))
        return QStringLiteral("action %1 is not 1..3").arg(c.action);
    if (ThresholdEnabled(model, c.condition) && input->kind != tkNone) {
        const ReportCodec::TReportKind kind = input->kind == tkTemperature ? ReportCodec::rkTemperature
                                              : input->kind == tkVoltage   ? ReportCodec::rkVoltage
                                                                           : ReportCodec::rkCurrent;
        if (!ReportCodec::InRange(kind, c.threshold))
            return RangeTextOf(input->kind);
    }
    return {};
}

QList<const TDataBind*> EntriesOf(const TRegisterMap& map, std::initializer_list<TDtaType> types)
{
    QList<const TDataBind*> out;
    for (const TDataBind* e : map.DictionaryEntries())
        if (e->FunCodeR != 0 && e->FunCodeW != 0 && std::find(types.begin(), types.end(), e->DataType) != types.end())
            out.append(e);
    return out;
}

QByteArray WordBytes(const QList<quint16>& words)
{
    QByteArray b;
    for (quint16 w : words) {
        b.append(char(w >> 8));
        b.append(char(w & 0xFF));
    }
    return b;
}

} // namespace

namespace ConfigPlan {

bool IsIdentityRow(const QString& rowName)
{
    // The module's own access point name too: two access points of one name would
    // leave a client on whichever answers first.
    return NameIn(rowName, {"cxMultiEditorRowmodbusaddr", "cxMultiEditorRowDevname", "cxMultiEditorRowWanIP",
                            "cxMultiEditorRowLanIP", "cxMultiEditorRowwifissid"});
}

bool IsSecretRow(const QString& rowName)
{
    return NameIn(rowName, {"cxMultiEditorRowpassword", "cxMultiEditorRowwifipwd", "cxMultiEditorRowstapwd",
                            "cxMultiEditorRowAPNcode", "cxMultiEditorRowWebPassword"});
}

bool CutsConnection(const QString& rowName, bool serial)
{
    // A new address or the firmware-upgrade work mode ends the conversation either way.
    if (NameIn(rowName, {"cxMultiEditorRowmodbusaddr", "cxMultiEditorRowworkmodem"}))
        return true;
    if (serial)
        return NameIn(rowName,
                      {"cxMultiEditorRow485Param", "cxMultiEditorRow485ParamOmegax", "cxMultiEditorRow232Param"});
    return NameIn(rowName,
                  {"cxMultiEditorRowWanLan", "cxMultiEditorRowWanIPMode", "cxMultiEditorRowWanIP",
                   "cxMultiEditorRowWanN", "cxMultiEditorRowWanG", "cxMultiEditorRowLanIP", "cxMultiEditorLannetmask",
                   "cxMultiEditorRowtcpMonitor", "cxMultiEditorRowwifiSta", "cxMultiEditorRowstassid",
                   "cxMultiEditorRowstapwd", "cxMultiEditorRowwifissid", "cxMultiEditorRowwifipwd"});
}

bool IsSetting(const TGridRow& row)
{
    const TDataBind* b = row.Binding();
    if (!row.Visible() || !b || b->FunCodeW == 0)
        return false;
    // Types the grid never writes say so with any value.
    return ValueCodec::EncodeRow(b->DataType, b->Len, {}, 0).kind != ValueCodec::TEncoded::NotWritten;
}

QList<const TDataBind*> ReportEntries(const TRegisterMap& map)
{
    return EntriesOf(map, {TReport, TReportDELTAAI});
}

QList<const TDataBind*> LogicEntries(const TRegisterMap& map)
{
    return EntriesOf(map, {Tlogic});
}

void FillSettings(TConfigData& data, const TGridModel& grid, const TRegisterMap& map, const TModuleWords& words)
{
    data.rows.clear();
    for (const auto& row : grid.Rows())
        if (IsSetting(*row))
            data.rows.append({row->Name(), row->Values()});
    data.report.clear();
    for (const TDataBind* e : ReportEntries(map))
        if (words.report.contains(e->StartAddr))
            data.report.insert(e->StartAddr, words.report.value(e->StartAddr));
    data.logic.clear();
    const QList<const TDataBind*> logic = LogicEntries(map);
    if (logic.size() == LogicCodec::RowCount && words.logic.size() == LogicCodec::RowCount)
        data.logic = words.logic.values();
}

QString WordsText(const QList<quint16>& words)
{
    QStringList parts;
    for (quint16 w : words)
        parts << QString::number(w);
    return parts.join(QStringLiteral(", "));
}

QString LogicText(int model, const LogicCodec::TLogicCmd& c)
{
    using namespace LogicCodec;
    if (c.condition == lcNone)
        return QStringLiteral("off");
    auto textOf = [](const QVector<TLogicItem>& items, quint8 code) {
        for (const TLogicItem& item : items)
            if (item.code == code)
                return item.text;
        return QString::number(code);
    };
    QString text = QStringLiteral("%1: %2 → DO-%3")
                       .arg(textOf(Conditions(model), c.condition), textOf(Inputs(model, c.condition), c.input))
                       .arg(c.output + 1);
    if (ActionEnabled(c.condition))
        text += QStringLiteral(", %1").arg(textOf(Actions(), c.action));
    if (ThresholdEnabled(model, c.condition))
        text += QStringLiteral(", threshold %1").arg(c.threshold);
    return text;
}

TConfigPlan Build(const TConfigData& file, int model, const ModelCatalog::TChannelFlags& flags, const TGridModel& grid,
                  const TRegisterMap& map, const TModuleWords& current, bool serial)
{
    TConfigPlan plan;
    if (file.model != model) {
        plan.error =
            QStringLiteral("the file is for %1, the module is %2").arg(ModelText(file.model), ModelText(model));
        return plan;
    }
    if (!SameFlags(file.flags, flags)) {
        plan.error = QStringLiteral("the file was saved with analog channels %1, the module is set up with %2")
                         .arg(SensorsText(file.flags), SensorsText(flags));
        return plan;
    }

    for (const TConfigRow& fr : file.rows) {
        const TGridRow* row = grid.Row(fr.name);
        if (!row || row->Name() != fr.name)
            plan.refused.append({fr.name, QStringLiteral("no such setting")});
        else if (!IsSetting(*row))
            plan.refused.append({fr.name, QStringLiteral("not a setting of this module")});
        else if (fr.values.size() != row->EditorCount())
            plan.refused.append(
                {fr.name,
                 QStringLiteral("takes %1 value(s), the file has %2").arg(row->EditorCount()).arg(fr.values.size())});
    }
    for (const auto& row : grid.Rows()) {
        const TConfigRow* fr = file.Row(row->Name());
        if (!fr || !IsSetting(*row) || fr->values.size() != row->EditorCount())
            continue;
        const ValueCodec::TEncoded wanted = GridRowEncoder::Encode(*row, fr->values, 0);
        if (wanted.kind != ValueCodec::TEncoded::Data) {
            plan.refused.append({row->Name(), wanted.kind == ValueCodec::TEncoded::Rejected
                                                  ? wanted.message
                                                  : QStringLiteral("an empty value writes nothing")});
            continue;
        }
        const ValueCodec::TEncoded now = GridRowEncoder::Encode(*row, 0);
        if (now.kind == ValueCodec::TEncoded::Data && now.bytes == wanted.bytes) {
            plan.unchanged.append(row->Name());
            continue;
        }
        TConfigChange c;
        c.name = row->Name();
        c.caption = row->Caption(0);
        // Passwords are written, never shown.
        const bool secret = IsSecretRow(c.name);
        c.oldText = secret ? kHidden : row->Values().join(QStringLiteral(" / "));
        c.newText = secret ? kHidden : fr->values.join(QStringLiteral(" / "));
        c.identity = IsIdentityRow(c.name);
        c.cutsConnection = CutsConnection(c.name, serial);
        c.entry = row->Binding();
        c.bytes = wanted.bytes;
        plan.changes.append(c);
    }

    const QList<const TDataBind*> report = ReportEntries(map);
    for (auto it = file.report.begin(); it != file.report.end(); ++it) {
        const QString name = QStringLiteral("report %1").arg(it.key());
        const TDataBind* entry = map.Entry(it.key());
        if (!entry || !report.contains(entry)) {
            plan.refused.append({name, QStringLiteral("no such report register on this module")});
            continue;
        }
        if (it->size() != entry->Len) {
            plan.refused.append(
                {name, QStringLiteral("takes %1 register value(s), the file has %2").arg(entry->Len).arg(it->size())});
            continue;
        }
        if (const QString why = ReportRangeError(model, flags, it.key(), *it); !why.isEmpty()) {
            plan.refused.append({name, why});
            continue;
        }
        const auto now = current.report.find(it.key());
        if (now != current.report.end() && *now == *it) {
            plan.unchanged.append(name);
            continue;
        }
        TConfigChange c;
        c.part = TConfigChange::Report;
        c.name = c.caption = name;
        c.oldText = now != current.report.end() ? WordsText(*now) : QString();
        c.newText = WordsText(*it);
        c.entry = entry;
        c.bytes = WordBytes(*it);
        plan.changes.append(c);
    }

    if (!file.logic.isEmpty()) {
        const QList<const TDataBind*> logic = LogicEntries(map);
        if (logic.size() != file.logic.size())
            plan.refused.append({QStringLiteral("logic"), QStringLiteral("this module has no logic rows")});
        for (int i = 0; i < file.logic.size() && logic.size() == file.logic.size(); ++i) {
            const QString name = QStringLiteral("logic %1").arg(i + 1);
            const LogicCodec::TLogicCmd& cmd = file.logic[i];
            if (const QString why = LogicError(model, cmd); !why.isEmpty()) {
                plan.refused.append({name, why});
                continue;
            }
            const auto now = current.logic.find(i);
            if (now != current.logic.end() && *now == cmd) {
                plan.unchanged.append(name);
                continue;
            }
            TConfigChange c;
            c.part = TConfigChange::Logic;
            c.name = c.caption = name;
            c.oldText = now != current.logic.end() ? LogicText(model, *now) : QString();
            c.newText = LogicText(model, cmd);
            c.entry = map.Entry(LogicCodec::RowRegister(i));
            c.bytes = LogicCodec::EncodeBytes(cmd);
            plan.changes.append(c);
        }
    }
    return plan;
}

} // namespace ConfigPlan
