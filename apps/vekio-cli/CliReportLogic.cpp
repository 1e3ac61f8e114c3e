// vekio-cli's report and logic commands: the report pane and the logic rows of the
// window, driven through the same core operations.
#include "CliReport.h"
#include "CliSession.h"
#include "app/ResourceStrings.h"
#include "config/ConfigRules.h"
#include "device/DeviceCore.h"
#include "link/ProcessValues.h"

#include <QJsonArray>

using namespace ReportCodec;

namespace {

// The option words of the conditions and actions: what --condition and --action take
// and what JSON carries, whatever the language.
const struct {
    // Matched without regard to case when it comes from the command line, printed exactly as it
    // stands here.
    const char* name;
    quint8 code;
} kConditionNames[] = {{"follow", LogicCodec::lcFollow},
                       {"inverse", LogicCodec::lcFollowInverse},
                       {"ge", LogicCodec::lcAtLeast},
                       {"le", LogicCodec::lcAtMost},
                       {"button", LogicCodec::lcButton}};
// The position is the value: RunLogic looks row.action up here and RunLogicSet stores the position
// it finds, so 0 is open, 1 is close and 2 is toggle. Reordering the words would change what a
// command writes.
const char* const kActionNames[] = {"open", "close", "toggle"};

// A code that is not in the table gives an empty string, which RunLogic shows as null in JSON and
// as a blank cell in the table.
QString ConditionName(quint8 code)
{
    for (const auto& c : kConditionNames)
        if (c.code == code)
            return QLatin1String(c.name);
    return QString();
}

// The empty string of a missing --condition matches no name either, so RunLogicSet answers a
// missing and an unknown condition alike.
std::optional<quint8> ConditionCode(const QString& name)
{
    for (const auto& c : kConditionNames)
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return c.code;
    return std::nullopt;
}

// The text of a logic list item as the window's row shows it in the language of the
// run; an item without a resource string (DI-1) has a fixed text.
QString WindowText(const LogicCodec::TLogicItem& item)
{
    TRes id = TRes::Count;
    if (!item.resKey.isEmpty() && FindRes(item.resKey, &id))
        return ResStr(id);
    return item.text;
}

// A choice of a logic list as the table names it.
QString TableChoice(const QString& word, const QVector<LogicCodec::TLogicItem>& items, int index)
{
    TRes id = TRes::Count;
    // The index is tested before items[index] is touched, since a row without a choice may hold a
    // negative one. In that case, and for an item without a resource, the option word itself is
    // printed.
    if (index < 0 || index >= items.size() || !FindRes(items[index].resKey, &id))
        return word;
    return CliReport::TableWord(word, id);
}

QString NotANumberLine(const QString& text)
{
    return OwnResStr(TOwnRes::resCliNotANumber).arg(text);
}

// The machine words of JSON.
QString TypeName(quint16 t)
{
    // Another type gives an empty string, which becomes null in JSON, so a script can tell it from
    // the two known ones.
    return t == rtChange ? QStringLiteral("change") : t == rtRange ? QStringLiteral("range") : QString();
}

// "timed" is a word for output only: it is shown when the module has that mode, but RunReportSet
// accepts just "in" and "out".
QString TriggerName(quint16 t)
{
    switch (t) {
    case tmInside: return QStringLiteral("in");
    case tmOutside: return QStringLiteral("out");
    case tmTimed: return QStringLiteral("timed");
    default: return QString();
    }
}

// The same in the table: the report pane's radio buttons in a translation.
QString TypeText(quint16 t)
{
    switch (t) {
    case rtChange: return CliReport::TableWord(TypeName(t), TRes::resrbChangeReport);
    case rtRange: return CliReport::TableWord(TypeName(t), TRes::resrbRangeReport);
    default: return QString();
    }
}

QString TriggerText(quint16 t)
{
    switch (t) {
    case tmInside: return CliReport::TableWord(TriggerName(t), TRes::resrbInRangeReport);
    case tmOutside: return CliReport::TableWord(TriggerName(t), TRes::resrbOutRangeReport);
    case tmTimed: return OwnResStr(TOwnRes::resCliReportTimed); // the pane has no button for it
    default: return QString();
    }
}

// The words of the window's switch.
QString OnOffText(bool on)
{
    return ResStr(on ? TRes::resrbOn : TRes::resrbOff);
}

QString NotConnected(const QStringList& warnings)
{
    // The general text is used only when no warning has been collected; otherwise the latest
    // warning is given as the reason.
    return warnings.isEmpty() ? OwnResStr(TOwnRes::resCliNotConnected) : warnings.last();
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

// Asks the model's register map which channels exist, so no list per model is kept here. The order
// of the appends is the order in which RunReport prints, and the names are the ones RunReportSet
// compares with.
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
    // The range register looked up depends on whether the channel measures current. The same
    // answer is stored with the channel, because the choice of panel, unit and enable register
    // later relies on it.
    for (int n = 1; n <= (delta ? 4 : 2); ++n)
        if (map.Entry(Reg::ChannelRange(delta, n, r.ChannelIsCurrent(G(), n))))
            out.append({QStringLiteral("ai%1").arg(n), n, r.ChannelIsCurrent(G(), n)});
    return out;
}

} // namespace

// Reads the module and then shows the received registers to the core, so that the report panels
// and logic rows hold the module's values. With a row number from 0 up only that logic row is
// requested, otherwise the reports and the whole logic. False means that the read could not be
// started; timeouts and exceptions during it do not show in the result, and callers that write
// afterwards check the counters themselves.
bool TCliSession::ReadReportAndLogic(int logicRow)
{
    if (!(logicRow >= 0 ? FCore->ReadLogicRow(logicRow) : FCore->ReadReportAndLogic()))
        return false;
    // The loop below works from the registers the view has collected, so the answers must be in
    // before it starts.
    WaitIdle();
    for (const TCliView::TRegisters& r : FView.Registers()) {
        QByteArray data;
        for (quint16 w : r.words) {
            // High byte first: the word 0x1234 becomes the bytes 0x12 and 0x34, the order in which
            // the Show calls get their data.
            data.append(char(w >> 8));
            data.append(char(w & 0xFF));
        }
        if (r.kind == QLatin1String("logic")) {
            // A logic command takes four words, that is eight bytes; a shorter block is skipped,
            // which also keeps r.words[2] and r.words[3] within the list. The first two words are
            // split into four single bytes, the last two stay whole.
            if (data.size() >= 8)
                FCore->ShowLogicCmd(r.start, TLogicCmdData{quint8(data[0]), quint8(data[1]), quint8(data[2]),
                                                           quint8(data[3]), quint16(r.words[2]), quint16(r.words[3])});
        } else if (FCore->Report().Delta()) {
            // The two families of models have their own report decoders, and Delta() picks the one
            // that fits the map.
            FCore->ShowReportDELTA(r.start, data);
        } else {
            FCore->ShowReport(r.start, data);
        }
    }
    return true;
}

// Without arguments reads and lists the report settings; "set" with a channel hands over to
// RunReportSet. Usage errors are settled before the first request goes out.
int TCliSession::RunReport()
{
    const QList<TChannel> channels = ChannelsOf(*FCore);
    if (channels.isEmpty())
        return Fail(ExitUsage, OwnResStr(TOwnRes::resCliReportNotOnModel));
    if (!FOpt.args.isEmpty()) {
        if (FOpt.args[0] != QLatin1String("set") || FOpt.args.size() != 2)
            return Fail(ExitUsage, OwnResStr(TOwnRes::resCliReportArguments));
        // The names from ChannelsOf are lower case, so "AI1" is found as "ai1".
        return RunReportSet(FOpt.args[1].toLower());
    }
    // Value options without "set" are refused, so that a forgotten word does not pass for a
    // successful write.
    if (!FOpt.values.isEmpty())
        return Fail(ExitUsage, OwnResStr(TOwnRes::resCliReportValuesWithSet));
    if (!ReadReportAndLogic())
        return Fail(ExitConnection, NotConnected(FWarnings));

    const TReportPaneState& r = FCore->Report();
    QJsonArray list;
    QList<QStringList> lines{{OwnResStr(TOwnRes::resCliReportChannel), OwnResStr(TOwnRes::resCliReportEnable),
                              OwnResStr(TOwnRes::resCliReportType), OwnResStr(TOwnRes::resCliReportTrigger),
                              OwnResStr(TOwnRes::resCliReportLowest), OwnResStr(TOwnRes::resCliReportHighest),
                              OwnResStr(TOwnRes::resCliReportChange), OwnResStr(TOwnRes::resCliReportUnit)}};
    for (const TChannel& c : channels) {
        QJsonObject o{{"channel", c.name}};
        QString unit;
        // DO and DI have just an enable switch. Their table line stops after two cells and their
        // JSON object has no type, range or unit.
        if (c.channel < 0) {
            o["enable"] = c.name == QLatin1String("do") ? r.doEnable : r.diEnable;
            lines.append({c.name, OnOffText(o["enable"].toBool())});
            list.append(o);
            continue;
        }
        // Channel 0 has a panel of its own; an analog channel has one for voltage and one for
        // current, so both the number and the kind are needed.
        const TReportPaneState::TPanel& p = c.channel == 0 ? r.temp : r.Panel(c.channel, c.isCurrent);
        unit = c.channel == 0 ? QStringLiteral("℃") : c.isCurrent ? QStringLiteral("mA") : QStringLiteral("V");
        o["enable"] = p.enable;
        o["type"] = OrNull(TypeName(p.type));
        o["trigger"] = OrNull(TriggerName(p.trigger));
        // The panels keep their boxes as text; a box that is empty or holds no number becomes
        // null.
        o["lowest"] = Number(p.lowest);
        o["highest"] = Number(p.highest);
        o["change"] = Number(p.change);
        o["unit"] = unit;
        list.append(o);
        lines.append({c.name, OnOffText(p.enable), TypeText(p.type), TriggerText(p.trigger), p.lowest, p.highest,
                      p.change, unit});
    }
    // The widths are minimums, so the columns keep their place while the texts are short and grow
    // for longer translations.
    Print(QJsonObject{{"model", FOpt.model}, {"id", FOpt.id}, {"channels", list}},
          CliReport::Columns(lines, {9, 8, 8, 9, 8, 9, 8}));
    return Outcome();
}

// Works in a fixed order: check the options, read the module, lay the options over what was read,
// check the values to be written, and only then write. Keeping the checks ahead of the first write
// means that a refused value leaves the module unchanged.
int TCliSession::RunReportSet(const QString& name)
{
    const QList<TChannel> channels = ChannelsOf(*FCore);
    const auto it = std::find_if(channels.begin(), channels.end(), [&](const TChannel& c) { return c.name == name; });
    if (it == channels.end())
        return Fail(ExitUsage, OwnResStr(TOwnRes::resCliReportUnknownChannel).arg(name));
    const TChannel c = *it;
    const QMap<QString, QString>& v = FOpt.values;
    if (v.isEmpty())
        return Fail(ExitUsage, OwnResStr(TOwnRes::resCliReportNeedsValue).arg(name));
    // An option that does not apply is refused, not ignored: "do" and "di" take enable alone. The
    // code below relies on this when it uses type with an analog or temperature channel number.
    for (auto k = v.begin(); k != v.end(); ++k) {
        static const QStringList analog{"enable", "type", "trigger", "low", "high", "change"};
        if (!analog.contains(k.key()) || (c.channel < 0 && k.key() != QLatin1String("enable")))
            return Fail(ExitUsage, OwnResStr(TOwnRes::resCliReportOptionNotHere).arg(k.key(), name));
    }
    // Three results: -1 when the option was not given, the position in allowed when it matches,
    // and nothing when the word is unknown. With {"off", "on"}, "ON" gives 1 and "yes" gives
    // nothing.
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
        return Fail(ExitUsage, OwnResStr(TOwnRes::resCliReportChoices));
    // An empty box writes nothing; a command that would write one is refused whole.
    for (const char* key : {"low", "high", "change"})
        if (v.contains(QLatin1String(key)) && v.value(QLatin1String(key)).trimmed().isEmpty())
            return Fail(ExitUsage, OwnResStr(TOwnRes::resCliEmptyValue).arg(QStringLiteral("--") + QLatin1String(key)));

    // The read has to come before the options are laid over the panel, since it would otherwise
    // replace them with the module's values.
    if (!ReadReportAndLogic())
        return Fail(ExitConnection, NotConnected(FWarnings));
    // After a timeout or an exception the panel may lack some of the module's values, and a range
    // write would send them back wrong. The command ends here, before anything is written.
    const int before = FCore->Queue().TimedOutTotal() + FCore->ExceptionTotal();
    if (before > 0)
        return Outcome();

    // Translates a write outcome into an exit code with its message. Nothing in return means carry
    // on, which covers both a sent request and one that had nothing to send.
    const auto failed = [this](const TWriteOutcome& o) -> std::optional<int> {
        switch (o.kind) {
        case TWriteOutcome::Sent:
        case TWriteOutcome::Nothing: return std::nullopt;
        case TWriteOutcome::NotConnected: return Fail(ExitConnection, NotConnected(FWarnings));
        case TWriteOutcome::NotANumber: return Fail(ExitUsage, NotANumberLine(o.text));
        case TWriteOutcome::NoBinding: return Fail(ExitUsage, OwnResStr(TOwnRes::resCliReportNoSetting));
        case TWriteOutcome::Refused:
        case TWriteOutcome::Empty: return Fail(ExitUsage, o.text);
        }
        return std::nullopt;
    };

    TReportPaneState& r = FCore->Report();
    const bool delta = r.Delta();
    // Lowest, highest and trigger go out together, so one of the three options is enough to cause
    // the range write. With --low alone, the highest value and the trigger are the ones just read.
    const bool writeRange =
        c.channel >= 0 && (*trigger >= 0 || v.contains(QStringLiteral("low")) || v.contains(QStringLiteral("high")));
    const bool writeChange = c.channel >= 0 && v.contains(QStringLiteral("change"));
    TReportPaneState::TPanel* p = nullptr;
    if (c.channel >= 0) {
        // The module's values stand where no option is given (its trigger mode too,
        // timed or none included).
        p = c.channel == 0 ? &r.temp : &r.Panel(c.channel, c.isCurrent);
        // The text goes in unparsed; the checks further down find out whether it is a number.
        if (v.contains(QStringLiteral("low")))
            p->lowest = v.value(QStringLiteral("low"));
        if (v.contains(QStringLiteral("high")))
            p->highest = v.value(QStringLiteral("high"));
        if (v.contains(QStringLiteral("change")))
            p->change = v.value(QStringLiteral("change"));
        // Here trigger is a position in {"in", "out"}, not a mode, so 0 has to be turned into
        // tmInside and 1 into tmOutside.
        if (*trigger >= 0)
            p->trigger = *trigger == 0 ? tmInside : tmOutside;
    }
    // Everything the command writes is checked before the first write goes out: the
    // module's own lowest or highest value that the range write sends again as well.
    if (writeRange)
        if (const auto o = FCore->CheckReportRange(c.channel))
            return failed(*o).value_or(ExitUsage);
    // A check that returns an outcome stops the command. ExitUsage stands in should failed() count
    // that outcome as no failure, so no write can follow.
    if (writeChange)
        if (const auto o = FCore->CheckReportChange(c.channel))
            return failed(*o).value_or(ExitUsage);

    // Collects the outcome of each write; they are looked at together once the last one has been
    // issued.
    QList<TWriteOutcome> done;
    if (*enable >= 0) {
        // Position 1 in {"off", "on"} is on.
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
    // Position 0 in {"change", "range"} is the change report.
    if (*type >= 0)
        done.append(FCore->ReportTypeMouseUp(c.channel, c.isCurrent, *type == 0 ? rtChange : rtRange));
    if (writeChange)
        done.append(FCore->WriteReportChange(c.channel));
    // p->trigger is the mode from the option or, without one, the mode the module already had.
    if (writeRange)
        done.append(c.channel == 0 ? FCore->WriteTempRange(p->trigger) : FCore->SendAIRange(c.channel, p->trigger));
    // The first failure decides the exit code. Writes issued before or after it are not taken
    // back.
    for (const TWriteOutcome& o : done)
        if (const auto status = failed(o))
            return *status;
    // Outcome is asked only after the queue has gone idle, because an answer still under way could
    // yet time out or bring an exception.
    WaitIdle();
    const int status = Outcome();
    // On failure the JSON still names the channel with "written" false, while the text stays
    // empty.
    Print(QJsonObject{{"channel", name}, {"written", status == ExitOk}},
          status == ExitOk ? OwnResStr(TOwnRes::resCliReportWritten).arg(name) + QLatin1Char('\n') : QString());
    return status;
}

// Lists the logic rows, clears one or hands over to RunLogicSet. Rows are counted from 1 on the
// command line and in the output, but from 0 in the core, hence the n - 1 and i + 1 throughout.
int TCliSession::RunLogic()
{
    TLogicRowsState& rows = FCore->Logic();
    if (rows.Count() == 0)
        return Fail(ExitUsage, OwnResStr(TOwnRes::resCliLogicNotOnModel));
    if (!FOpt.args.isEmpty()) {
        bool ok = false;
        // ok stays false unless there are exactly two arguments and the second is a number, so
        // "set" alone ends in the usage message.
        const int n = FOpt.args.size() == 2 ? FOpt.args[1].toInt(&ok) : 0;
        if (!ok || n < 1 || n > rows.Count() ||
            (FOpt.args[0] != QLatin1String("set") && FOpt.args[0] != QLatin1String("clear")))
            return Fail(ExitUsage, OwnResStr(TOwnRes::resCliLogicArguments));
        if (FOpt.args[0] == QLatin1String("set"))
            return RunLogicSet(n - 1);
        if (!FOpt.values.isEmpty())
            return Fail(ExitUsage, OwnResStr(TOwnRes::resCliLogicClearNoValues));
        rows.LogicEnableClick(n - 1, true); // as a ticked box being cleared
        const TWriteOutcome o = FCore->LogicEnableMouseUp(n - 1);
        if (!o.sent())
            return Fail(ExitConnection, NotConnected(FWarnings));
        // The box is unticked only once the request has been sent, so the row in memory does not
        // claim a clearing that never left.
        rows.LogicEnableClick(n - 1, false);
        WaitIdle();
        const int status = Outcome();
        Print(QJsonObject{{"row", n}, {"cleared", status == ExitOk}},
              status == ExitOk ? OwnResStr(TOwnRes::resCliLogicCleared).arg(n) + QLatin1Char('\n') : QString());
        return status;
    }
    if (!FOpt.values.isEmpty())
        return Fail(ExitUsage, OwnResStr(TOwnRes::resCliLogicValuesWithSet));
    if (!ReadReportAndLogic())
        return Fail(ExitConnection, NotConnected(FWarnings));

    QJsonArray list;
    // The columns under the captions of the window's logic rows.
    QList<QStringList> lines{{OwnResStr(TOwnRes::resCliLogicRow),
                              CliReport::TableWord(QStringLiteral("enabled"), TRes::resCptlabelNo),
                              CliReport::TableWord(QStringLiteral("condition"), TRes::resCptlabelCondition),
                              CliReport::TableWord(QStringLiteral("input"), TRes::resCptlabelInput),
                              CliReport::TableWord(QStringLiteral("output"), TRes::resCptOutput),
                              CliReport::TableWord(QStringLiteral("action"), TRes::resCptOutputaction),
                              CliReport::TableWord(QStringLiteral("threshold"), TRes::resCptThreshold),
                              CliReport::TableWord(QStringLiteral("reserved"), TRes::resCptReserved)}};
    const QVector<LogicCodec::TLogicItem> conditions = LogicCodec::Conditions(FOpt.model);
    const QVector<LogicCodec::TLogicItem> actions = LogicCodec::Actions();
    for (int i = 0; i < rows.Count(); ++i) {
        const TLogicRowsState::TRow& row = rows.Row(i);
        const QString condition = ConditionName(rows.ConditionCode(i));
        // The index must lie within the inputs this row offers at the moment; otherwise the cell
        // stays empty and JSON has null.
        const bool hasInput = row.input >= 0 && row.input < row.inputs.size();
        // JSON takes the item's fixed text, the same that --input is compared with. The table
        // shows WindowText, which follows the language.
        const QString input = hasInput ? row.inputs[row.input].text : QString();
        // Outputs are kept from 0 and named from 1: 0 is DO-1.
        const QString output = row.output >= 0 ? QStringLiteral("DO-%1").arg(row.output + 1) : QString();
        // The range test guards the three-entry array against an action value it has no word for.
        const QString action = row.action >= 0 && row.action < 3 ? QLatin1String(kActionNames[row.action]) : QString();
        list.append(QJsonObject{{"row", i + 1},
                                {"enabled", row.enabled},
                                {"condition", OrNull(condition)},
                                {"input", OrNull(input)},
                                {"output", OrNull(output)},
                                {"action", OrNull(action)},
                                {"threshold", Number(row.threshold)},
                                {"reserved", row.reserved.toInt()}});
        lines.append({QString::number(i + 1), OwnResStr(row.enabled ? TOwnRes::resCliYes : TOwnRes::resCliNo),
                      condition.isEmpty() ? QString() : TableChoice(condition, conditions, row.condition),
                      hasInput ? WindowText(row.inputs[row.input]) : QString(), output,
                      action.isEmpty() ? QString() : TableChoice(action, actions, row.action), row.threshold,
                      row.reserved});
    }
    Print(QJsonObject{{"model", FOpt.model}, {"id", FOpt.id}, {"rows", list}},
          CliReport::Columns(lines, {5, 9, 11, 15, 8, 8, 11}));
    return Outcome();
}

// Sets one row, i counted from 0. Condition and output must be given; the other options may be
// left out. The options are checked first, then the row is read, changed in memory, checked as a
// whole and sent.
int TCliSession::RunLogicSet(int i)
{
    const QMap<QString, QString>& v = FOpt.values;
    static const QStringList allowed{"condition", "input", "output", "action", "threshold", "reserved"};
    for (auto k = v.begin(); k != v.end(); ++k)
        if (!allowed.contains(k.key()))
            return Fail(ExitUsage, OwnResStr(TOwnRes::resCliLogicOptionNotHere).arg(k.key()));
    const int model = FOpt.model;
    const auto code = ConditionCode(v.value(QStringLiteral("condition")));
    const QVector<LogicCodec::TLogicItem> conditions = LogicCodec::Conditions(model);
    int condition = -1;
    // Testing code in the loop condition keeps *code from being read when the name was unknown. A
    // known condition that this model does not offer leaves condition at -1 as well, and the
    // message then lists the ones it does.
    for (int k = 0; code && k < conditions.size(); ++k)
        if (conditions[k].code == *code)
            condition = k;
    if (condition < 0) {
        QStringList names;
        for (const LogicCodec::TLogicItem& item : conditions)
            names.append(ConditionName(item.code));
        return Fail(ExitUsage, OwnResStr(TOwnRes::resCliLogicConditions).arg(names.join(QStringLiteral(", "))));
    }
    const QString output = v.value(QStringLiteral("output")).toUpper();
    bool ok = false;
    // "do-2" has become "DO-2", and the text after the third character gives 2. Without the prefix
    // ok remains false, so a bare "2" is refused.
    const int k = output.startsWith(QLatin1String("DO-")) ? output.mid(3).toInt(&ok) : 0;
    if (!ok || k < 1 || k > LogicCodec::OutputCount(model))
        return Fail(ExitUsage, OwnResStr(TOwnRes::resCliLogicOutputs).arg(LogicCodec::OutputCount(model)));
    // -1 means that no action was given and the module's own stays.
    int action = -1;
    if (v.contains(QStringLiteral("action"))) {
        const QString a = v.value(QStringLiteral("action")).toLower();
        for (int j = 0; j < 3; ++j)
            if (a == QLatin1String(kActionNames[j]))
                action = j;
        if (action < 0)
            return Fail(ExitUsage, OwnResStr(TOwnRes::resCliLogicActions));
    }
    // The reserved word is a 16-bit register, so 65535 is the largest value taken. Only the check
    // happens here; the text itself is put into the row later.
    if (v.contains(QStringLiteral("reserved"))) {
        const uint reserved = v.value(QStringLiteral("reserved")).toUInt(&ok);
        if (!ok || reserved > 0xFFFF)
            return Fail(ExitUsage, OwnResStr(TOwnRes::resCliLogicReserved));
    }

    // The row as the module holds it first, as the window's Set finds it after a
    // read: what no option gives (action, threshold, reserved word, the input of an
    // unchanged condition) is written back as it was.
    if (!ReadReportAndLogic(i))
        return Fail(ExitConnection, NotConnected(FWarnings));
    // A row that was not read completely must not be written back, because the values no option
    // gives would not be the module's.
    if (FCore->Queue().TimedOutTotal() + FCore->ExceptionTotal() > 0)
        return Outcome();
    TLogicRowsState& rows = FCore->Logic();
    TLogicRowsState::TRow& row = rows.Row(i);
    // Both are remembered before ConditionChanged, which may replace the row's input along with
    // its list of inputs.
    const int moduleCondition = row.condition;
    const int moduleInput = row.input;
    rows.LogicEnableClick(i, true);
    rows.ConditionChanged(i, condition);
    // With another condition the old position could mean a different input, so it is put back only
    // when the condition is the same.
    if (condition == moduleCondition)
        row.input = moduleInput;

    if (v.contains(QStringLiteral("input"))) {
        QString in = v.value(QStringLiteral("input")).toLower();
        // The item texts say "electricity" where a user would type "current"; after this
        // replacement both words find the item.
        in.replace(QStringLiteral("current"), QStringLiteral("electricity"));
        // Cleared before the search, or an unknown name would silently keep the input that was
        // there.
        row.input = -1;
        for (int n = 0; n < row.inputs.size(); ++n)
            if (row.inputs[n].text.toLower() == in)
                row.input = n;
        // Nothing has been sent yet, so leaving here changes the row in memory but not in the
        // module. The list shows the inputs that go with the new condition.
        if (row.input < 0) {
            QStringList names;
            for (const auto& item : row.inputs)
                names.append(item.text);
            return Fail(ExitUsage, OwnResStr(TOwnRes::resCliLogicInputs).arg(names.join(QStringLiteral(", "))));
        }
    }
    row.output = k - 1;
    if (action >= 0)
        row.action = action;
    // Not checked as a number here; a text that is none comes back from LogicSetClick as
    // NotANumber.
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
    // An outcome other than sent, not a number or refused is reported as a lost connection.
    switch (o.kind) {
    case TWriteOutcome::Sent: break;
    case TWriteOutcome::NotANumber: return Fail(ExitUsage, NotANumberLine(o.text));
    case TWriteOutcome::Refused: return Fail(ExitUsage, o.text);
    default: return Fail(ExitConnection, NotConnected(FWarnings));
    }
    // The request is out but not yet answered; the result can be judged only when the queue is
    // idle.
    WaitIdle();
    const int status = Outcome();
    Print(QJsonObject{{"row", i + 1}, {"written", status == ExitOk}},
          status == ExitOk ? OwnResStr(TOwnRes::resCliLogicWritten).arg(i + 1) + QLatin1Char('\n') : QString());
    return status;
}
