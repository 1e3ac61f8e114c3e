// vekio-cli's report and logic commands: the report pane and the logic rows of the
// window, driven through the same core operations.
#include "CliReport.h"
#include "CliSession.h"
#include "app/ResourceStrings.h"
#include "device/ConfigRules.h"
#include "device/DeviceCore.h"
#include "link/ProcessValues.h"

#include <QJsonArray>

using namespace ReportCodec;

namespace {

const char* const kConditionNames[][2] = {
    {"follow", "\x01"}, {"inverse", "\x02"}, {"ge", "\x03"}, {"le", "\x04"}, {"button", "\xFF"}};
const char* const kActionNames[] = {"open", "close", "toggle"};

QString ConditionName(quint8 code)
{
    for (const auto& c : kConditionNames)
        if (quint8(c[1][0]) == code)
            return QLatin1String(c[0]);
    return QString();
}

std::optional<quint8> ConditionCode(const QString& name)
{
    for (const auto& c : kConditionNames)
        if (name.compare(QLatin1String(c[0]), Qt::CaseInsensitive) == 0)
            return quint8(c[1][0]);
    return std::nullopt;
}

QString NotANumberLine(const QString& text)
{
    return QStringLiteral("\"%1\" is not a valid number").arg(text);
}

QString TypeName(quint16 t)
{
    return t == rtChange ? QStringLiteral("change") : t == rtRange ? QStringLiteral("range") : QString();
}

QString TriggerName(quint16 t)
{
    switch (t) {
    case tmInside: return QStringLiteral("in");
    case tmOutside: return QStringLiteral("out");
    case tmTimed: return QStringLiteral("timed");
    default: return QString();
    }
}

QJsonValue Number(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? QJsonValue(v) : QJsonValue();
}

QJsonValue OrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

// A report channel of the command line: "do", "di", "temp", "ai1".."ai4".
struct TChannel {
    QString name;
    int channel = -1; // 0 temperature, 1..4 analog, -1 DO/DI
    bool isCurrent = false;
};

QList<TChannel> ChannelsOf(TDeviceCore& core)
{
    const TRegisterMap& map = core.Map();
    TReportPaneState& r = core.Report();
    const bool delta = r.Delta();
    QList<TChannel> out;
    if (map.Entry(Reg::DoEnable(delta)))
        out.append({QStringLiteral("do"), -1, false});
    if (map.Entry(Reg::DiEnable(delta)))
        out.append({QStringLiteral("di"), -1, false});
    if (map.Entry(Reg::TempRange))
        out.append({QStringLiteral("temp"), 0, false});
    for (int n = 1; n <= (delta ? 4 : 2); ++n)
        if (map.Entry(Reg::ChannelRange(delta, n, r.ChannelIsCurrent(G(), n))))
            out.append({QStringLiteral("ai%1").arg(n), n, r.ChannelIsCurrent(G(), n)});
    return out;
}

} // namespace

bool TCliSession::ReadReportAndLogic(int logicRow)
{
    if (!(logicRow >= 0 ? FCore->ReadLogicRow(logicRow) : FCore->ReadReportAndLogic()))
        return false;
    WaitIdle();
    for (const TCliView::TRegisters& r : FView.Registers()) {
        QByteArray data;
        for (quint16 w : r.words) {
            data.append(char(w >> 8));
            data.append(char(w & 0xFF));
        }
        if (r.kind == QLatin1String("logic")) {
            if (data.size() >= 8)
                FCore->ShowLogicCmd(r.start, TLogicCmdData{quint8(data[0]), quint8(data[1]), quint8(data[2]),
                                                           quint8(data[3]), quint16(r.words[2]), quint16(r.words[3])});
        } else if (FCore->Report().Delta()) {
            FCore->ShowReportDELTA(r.start, data);
        } else {
            FCore->ShowReport(r.start, data);
        }
    }
    return true;
}

int TCliSession::RunReport()
{
    const QList<TChannel> channels = ChannelsOf(*FCore);
    if (channels.isEmpty())
        return Fail(ExitUsage, QStringLiteral("report is not available on this model"));
    if (!FOpt.args.isEmpty()) {
        if (FOpt.args[0] != QLatin1String("set") || FOpt.args.size() != 2)
            return Fail(ExitUsage, QStringLiteral("report takes no argument, or set CHANNEL"));
        return RunReportSet(FOpt.args[1].toLower());
    }
    if (!FOpt.values.isEmpty())
        return Fail(ExitUsage, QStringLiteral("value options go with report set"));
    if (!ReadReportAndLogic())
        return Fail(ExitConnection, FWarnings.isEmpty() ? QStringLiteral("not connected") : FWarnings.last());

    const TReportPaneState& r = FCore->Report();
    QJsonArray list;
    QString table = QStringLiteral("channel  enable  type    trigger  lowest  highest  change  unit\n");
    for (const TChannel& c : channels) {
        QJsonObject o{{"channel", c.name}};
        QString unit;
        if (c.channel < 0) {
            o["enable"] = c.name == QLatin1String("do") ? r.doEnable : r.diEnable;
            table += CliReport::Pad(c.name, 9) + (o["enable"].toBool() ? "on" : "off") + QLatin1Char('\n');
            list.append(o);
            continue;
        }
        const TReportPaneState::TPanel& p = c.channel == 0 ? r.temp : r.Panel(c.channel, c.isCurrent);
        unit = c.channel == 0 ? QStringLiteral("℃") : c.isCurrent ? QStringLiteral("mA") : QStringLiteral("V");
        o["enable"] = p.enable;
        o["type"] = OrNull(TypeName(p.type));
        o["trigger"] = OrNull(TriggerName(p.trigger));
        o["lowest"] = Number(p.lowest);
        o["highest"] = Number(p.highest);
        o["change"] = Number(p.change);
        o["unit"] = unit;
        list.append(o);
        table += CliReport::Pad(c.name, 9) + CliReport::Pad(p.enable ? "on" : "off", 8) +
                 CliReport::Pad(TypeName(p.type), 8) + CliReport::Pad(TriggerName(p.trigger), 9) +
                 CliReport::Pad(p.lowest, 8) + CliReport::Pad(p.highest, 9) + CliReport::Pad(p.change, 8) + unit +
                 QLatin1Char('\n');
    }
    Print(QJsonObject{{"model", FOpt.model}, {"id", FOpt.id}, {"channels", list}}, table);
    return Outcome();
}

int TCliSession::RunReportSet(const QString& name)
{
    const QList<TChannel> channels = ChannelsOf(*FCore);
    const auto it = std::find_if(channels.begin(), channels.end(), [&](const TChannel& c) { return c.name == name; });
    if (it == channels.end())
        return Fail(ExitUsage, QStringLiteral("unknown report channel '%1' on this model").arg(name));
    const TChannel c = *it;
    const QMap<QString, QString>& v = FOpt.values;
    if (v.isEmpty())
        return Fail(ExitUsage, QStringLiteral("report set %1 needs at least one of --enable, --type, --trigger, --low, "
                                              "--high, --change")
                                   .arg(name));
    for (auto k = v.begin(); k != v.end(); ++k) {
        static const QStringList analog{"enable", "type", "trigger", "low", "high", "change"};
        if (!analog.contains(k.key()) || (c.channel < 0 && k.key() != QLatin1String("enable")))
            return Fail(ExitUsage, QStringLiteral("--%1 does not go with report set %2").arg(k.key(), name));
    }
    const auto choice = [&](const char* key, const QStringList& allowed) -> std::optional<int> {
        if (!v.contains(QLatin1String(key)))
            return -1;
        const int i = int(allowed.indexOf(v.value(QLatin1String(key)).toLower()));
        return i < 0 ? std::nullopt : std::optional<int>(i);
    };
    const auto enable = choice("enable", {"off", "on"});
    const auto type = choice("type", {"change", "range"});
    const auto trigger = choice("trigger", {"in", "out"});
    if (!enable || !type || !trigger)
        return Fail(ExitUsage, QStringLiteral("--enable on|off, --type change|range, --trigger in|out"));
    // An empty box writes nothing; a command that would write one is refused whole.
    for (const char* key : {"low", "high", "change"})
        if (v.contains(QLatin1String(key)) && v.value(QLatin1String(key)).trimmed().isEmpty())
            return Fail(ExitUsage, QStringLiteral("--%1: empty value, nothing written").arg(QLatin1String(key)));

    if (!ReadReportAndLogic())
        return Fail(ExitConnection, FWarnings.isEmpty() ? QStringLiteral("not connected") : FWarnings.last());
    const int before = FCore->Queue().TimedOutTotal() + FCore->ExceptionTotal();
    if (before > 0)
        return Outcome();

    const auto failed = [this](const TWriteOutcome& o) -> std::optional<int> {
        switch (o.kind) {
        case TWriteOutcome::Sent:
        case TWriteOutcome::Nothing: return std::nullopt;
        case TWriteOutcome::NotConnected:
            return Fail(ExitConnection, FWarnings.isEmpty() ? QStringLiteral("not connected") : FWarnings.last());
        case TWriteOutcome::NotANumber: return Fail(ExitUsage, NotANumberLine(o.text));
        case TWriteOutcome::NoBinding: return Fail(ExitUsage, QStringLiteral("this model has no such report setting"));
        case TWriteOutcome::Refused:
        case TWriteOutcome::Empty: return Fail(ExitUsage, o.text);
        }
        return std::nullopt;
    };

    TReportPaneState& r = FCore->Report();
    const bool delta = r.Delta();
    const bool writeRange =
        c.channel >= 0 && (*trigger >= 0 || v.contains(QStringLiteral("low")) || v.contains(QStringLiteral("high")));
    const bool writeChange = c.channel >= 0 && v.contains(QStringLiteral("change"));
    TReportPaneState::TPanel* p = nullptr;
    if (c.channel >= 0) {
        // The module's values stand where no option is given (its trigger mode too,
        // timed or none included).
        p = c.channel == 0 ? &r.temp : &r.Panel(c.channel, c.isCurrent);
        if (v.contains(QStringLiteral("low")))
            p->lowest = v.value(QStringLiteral("low"));
        if (v.contains(QStringLiteral("high")))
            p->highest = v.value(QStringLiteral("high"));
        if (v.contains(QStringLiteral("change")))
            p->change = v.value(QStringLiteral("change"));
        if (*trigger >= 0)
            p->trigger = *trigger == 0 ? tmInside : tmOutside;
    }
    // Everything the command writes is checked before the first write goes out: the
    // module's own lowest or highest value that the range write sends again as well.
    if (writeRange)
        if (const auto o = FCore->CheckReportRange(c.channel))
            return failed(*o).value_or(ExitUsage);
    if (writeChange)
        if (const auto o = FCore->CheckReportChange(c.channel))
            return failed(*o).value_or(ExitUsage);

    QList<TWriteOutcome> done;
    if (*enable >= 0) {
        const bool on = *enable == 1;
        if (c.name == QLatin1String("do"))
            done.append(FCore->CheckBoxEnableDoMouseUp(on));
        else if (c.name == QLatin1String("di"))
            done.append(FCore->CheckBoxEnableDIMouseUp(on));
        else if (c.channel == 0)
            done.append(FCore->CheckBoxEnableTempMouseUp(on));
        else // one register enables both channels of the single-enable models
            done.append(FCore->CheckBoxEnableAIMouseUp(delta ? c.channel : 1, c.isCurrent, on));
    }
    if (*type >= 0)
        done.append(FCore->ReportTypeMouseUp(c.channel, c.isCurrent, *type == 0 ? rtChange : rtRange));
    if (writeChange)
        done.append(FCore->WriteReportChange(c.channel));
    if (writeRange)
        done.append(c.channel == 0 ? FCore->WriteTempRange(p->trigger) : FCore->SendAIRange(c.channel, p->trigger));
    for (const TWriteOutcome& o : done)
        if (const auto status = failed(o))
            return *status;
    WaitIdle();
    const int status = Outcome();
    Print(QJsonObject{{"channel", name}, {"written", status == ExitOk}},
          status == ExitOk ? QStringLiteral("report %1 written\n").arg(name) : QString());
    return status;
}

int TCliSession::RunLogic()
{
    TLogicRowsState& rows = FCore->Logic();
    if (rows.Count() == 0)
        return Fail(ExitUsage, QStringLiteral("this model has no logic commands"));
    if (!FOpt.args.isEmpty()) {
        bool ok = false;
        const int n = FOpt.args.size() == 2 ? FOpt.args[1].toInt(&ok) : 0;
        if (!ok || n < 1 || n > rows.Count() ||
            (FOpt.args[0] != QLatin1String("set") && FOpt.args[0] != QLatin1String("clear")))
            return Fail(ExitUsage, QStringLiteral("logic takes no argument, set N or clear N (N 1..8)"));
        if (FOpt.args[0] == QLatin1String("set"))
            return RunLogicSet(n - 1);
        if (!FOpt.values.isEmpty())
            return Fail(ExitUsage, QStringLiteral("logic clear takes no value options"));
        rows.LogicEnableClick(n - 1, true); // as a ticked box being cleared
        const TWriteOutcome o = FCore->LogicEnableMouseUp(n - 1);
        if (!o.sent())
            return Fail(ExitConnection, FWarnings.isEmpty() ? QStringLiteral("not connected") : FWarnings.last());
        rows.LogicEnableClick(n - 1, false);
        WaitIdle();
        const int status = Outcome();
        Print(QJsonObject{{"row", n}, {"cleared", status == ExitOk}},
              status == ExitOk ? QStringLiteral("logic %1 cleared\n").arg(n) : QString());
        return status;
    }
    if (!FOpt.values.isEmpty())
        return Fail(ExitUsage, QStringLiteral("value options go with logic set"));
    if (!ReadReportAndLogic())
        return Fail(ExitConnection, FWarnings.isEmpty() ? QStringLiteral("not connected") : FWarnings.last());

    QJsonArray list;
    QString table = QStringLiteral("row  enabled  condition  input          output  action  threshold  reserved\n");
    for (int i = 0; i < rows.Count(); ++i) {
        const TLogicRowsState::TRow& row = rows.Row(i);
        const QString condition = ConditionName(rows.ConditionCode(i));
        const QString input = row.input >= 0 && row.input < row.inputs.size() ? row.inputs[row.input].text : QString();
        const QString output = row.output >= 0 ? QStringLiteral("DO-%1").arg(row.output + 1) : QString();
        const QString action = row.action >= 0 && row.action < 3 ? QLatin1String(kActionNames[row.action]) : QString();
        list.append(QJsonObject{{"row", i + 1},
                                {"enabled", row.enabled},
                                {"condition", OrNull(condition)},
                                {"input", OrNull(input)},
                                {"output", OrNull(output)},
                                {"action", OrNull(action)},
                                {"threshold", Number(row.threshold)},
                                {"reserved", row.reserved.toInt()}});
        table += CliReport::Pad(QString::number(i + 1), 5) + CliReport::Pad(row.enabled ? "yes" : "no", 9) +
                 CliReport::Pad(condition, 11) + CliReport::Pad(input, 15) + CliReport::Pad(output, 8) +
                 CliReport::Pad(action, 8) + CliReport::Pad(row.threshold, 11) + row.reserved + QLatin1Char('\n');
    }
    Print(QJsonObject{{"model", FOpt.model}, {"id", FOpt.id}, {"rows", list}}, table);
    return Outcome();
}

int TCliSession::RunLogicSet(int i)
{
    const QMap<QString, QString>& v = FOpt.values;
    static const QStringList allowed{"condition", "input", "output", "action", "threshold", "reserved"};
    for (auto k = v.begin(); k != v.end(); ++k)
        if (!allowed.contains(k.key()))
            return Fail(ExitUsage, QStringLiteral("--%1 does not go with logic set").arg(k.key()));
    const int model = FOpt.model;
    const auto code = ConditionCode(v.value(QStringLiteral("condition")));
    const QVector<LogicCodec::TLogicItem> conditions = LogicCodec::Conditions(model);
    int condition = -1;
    for (int k = 0; code && k < conditions.size(); ++k)
        if (conditions[k].code == *code)
            condition = k;
    if (condition < 0)
        return Fail(ExitUsage, QStringLiteral("--condition is one of this model's: follow, inverse, %1button")
                                   .arg(conditions.size() == 5 ? QStringLiteral("ge, le, ") : QString()));
    const QString output = v.value(QStringLiteral("output")).toUpper();
    bool ok = false;
    const int k = output.startsWith(QLatin1String("DO-")) ? output.mid(3).toInt(&ok) : 0;
    if (!ok || k < 1 || k > LogicCodec::OutputCount(model))
        return Fail(ExitUsage, QStringLiteral("--output is DO-1..DO-%1").arg(LogicCodec::OutputCount(model)));
    int action = -1;
    if (v.contains(QStringLiteral("action"))) {
        const QString a = v.value(QStringLiteral("action")).toLower();
        for (int j = 0; j < 3; ++j)
            if (a == QLatin1String(kActionNames[j]))
                action = j;
        if (action < 0)
            return Fail(ExitUsage, QStringLiteral("--action is open, close or toggle"));
    }
    if (v.contains(QStringLiteral("reserved"))) {
        const uint reserved = v.value(QStringLiteral("reserved")).toUInt(&ok);
        if (!ok || reserved > 0xFFFF)
            return Fail(ExitUsage, QStringLiteral("--reserved is a whole number 0..65535"));
    }

    // The row as the module holds it first, as the window's Set finds it after a
    // read: what no option gives (action, threshold, reserved word, the input of an
    // unchanged condition) is written back as it was.
    if (!ReadReportAndLogic(i))
        return Fail(ExitConnection, FWarnings.isEmpty() ? QStringLiteral("not connected") : FWarnings.last());
    if (FCore->Queue().TimedOutTotal() + FCore->ExceptionTotal() > 0)
        return Outcome();
    TLogicRowsState& rows = FCore->Logic();
    TLogicRowsState::TRow& row = rows.Row(i);
    const int moduleCondition = row.condition;
    const int moduleInput = row.input;
    rows.LogicEnableClick(i, true);
    rows.ConditionChanged(i, condition);
    if (condition == moduleCondition)
        row.input = moduleInput;

    if (v.contains(QStringLiteral("input"))) {
        QString in = v.value(QStringLiteral("input")).toLower();
        in.replace(QStringLiteral("current"), QStringLiteral("electricity"));
        row.input = -1;
        for (int n = 0; n < row.inputs.size(); ++n)
            if (row.inputs[n].text.toLower() == in)
                row.input = n;
        if (row.input < 0) {
            QStringList names;
            for (const auto& item : row.inputs)
                names.append(item.text);
            return Fail(ExitUsage, QStringLiteral("--input is one of %1").arg(names.join(QStringLiteral(", "))));
        }
    }
    row.output = k - 1;
    if (action >= 0)
        row.action = action;
    if (v.contains(QStringLiteral("threshold")))
        row.threshold = v.value(QStringLiteral("threshold"));
    if (v.contains(QStringLiteral("reserved")))
        row.reserved = v.value(QStringLiteral("reserved"));

    // The rules a configuration file's logic rows meet: a row set here can be saved
    // and applied again.
    const LogicCodec::TLogicEncoded encoded = LogicCodec::Encode(model, rows.Choice(i), FCore->NumberLocale());
    if (encoded.status == LogicCodec::TLogicEncoded::Ok)
        if (const QString why = ConfigRules::CheckLogic(model, encoded.cmd); !why.isEmpty())
            return Fail(ExitUsage, OwnResStr(TOwnRes::resCliCfgLogicRefused).arg(i + 1).arg(why));
    const TWriteOutcome o = FCore->LogicSetClick(i);
    switch (o.kind) {
    case TWriteOutcome::Sent: break;
    case TWriteOutcome::NotANumber: return Fail(ExitUsage, NotANumberLine(o.text));
    case TWriteOutcome::Refused: return Fail(ExitUsage, o.text);
    default: return Fail(ExitConnection, FWarnings.isEmpty() ? QStringLiteral("not connected") : FWarnings.last());
    }
    WaitIdle();
    const int status = Outcome();
    Print(QJsonObject{{"row", i + 1}, {"written", status == ExitOk}},
          status == ExitOk ? QStringLiteral("logic %1 written\n").arg(i + 1) : QString());
    return status;
}
