/*
 * Compares the settings a configuration file carries with what a module holds, and sorts them into
 * changes ready to write, unchanged entries and refusals. Build and Check both run Compare; Check
 * gives it no module data, so it can report faults but lists no change. Compare first matches
 * model and channel flags, then takes the grid rows, the report registers and the logic commands
 * in that order, asking ConfigRules whether a value may be written. FillSettings goes the other
 * way and collects a module's settings into file data. Nothing here sends to a module or keeps
 * state between calls.
 */
#include "ConfigPlan.h"

#include "ConfigRules.h"
#include "codec/GridRowEncoder.h"
#include "codec/ReportCodec.h"
#include "model/GridModel.h"
#include "model/RegisterMap.h"
#include "util/CoreTexts.h"

namespace {

// Replaces both the old and the new text of a password row; its fixed length tells nothing about
// the real one.
const QString kHidden = QStringLiteral("••••••");

// The match is exact and case-sensitive, so a row renamed in the grid must be renamed in the lists
// below too, or it silently loses its special treatment.
bool NameIn(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

// Both kinds are compared on each of the four channels, so a channel set for voltage on one side
// and for current on the other counts as different.
bool SameFlags(const ModelCatalog::TChannelFlags& a, const ModelCatalog::TChannelFlags& b)
{
    for (int i = 0; i < 4; ++i)
        if (a.eletric[i] != b.eletric[i] || a.voltage[i] != b.voltage[i])
            return false;
    return true;
}

// A model number the catalog does not know still gets a text, made from the number alone, so that
// a refusal can name it.
QString ModelText(int model)
{
    const TModelInfo* m = ModelCatalog::Find(model);
    return m ? CoreText(TCoreText::CfgModelNamed).arg(QLatin1String(m->name)).arg(model)
             : CoreText(TCoreText::CfgModelNumber).arg(model);
}

// The fitted channels alone ("V1 V2", "V1 I2 V3 V4"); empty without any.
QString FittedText(const ModelCatalog::TChannelFlags& f)
{
    QStringList parts;
    for (int i = 0; i < 4; ++i)
        if (f.eletric[i] || f.voltage[i])
            parts << QStringLiteral("%1%2").arg(f.eletric[i] ? "I" : "V").arg(i + 1);
    return parts.join(QLatin1Char(' '));
}

// Every channel keeps its place here, fitted or not: voltage on 1 and current on 2 give "V1 I2 -3
// -4", where FittedText gives "V1 I2". If a channel has both flags set, both functions print I.
QString SensorsText(const ModelCatalog::TChannelFlags& f)
{
    QStringList parts;
    for (int i = 0; i < 4; ++i)
        parts << QStringLiteral("%1%2").arg(f.eletric[i] ? "I" : f.voltage[i] ? "V" : "-").arg(i + 1);
    return parts.join(QLatin1Char(' '));
}

// An entry counts only when its read and its write function code are both non-zero and its type is
// one of those asked for. The list holds the pointers the map hands out, in the map's order, not
// copies.
QList<const TDataBind*> EntriesOf(const TRegisterMap& map, std::initializer_list<TDtaType> types)
{
    QList<const TDataBind*> out;
    for (const TDataBind* e : map.DictionaryEntries())
        if (e->FunCodeR != 0 && e->FunCodeW != 0 && std::find(types.begin(), types.end(), e->DataType) != types.end())
            out.append(e);
    return out;
}

// Each word gives two bytes, high byte first: the words 1 and 500 become 00 01 01 F4.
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

// ConfigRules::CheckRow relies on this list as well: an overlong value in one of these rows is
// refused instead of cut, because a shortened password is a different password.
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
    // From here only the list for the line in use counts: a new 485 parameter is not marked as
    // cutting a TCP connection, nor a new IP address as cutting a serial one.
    if (serial)
        return NameIn(rowName,
                      {"cxMultiEditorRow485Param", "cxMultiEditorRow485ParamOmegax", "cxMultiEditorRow232Param"});
    return NameIn(rowName,
                  {"cxMultiEditorRowWanLan", "cxMultiEditorRowWanIPMode", "cxMultiEditorRowWanIP",
                   "cxMultiEditorRowWanN", "cxMultiEditorRowWanG", "cxMultiEditorRowLanIP", "cxMultiEditorLannetmask",
                   "cxMultiEditorRowtcpMonitor", "cxMultiEditorRowwifiSta", "cxMultiEditorRowstassid",
                   "cxMultiEditorRowstapwd", "cxMultiEditorRowwifissid", "cxMultiEditorRowwifipwd"});
}

// FillSettings and Compare share this filter, so a row that is not saved is also refused when a
// file names it. The trial encoding runs with no values: an Empty or Rejected answer still makes
// the row a setting, only NotWritten does not.
bool IsSetting(const TGridRow& row)
{
    const TDataBind* b = row.Binding();
    if (!row.Visible() || !b || b->FunCodeW == 0)
        return false;
    // Types the grid never writes say so with any value.
    return ValueCodec::EncodeRow(b->DataType, b->Len, {}, 0).kind != ValueCodec::TEncoded::NotWritten;
}

// Chosen by type alone, so registers that are reserved on the model can be among them;
// FillSettings and Compare sort those out through IsReservedReport.
QList<const TDataBind*> ReportEntries(const TRegisterMap& map)
{
    return EntriesOf(map, {TReport, TReportDELTAAI});
}

// Callers compare the size of this list with the number of logic rows they have; a map without
// such entries gives an empty list, and logic is then neither saved nor accepted.
QList<const TDataBind*> LogicEntries(const TRegisterMap& map)
{
    return EntriesOf(map, {Tlogic});
}

// Earlier rows, report words and logic in `data` are dropped first, so the same object can be
// filled again without leftovers.
void FillSettings(TConfigData& data, const TGridModel& grid, const TRegisterMap& map, const TModuleWords& words)
{
    data.rows.clear();
    for (const auto& row : grid.Rows()) {
        if (!IsSetting(*row))
            continue;
        TConfigRow r{row->Name(), row->Values(), std::nullopt};
        // What a text row holds exactly: its shown text drops bytes it cannot show.
        if (row->Binding()->DataType == Tstring && words.texts.contains(row->Name())) {
            // TextBytesOf gives a value only for bytes that need their exact form. The shown
            // values are then cleared, so that a row carries one form or the other, not both.
            r.bytes = ConfigFile::TextBytesOf(words.texts.value(row->Name()));
            if (r.bytes)
                r.values.clear();
        }
        data.rows.append(r);
    }
    data.report.clear();
    // A register that was not read is left out rather than saved as zeros, which a later
    // comparison would take for a wanted value.
    for (const TDataBind* e : ReportEntries(map))
        if (words.report.contains(e->StartAddr) && !ConfigRules::IsReservedReport(map.Model(), e->StartAddr))
            data.report.insert(e->StartAddr, words.report.value(e->StartAddr));
    data.logic.clear();
    const QList<const TDataBind*> logic = LogicEntries(map);
    // Logic is saved whole or not at all. The list carries no row numbers, so position stands for
    // the row: values() returns the commands in ascending key order, and a missing row would shift
    // those after it.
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

// Bytes that are no plain text come back as "hex:" and their hex form. The rest is decoded as
// UTF-8, and a failed decoding gives an empty text.
QString TextOfBytes(const QByteArray& registerBytes)
{
    const std::optional<QByteArray> bytes = ConfigFile::TextBytesOf(registerBytes);
    if (bytes)
        return QStringLiteral("hex:") + ConfigFile::HexForm(*bytes);
    return ValueCodec::Utf8Text(registerBytes).value_or(QString());
}

// Codes that the model's lists do not contain are shown as bare numbers, so a command that
// CheckLogic would refuse can still be displayed, for instance as the module's old value.
QString LogicText(int model, const LogicCodec::TLogicCmd& c,
                  const std::function<QString(const LogicCodec::TLogicItem&)>& itemText)
{
    using namespace LogicCodec;
    if (c.condition == lcNone)
        return CoreText(TCoreText::CfgLogicOff);
    auto itemOf = [](const QVector<TLogicItem>& items, quint8 code) -> const TLogicItem* {
        for (const TLogicItem& item : items)
            if (item.code == code)
                return &item;
        return nullptr;
    };
    // The lists stay in named locals because itemOf returns pointers into them, which would dangle
    // if the lists were temporaries. The inputs on offer depend on the condition.
    const QVector<TLogicItem> conditions = Conditions(model), inputs = Inputs(model, c.condition), actions = Actions();
    const TLogicItem* condition = itemOf(conditions, c.condition);
    const TLogicItem* input = itemOf(inputs, c.input);
    const TLogicItem* action = itemOf(actions, c.action);
    auto name = [&itemText](const TLogicItem* item, quint8 code) {
        return !item ? QString::number(code) : itemText ? itemText(*item) : item->text;
    };
    // Outputs count from 0 in the command and from 1 in the text, so output 0 reads DO-1.
    QString text =
        QStringLiteral("%1: %2 → DO-%3").arg(name(condition, c.condition), name(input, c.input)).arg(c.output + 1);
    if (ActionEnabled(c.condition))
        text += CoreText(TCoreText::CfgListSep) + name(action, c.action);
    if (ThresholdEnabled(model, c.condition)) {
        // In the unit of the input, as the logic rows show it; a raw number where the
        // input is none of the list's.
        QString threshold = QString::number(c.threshold);
        if (input && input->kind != tkNone) {
            // With tkNone excluded above, an input that is neither temperature nor voltage is
            // treated as current and shown in mA.
            const ReportCodec::TReportKind kind = input->kind == tkTemperature ? ReportCodec::rkTemperature
                                                  : input->kind == tkVoltage   ? ReportCodec::rkVoltage
                                                                               : ReportCodec::rkCurrent;
            const char* unit = input->kind == tkTemperature ? " ℃" : input->kind == tkVoltage ? " V" : " mA";
            threshold = ReportCodec::DecodeText(kind, c.threshold) + QString::fromUtf8(unit);
        }
        text += CoreText(TCoreText::CfgLogicThreshold).arg(threshold);
    }
    return text;
}

namespace {

// Build and Check: `current` is the module as read, nullptr before it is read.
TConfigPlan Compare(const TConfigData& file, int model, const ModelCatalog::TChannelFlags& flags,
                    const TGridModel& grid, const TRegisterMap& map, const TModuleWords* current, bool serial)
{
    TConfigPlan plan;
    // Another model or other sensors end the comparison before any list is filled, since the valid
    // registers and ranges below depend on both.
    if (file.model != model) {
        plan.error = CoreText(TCoreText::CfgOtherModel).arg(ModelText(file.model), ModelText(model));
        return plan;
    }
    if (!SameFlags(file.flags, flags)) {
        plan.error = CoreText(TCoreText::CfgOtherSensors).arg(SensorsText(file.flags), SensorsText(flags));
        return plan;
    }
    // The module cannot tell which sensors it has: only the channel flags given were
    // compared.
    if (const QString fitted = FittedText(flags); !fitted.isEmpty())
        plan.notes << CoreText(TCoreText::CfgSensorsNote).arg(fitted);
    // A refusal that a module holding the value would turn into "unchanged" waits for
    // the module.
    auto refuse = [&](const QString& name, const QString& why, bool holdable) {
        // A value that no register could hold is refused in both runs. A holdable one is passed
        // over by Check and refused by Build, which gets here only after failing to find it in the
        // module.
        if (!holdable || current)
            plan.refused.append({name, why});
    };

    // This pass goes by the file's rows to catch names the grid lacks, which the next pass, going
    // by the grid, would never meet. The next pass skips the rows refused here by the same tests,
    // so none is refused twice.
    for (const TConfigRow& fr : file.rows) {
        const TGridRow* row = grid.Row(fr.name);
        // The name is compared again, so whatever Row() answers, only a row of exactly that name
        // counts.
        if (!row || row->Name() != fr.name)
            plan.refused.append({fr.name, CoreText(TCoreText::CfgNoSuchSetting)});
        else if (!IsSetting(*row))
            plan.refused.append({fr.name, CoreText(TCoreText::CfgNotASetting)});
        else if (fr.bytes && row->Binding()->DataType != Tstring)
            plan.refused.append({fr.name, CoreText(TCoreText::CfgBytesNotText)});
        else if (!fr.bytes && fr.values.size() != row->EditorCount())
            plan.refused.append(
                {fr.name, CoreText(TCoreText::CfgTakesValues).arg(row->EditorCount()).arg(fr.values.size())});
    }
    // Going by the grid puts the changes in the grid's order, whatever the order in the file.
    for (const auto& row : grid.Rows()) {
        const TConfigRow* fr = file.Row(row->Name());
        if (!fr || !IsSetting(*row))
            continue;
        const bool text = row->Binding()->DataType == Tstring;
        if (fr->bytes ? !text : fr->values.size() != row->EditorCount())
            continue;
        // What the module holds, by the bytes: the shown text of a text row can hide
        // some of them.
        std::optional<QByteArray> now;
        // Brings the bytes read to exactly two per register, zero-filled or cut, as HeldBytes does
        // by padding the file's side. With a Len of 4, "abc" becomes three letters and five zeros
        // on both sides; otherwise equal texts could count as different.
        if (current && text && current->texts.contains(row->Name()))
            now = current->texts.value(row->Name()).leftJustified(2 * row->Binding()->Len, '\0', true);
        else if (current)
            now = ConfigRules::HeldBytes(*row, row->Values());
        // HeldBytes goes by what the registers can hold, not by the row's rules. This comparison
        // must stay ahead of CheckRow, or a value the module already holds would be refused
        // instead of found unchanged.
        const std::optional<QByteArray> held = ConfigRules::HeldBytes(*row, fr->values, fr->bytes);
        if (now && held && *now == *held) {
            plan.unchanged.append(row->Name());
            continue;
        }
        const ConfigRules::TRowCheck check = ConfigRules::CheckRow(*row, fr->values, fr->bytes);
        // An Empty verdict is refused too: writing nothing would leave the module at its old
        // value.
        if (check.verdict == ConfigRules::TRowCheck::Refused || check.verdict == ConfigRules::TRowCheck::Empty) {
            refuse(row->Name(), check.message, check.holdable);
            continue;
        }
        if (!current)
            continue;
        TConfigChange c;
        c.name = row->Name();
        c.caption = row->Caption(0);
        // Passwords are written, never shown.
        const bool secret = IsSecretRow(c.name);
        const QString moduleText = text && now ? TextOfBytes(*now) : row->Values().join(QStringLiteral(" / "));
        // The file's text is shown as given even when the bytes to write are cut; the note tells
        // of the cut.
        const QString fileText = fr->bytes ? TextOfBytes(*fr->bytes) : fr->values.join(QStringLiteral(" / "));
        c.oldText = secret ? kHidden : moduleText;
        c.newText = secret ? kHidden : fileText;
        c.identity = IsIdentityRow(c.name);
        c.cutsConnection = CutsConnection(c.name, serial);
        c.cut = check.verdict == ConfigRules::TRowCheck::Cut;
        if (c.cut)
            c.note = check.message;
        c.entry = row->Binding();
        c.bytes = check.bytes;
        c.oldBytes = now.value_or(QByteArray());
        plan.changes.append(c);
    }

    const QList<const TDataBind*> report = ReportEntries(map);
    for (auto it = file.report.begin(); it != file.report.end(); ++it) {
        const QString name = QStringLiteral("report %1").arg(it.key());
        const TDataBind* entry = map.Entry(it.key());
        // Being in the map is not enough: a register the map knows for another purpose is no
        // report register and is refused.
        if (!entry || !report.contains(entry)) {
            plan.refused.append({name, CoreText(TCoreText::CfgNoSuchReport)});
            continue;
        }
        // Words are neither padded nor cut to fit. This test precedes the reserved one, so a
        // reserved register with a wrong number of words is refused, not ignored.
        if (it->size() != entry->Len) {
            plan.refused.append({name, CoreText(TCoreText::CfgReportTakes).arg(entry->Len).arg(it->size())});
            continue;
        }
        // What the module does with these is its own business: never written.
        if (ConfigRules::IsReservedReport(model, it.key())) {
            plan.ignored.append({name, CoreText(TCoreText::CfgReportReserved).arg(it.key())});
            continue;
        }
        // Without a module the iterator is a mere placeholder and must not be dereferenced;
        // `known` guards each use of it.
        const auto now = current ? current->report.find(it.key()) : QMap<quint16, QList<quint16>>::const_iterator();
        const bool known = current && now != current->report.end();
        if (known && *now == *it) {
            plan.unchanged.append(name);
            continue;
        }
        // Words of the right count fit the registers whatever their values, so the refusal is
        // marked holdable: Check stays silent about it and Build reports it.
        if (const QString why = ConfigRules::CheckReport(model, flags, it.key(), *it); !why.isEmpty()) {
            refuse(name, why, true);
            continue;
        }
        if (!current)
            continue;
        TConfigChange c;
        c.part = TConfigChange::Report;
        c.name = c.caption = name;
        c.oldText = known ? WordsText(*now) : QString();
        c.newText = WordsText(*it);
        c.entry = entry;
        c.bytes = WordBytes(*it);
        c.oldBytes = known ? WordBytes(*now) : QByteArray();
        plan.changes.append(c);
    }

    // An empty list means that the file carries no logic, not that the rows are to be cleared; the
    // module's commands are then left alone.
    if (!file.logic.isEmpty()) {
        const QList<const TDataBind*> logic = LogicEntries(map);
        if (logic.size() != file.logic.size())
            plan.refused.append({QStringLiteral("logic"), CoreText(TCoreText::CfgNoLogic)});
        // A count that does not match gives the single refusal above; the second half of the loop
        // condition then keeps the rows from being compared.
        for (int i = 0; i < file.logic.size() && logic.size() == file.logic.size(); ++i) {
            // Names count from 1 while the keys of the module's commands count from 0: row 0 is
            // "logic 1".
            const QString name = QStringLiteral("logic %1").arg(i + 1);
            const LogicCodec::TLogicCmd& cmd = file.logic[i];
            const auto now = current ? current->logic.find(i) : QMap<int, LogicCodec::TLogicCmd>::const_iterator();
            const bool known = current && now != current->logic.end();
            if (known && *now == cmd) {
                plan.unchanged.append(name);
                continue;
            }
            if (const QString why = ConfigRules::CheckLogic(model, cmd); !why.isEmpty()) {
                refuse(name, why, true);
                continue;
            }
            if (!current)
                continue;
            TConfigChange c;
            c.part = TConfigChange::Logic;
            c.name = c.caption = name;
            // No itemText is passed, so the plan's logic lines use the items' own texts.
            c.oldText = known ? LogicText(model, *now) : QString();
            c.newText = LogicText(model, cmd);
            c.entry = map.Entry(LogicCodec::RowRegister(i));
            c.bytes = LogicCodec::EncodeBytes(cmd);
            c.oldBytes = known ? LogicCodec::EncodeBytes(*now) : QByteArray();
            plan.changes.append(c);
        }
    }
    return plan;
}

} // namespace

// The grid must already hold the module's values: `current` supplies only the report words, the
// logic commands and the text rows' bytes, and the other rows are compared with what the grid
// shows.
TConfigPlan Build(const TConfigData& file, int model, const ModelCatalog::TChannelFlags& flags, const TGridModel& grid,
                  const TRegisterMap& map, const TModuleWords& current, bool serial)
{
    return Compare(file, model, flags, grid, map, &current, serial);
}

// The grid's values are not compared here, so it need not have been filled from a module. A plan
// without refusals is not final: Build can still refuse holdable values.
TConfigPlan Check(const TConfigData& file, int model, const ModelCatalog::TChannelFlags& flags, const TGridModel& grid,
                  const TRegisterMap& map, bool serial)
{
    return Compare(file, model, flags, grid, map, nullptr, serial);
}

} // namespace ConfigPlan
