/*
 * Translates between the list choices of a logic row and the eight-byte command of a module, under
 * rules that depend on the model. Conditions, Inputs and Actions build the lists, and a choice is
 * an index into them, so a caller must use the same model and list order when it calls Encode or
 * reads the result of Show. Encode turns indexes into codes and checks a threshold through
 * ReportCodec. Show turns codes back into indexes, with -1 for a code that it cannot place.
 */
#include "LogicCodec.h"

#include "ReportCodec.h"
#include "link/ModbusRtu.h"
#include "model/ModelCatalog.h"
#include "util/CoreTexts.h"

#include <cmath>

namespace LogicCodec {

namespace {

TLogicRules RulesOf(int model)
{
    return ModelCatalog::InfoOf(model).logic;
}
bool HasThresholds(int model)
{
    const TLogicRules r = RulesOf(model);
    return r == TLogicRules::TemperatureAndTwoChannels || r == TLogicRules::FourChannels;
}

TLogicItem Item(const char* key, const char* text, quint8 code, TThresholdKind kind = tkNone)
{
    return {QString::fromLatin1(key), QString::fromUtf8(text), code, kind};
}

// Gives consecutive codes to items counted from 1: with first 0x20 and count 3, DI-1 to DI-3 get
// 0x20 to 0x22. An empty key prefix leaves the resource key empty, which marks a fixed text.
QVector<TLogicItem> Numbered(const char* keyPrefix, const char* textPrefix, quint8 first, int count)
{
    QVector<TLogicItem> out;
    for (int k = 0; k < count; ++k) {
        const QString n = QString::number(k + 1);
        out.append({keyPrefix[0] ? QString::fromLatin1(keyPrefix) + n : QString(), QString::fromLatin1(textPrefix) + n,
                    quint8(first + k), tkNone});
    }
    return out;
}

// The lists keep their four design entries on a model without logic rules.
int InputCount(int model)
{
    return HasLogic(model) ? ModelCatalog::InfoOf(model).diCount : 4;
}

// Callers pass a kind that has a threshold; tkNone would fall through to the voltage scale.
ReportCodec::TReportKind ReportKind(TThresholdKind kind)
{
    return kind == tkTemperature ? ReportCodec::rkTemperature
           : kind == tkCurrent   ? ReportCodec::rkCurrent
                                 : ReportCodec::rkVoltage;
}

} // namespace

// The first field of each pair goes into the high byte: input 0x20 with output 1 becomes 0x2001.
// Decode relies on the same order.
QVector<quint16> EncodeWords(const TLogicCmd& c)
{
    return {quint16(c.input << 8 | c.output), quint16(c.action << 8 | c.condition), c.threshold, c.reserved};
}

QByteArray EncodeBytes(const TLogicCmd& c)
{
    return RegisterBytes(EncodeWords(c));
}

std::optional<TLogicCmd> Decode(const QByteArray& d)
{
    if (d.size() < 8)
        return std::nullopt;
    TLogicCmd c;
    // Each byte passes through quint8 because char may be signed, and a byte such as 0xFF would
    // otherwise widen to a negative number before the shifts below.
    c.input = quint8(d[0]);
    c.output = quint8(d[1]);
    c.action = quint8(d[2]);
    c.condition = quint8(d[3]);
    c.threshold = quint16(quint8(d[4]) << 8 | quint8(d[5]));
    c.reserved = quint16(quint8(d[6]) << 8 | quint8(d[7]));
    return c;
}

bool HasLogic(int model)
{
    return RulesOf(model) != TLogicRules::None;
}

// A position in this list is not a fixed code: Button is index 4 on a model with thresholds but
// index 2 on one without. Encode and Show therefore go through the list to find the code or the
// index.
QVector<TLogicItem> Conditions(int model)
{
    const TLogicItem follow = Item("resFrameConditionItems0", "Forward direction output follow", lcFollow);
    const TLogicItem inverse = Item("resFrameConditionItems1", "Backward direction output follow", lcFollowInverse);
    const TLogicItem atLeast =
        Item("resFrameConditionItems2", "Greater than or equal to the threshold action", lcAtLeast);
    const TLogicItem atMost = Item("resFrameConditionItems3", "Less than or equal to threshold action", lcAtMost);
    const TLogicItem button = Item("resFrameConditionItems4", "Button Control", lcButton);
    if (HasThresholds(model))
        return {follow, inverse, atLeast, atMost, button};
    if (HasLogic(model))
        return {follow, inverse, button};
    return {};
}

int OutputCount(int model)
{
    return HasLogic(model) ? ModelCatalog::InfoOf(model).doCount : 4;
}

bool ThresholdFollowsEnable(int model)
{
    return RulesOf(model) == TLogicRules::TemperatureAndTwoChannels;
}

bool InputRequired(int model)
{
    return RulesOf(model) == TLogicRules::FourChannels;
}

// The order must follow laOpen, laClose, laToggle: Encode writes index + 1 and Show subtracts 1,
// without looking at the codes held here.
QVector<TLogicItem> Actions()
{
    return {Item("resFrameOutputaction1", "Disconnect", laOpen), Item("resFrameOutputaction2", "Close", laClose),
            Item("resFrameOutputaction3", "Reversal", laToggle)};
}

QVector<TLogicItem> Inputs(int model, quint8 condition)
{
    if (!HasLogic(model))
        return {};
    switch (condition) {
    case lcFollow:
    case lcFollowInverse: return Numbered("", "DI-", icDigitalInput, InputCount(model));
    case lcButton: return Numbered("resFrameInptButton", "Button", icButton, InputCount(model));
    case lcAtLeast:
    case lcAtMost:
        // The two threshold rule sets share resource keys and codes but not positions:
        // electricity1 is index 3 here and index 4 in the four-channel list. An input index is
        // meaningful only together with its model and condition.
        if (RulesOf(model) == TLogicRules::TemperatureAndTwoChannels)
            return {Item("resFrameInputItems0", "temperature", icTemperature, tkTemperature),
                    Item("resFrameInputItems1", "voltage1", icVoltage, tkVoltage),
                    Item("resFrameInputItems2", "voltage2", icVoltage + 1, tkVoltage),
                    Item("resFrameInputItems3", "electricity1", icCurrent, tkCurrent),
                    Item("resFrameInputItems4", "electricity2", icCurrent + 1, tkCurrent)};
        if (RulesOf(model) == TLogicRules::FourChannels)
            return {Item("resFrameInputItems1", "voltage1", icVoltage, tkVoltage),
                    Item("resFrameInputItems2", "voltage2", icVoltage + 1, tkVoltage),
                    Item("resFrameInputItemsv3", "voltage3", icVoltage + 2, tkVoltage),
                    Item("resFrameInputItemsv4", "voltage4", icVoltage + 3, tkVoltage),
                    Item("resFrameInputItems3", "electricity1", icCurrent, tkCurrent),
                    Item("resFrameInputItems4", "electricity2", icCurrent + 1, tkCurrent),
                    Item("resFrameInputItemsE3", "electricity3", icCurrent + 2, tkCurrent),
                    Item("resFrameInputItemsE4", "electricity4", icCurrent + 3, tkCurrent)};
        return {};
    default: return {};
    }
}

// True for lcNone too, so a row with no condition chosen still needs an action in Encode.
bool ActionEnabled(quint8 condition)
{
    return condition != lcFollow && condition != lcFollowInverse;
}

bool ThresholdEnabled(int model, quint8 condition)
{
    return HasThresholds(model) && (condition == lcAtLeast || condition == lcAtMost);
}

QString TemperatureRangeText()
{
    return CoreText(TCoreText::TempRange);
}
QString VoltageRangeText()
{
    return CoreText(TCoreText::VoltageRange);
}
QString CurrentRangeText()
{
    return CoreText(TCoreText::CurrentRange);
}
QString ChooseActionText()
{
    return CoreText(TCoreText::ChooseAction);
}
QString ChooseInputText()
{
    return CoreText(TCoreText::ChooseInput);
}

QString RangeTextOf(TThresholdKind kind)
{
    switch (kind) {
    case tkTemperature: return TemperatureRangeText();
    case tkVoltage: return VoltageRangeText();
    case tkCurrent: return CurrentRangeText();
    case tkNone: break;
    }
    return {};
}

std::optional<quint16> EncodeThreshold(TThresholdKind kind, double value)
{
    // The limit of 1e9 keeps the scaled value well inside qint64 when it is converted; the real
    // range is checked on the register value afterwards. A temperature of 25.5 becomes 12550 and
    // passes, while 201 becomes 30100 and is refused.
    if (kind == tkNone || std::abs(value) > 1e9)
        return std::nullopt;
    const ReportCodec::TReportKind rk = ReportKind(kind);
    const qint64 r = ReportCodec::Encode(rk, value);
    if (!ReportCodec::InRange(rk, r))
        return std::nullopt;
    return quint16(r);
}

// Fills the command step by step and returns at the first problem, so cmd is complete only when
// status is Ok. Callers must look at status before they use it.
TLogicEncoded Encode(int model, const TLogicChoice& choice, const QLocale& locale)
{
    TLogicEncoded out;
    TLogicCmd& c = out.cmd;
    const QVector<TLogicItem> conditions = Conditions(model);
    const bool hasCondition = choice.condition >= 0 && choice.condition < conditions.size();
    // A missing or outdated index counts as lcNone, for which Inputs is empty; no input can then
    // be chosen either.
    const quint8 condition = hasCondition ? conditions[choice.condition].code : quint8(lcNone);
    const QVector<TLogicItem> inputs = Inputs(model, condition);
    const bool hasInput = choice.input >= 0 && choice.input < inputs.size();

    if (HasLogic(model)) {
        // An output index outside the model's list is written as output 0, without a refusal.
        c.output = choice.output >= 0 && choice.output < OutputCount(model) ? quint8(choice.output) : 0;
        if (condition == lcButton) {
            c.input = hasInput ? inputs[choice.input].code : 0;
            c.condition = lcButton;
        } else if (condition == lcAtLeast || condition == lcAtMost) {
            c.condition = condition;
            if (!hasInput && InputRequired(model)) {
                // There is no input code for "nothing" among these; the module would
                // read a wrong one.
                out.status = TLogicEncoded::Refused;
                out.message = ChooseInputText();
                return out;
            }
            // Where the rules don't require an input, a threshold row without one is accepted:
            // input and threshold both stay 0 and the typed threshold is not looked at.
            if (hasInput) {
                const TLogicItem& in = inputs[choice.input];
                const QString t = choice.threshold.trimmed();
                // ParseNumber reads an empty text as 0, so an empty threshold is sorted out before
                // the call and reported as not a number.
                const std::optional<double> v = t.isEmpty() ? std::nullopt : ReportCodec::ParseNumber(t, locale);
                if (!v) {
                    out.status = TLogicEncoded::NotANumber;
                    out.message = choice.threshold;
                    return out;
                }
                const std::optional<quint16> th = EncodeThreshold(in.kind, *v);
                if (!th) {
                    out.status = TLogicEncoded::Refused;
                    out.message = RangeTextOf(in.kind);
                    return out;
                }
                // The input code and its threshold are set together, after both the parse and the
                // range check have passed.
                c.input = in.code;
                c.threshold = *th;
            }
        } else {
            c.input = hasInput ? inputs[choice.input].code : 0;
            c.condition = condition;
        }
    }

    const bool actionOn = ActionEnabled(condition);
    // This check lies outside the HasLogic block, so a model without logic rules must have an
    // action chosen as well.
    if (actionOn && (choice.action < 0 || choice.action >= Actions().size())) {
        out.status = TLogicEncoded::Refused;
        out.message = ChooseActionText();
        return out;
    }
    // The follow conditions take no action from the user, yet the field still gets a valid code,
    // laOpen. Otherwise the index is shifted to its code: index 2 becomes laToggle, 3.
    c.action = actionOn ? quint8(choice.action + 1) : quint8(laOpen);

    bool ok = false;
    const qint64 reserved = choice.reserved.trimmed().toLongLong(&ok);
    // Text that is not a whole number counts as 0 and is not refused. A value of 300 is split into
    // high byte 1 and low byte 44, which join to 300 again.
    const qint64 r = ok ? reserved : 0;
    c.reserved = quint16(quint8(r / 256) << 8 | quint8(r & 0xFF));
    return out;
}

// Starts with the fields that need no lists, then fills condition, input and threshold as far as
// the condition code allows. An optional left empty tells the row to keep its present content,
// while -1 tells it to show nothing chosen.
TLogicShown Show(int model, const TLogicCmd& c, const QLocale& locale)
{
    TLogicShown s;
    s.output = c.output < OutputCount(model) ? c.output : -1;
    // Action codes 1 to 3 become indexes 0 to 2; other codes give -1.
    s.action = c.action >= 1 && c.action <= 3 ? c.action - 1 : -1;
    if (c.condition == lcNone)
        s.threshold = QStringLiteral("0");
    s.reserved = QString::number(c.reserved);
    if (!HasLogic(model))
        return s;

    const QVector<TLogicItem> conditions = Conditions(model);
    int conditionIndex = -1;
    for (int i = 0; i < conditions.size(); ++i)
        if (conditions[i].code == c.condition)
            conditionIndex = i;
    // Finds the list index of the stored input code under the given condition. Code 0 stands for
    // no input and gives -1, as does a code that is not in the list.
    const auto inputOf = [&](quint8 condition) {
        const QVector<TLogicItem> inputs = Inputs(model, condition);
        for (int i = 0; i < inputs.size(); ++i)
            if (inputs[i].code == c.input && c.input != 0)
                return i;
        return -1;
    };

    // Codes 0 to 2 map straight to indexes: lcNone becomes -1, lcFollow 0 and lcFollowInverse 1.
    // For lcNone the input list is empty, so the input is -1 and the row ends up disabled below.
    if (c.condition < 3) {
        s.condition = int(c.condition) - 1;
        s.input = inputOf(c.condition);
    } else if (c.condition == lcButton) {
        s.condition = conditionIndex;
        s.input = inputOf(c.condition);
    } else if ((c.condition == lcAtLeast || c.condition == lcAtMost) && conditionIndex >= 0) {
        s.condition = conditionIndex;
        s.input = inputOf(c.condition);
        if (*s.input >= 0) {
            const TThresholdKind kind = Inputs(model, c.condition)[*s.input].kind;
            // The scale depends on the input, not on the condition: register 12550 reads 25.5 for
            // a temperature and 12.55 for a voltage or current. Without a known input the raw
            // register number is shown instead.
            s.threshold = ReportCodec::DecodeText(ReportKind(kind), c.threshold, locale);
        } else {
            s.threshold = QString::number(c.threshold);
        }
    } else {
        // The condition is unknown, or is a threshold condition that this model doesn't offer.
        // Condition, input and threshold stay empty and enabled stays true.
        return s;
    }
    // Each branch that gets this far has set s.input, so it can be dereferenced. A row whose input
    // could not be matched is shown disabled.
    if (*s.input < 0)
        s.enabled = false;
    return s;
}

} // namespace LogicCodec
