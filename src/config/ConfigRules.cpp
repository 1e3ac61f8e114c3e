/*
 * Decides whether a value from a configuration file may be written to a module and, for grid rows,
 * which bytes that takes. HeldBytes tells what the registers would contain by the type's own
 * range, while CheckRow applies the row's narrower rules and asks HeldBytes whether a value the
 * encoder rejected could still be found in a module. The checks for report words and logic
 * commands return an empty text for an acceptable value and otherwise the reason for refusing it.
 * They keep no state and take the model's limits from the catalogs and codecs.
 */
#include "ConfigRules.h"

#include "ConfigPlan.h"
#include "codec/GridRowEncoder.h"
#include "codec/ReportCodec.h"
#include "model/GridModel.h"
#include "util/CoreTexts.h"

namespace {

using ValueCodec::TEncoded;

// The result has exactly `size` bytes: "ab" with size 4 becomes 61 62 00 00. Both callers test the
// length first, so nothing is cut here.
QByteArray Padded(const QByteArray& bytes, int size)
{
    QByteArray b = bytes.left(size);
    b.append(QByteArray(size - b.size(), '\0'));
    return b;
}

// Only the digits are put in upper case, the prefix being joined afterwards: 31 gives 0x001F.
QString Hex4(quint16 w)
{
    return QStringLiteral("0x") + QStringLiteral("%1").arg(w, 4, 16, QLatin1Char('0')).toUpper();
}

// The registers the report pane writes on a model.
bool PaneWrites(int model, quint16 reg)
{
    using namespace ReportCodec;
    // Models that report per channel have four channels and one mask register; the others have two
    // channels plus the enable and temperature registers. Keep this list in step with the branches
    // of CheckReport: a register missing here is set aside as reserved and its branch is never
    // reached from Compare.
    const bool delta = ModelCatalog::InfoOf(model).reportPerChannel;
    QList<quint16> known{Reg::DoEnable(delta), Reg::DiEnable(delta)};
    if (delta)
        known << Reg::DeltaAnalogMask;
    else
        known << Reg::TempEnable << Reg::AnalogEnable << Reg::TempRange << Reg::TempType << Reg::TempChange;
    for (int n = 1; n <= (delta ? 4 : 2); ++n) {
        known << Reg::ChannelType(delta, n);
        for (bool current : {false, true})
            known << Reg::ChannelRange(delta, n, current) << Reg::ChannelChange(delta, n, current);
    }
    return known.contains(reg);
}

} // namespace

namespace ConfigRules {

// Gives no value when the registers could not hold what is given. Nothing is shortened here,
// unlike in CheckRow: a cut text could match a module that holds less than the file asks for.
std::optional<QByteArray> HeldBytes(const TGridRow& row, const QStringList& values,
                                    const std::optional<QByteArray>& exact)
{
    const TDataBind* b = row.Binding();
    if (!b)
        return std::nullopt;
    const int size = 2 * b->Len;
    if (b->DataType == Tstring) {
        // The length counts in UTF-8 bytes, not characters, so "é" takes two. An empty list of
        // values reads as an empty text and gives all zeros, not a missing value.
        const QByteArray bytes = exact ? *exact : values.value(0).toUtf8();
        if (bytes.size() > size)
            return std::nullopt;
        return Padded(bytes, size);
    }
    if (exact)
        return std::nullopt; // bytes are given for text rows only
    // The register's own range, not the row's narrower one.
    const TEncoded e = ValueCodec::EncodeRow(b->DataType, b->Len, values, 0);
    if (e.kind != TEncoded::Data)
        return std::nullopt;
    // A choice with anything in its high byte counts as not holdable: 255 (00 FF) passes, 256 (01
    // 00) does not. CheckRow draws the same line.
    if (b->DataType == Tchoice && quint8(e.bytes[0]) != 0)
        return std::nullopt;
    return e.bytes;
}

// The refusing paths set only a message, and `holdable` where it applies, and leave the verdict as
// TRowCheck initialises it.
TRowCheck CheckRow(const TGridRow& row, const QStringList& values, const std::optional<QByteArray>& exact)
{
    TRowCheck out;
    const TDataBind* b = row.Binding();
    if (!b) {
        out.message = CoreText(TCoreText::CfgNotASetting);
        return out;
    }
    const int size = 2 * b->Len;
    if (b->DataType == Tstring) {
        const QByteArray bytes = exact ? *exact : values.value(0).toUtf8();
        if (bytes.size() <= size) {
            out.verdict = TRowCheck::Ok;
            out.bytes = Padded(bytes, size);
            return out;
        }
        // Exact bytes and passwords are refused rather than shortened, since a part of them would
        // no longer be the value the file states. Other texts go on to be cut.
        if (exact || ConfigPlan::IsSecretRow(row.Name())) {
            out.message =
                CoreText(exact ? TCoreText::CfgBytesTooLong : TCoreText::CfgSecretTooLong).arg(bytes.size()).arg(size);
            return out;
        }
        const TEncoded e = GridRowEncoder::Encode(row, values, 0);
        QByteArray kept = e.bytes;
        // Trailing zeros are padding and are taken off a copy, so that the message counts only the
        // text bytes that remain; the bytes to write keep their full size.
        while (!kept.isEmpty() && kept.back() == '\0')
            kept.chop(1);
        out.verdict = TRowCheck::Cut;
        out.bytes = e.bytes;
        out.message = CoreText(TCoreText::CfgTextCut).arg(kept.size()).arg(bytes.size());
        return out;
    }
    if (exact) {
        out.message = CoreText(TCoreText::CfgBytesNotText);
        return out;
    }
    const TEncoded e = GridRowEncoder::Encode(row, values, 0);
    switch (e.kind) {
    case TEncoded::Rejected:
        out.message = e.message;
        // The row's range turned the value down, but the type's wider range may still take it.
        // Compare then treats the value as unchanged if the module holds it.
        out.holdable = HeldBytes(row, values).has_value();
        return out;
    case TEncoded::Empty:
        out.verdict = TRowCheck::Empty;
        out.message = CoreText(TCoreText::CfgEmptyWritesNothing);
        return out;
    case TEncoded::NotWritten: out.message = CoreText(TCoreText::CfgNotASetting); return out;
    case TEncoded::Data: break;
    }
    // The encoder accepts numbers that are not on offer, so choices get a second test. With a list
    // for the row the value must be in it; without one, anything up to 255 passes.
    if (b->DataType == Tchoice) {
        const int value = quint8(e.bytes[0]) << 8 | quint8(e.bytes[1]);
        const TChoiceDef* choices = GridCatalog::Choices(row.Name());
        if (choices ? !choices->values.contains(value) : value > 0xFF) {
            QStringList offered;
            for (int v : choices ? choices->values : QList<int>{})
                offered << QString::number(v);
            out.message =
                choices ? CoreText(TCoreText::CfgChoiceNotOffered).arg(value).arg(offered.join(QStringLiteral(", ")))
                        : CoreText(TCoreText::CfgChoiceTooLarge).arg(value);
            // Follows the limit in HeldBytes: an unlisted 7 can be unchanged on a module that
            // holds it, while 300 is refused even before the module is read.
            out.holdable = value <= 0xFF;
            return out;
        }
    }
    out.verdict = TRowCheck::Ok;
    out.bytes = e.bytes;
    return out;
}

// Reserved means whatever PaneWrites does not list for this model, so the answer depends on the
// model as well as on the register.
bool IsReservedReport(int model, quint16 reg)
{
    return !PaneWrites(model, reg);
}

QString CheckReport(int model, const ModelCatalog::TChannelFlags& flags, quint16 reg, const QList<quint16>& w)
{
    using namespace ReportCodec;
    const bool delta = ModelCatalog::InfoOf(model).reportPerChannel;
    // Checks however many words there are from `first` on, and so relies on the caller for the
    // count; Compare matches it to the entry's Len beforehand.
    auto limits = [&](TReportKind kind, int first) -> QString {
        for (int i = first; i < w.size(); ++i)
            if (!InRange(kind, w[i]))
                return CoreText(TCoreText::CfgReportOutside).arg(DecodeText(kind, w[i]), RangeHint(kind));
        return {};
    };
    // Word 0 is the trigger, not a measured value, so it is checked against tmTimed and the range
    // test starts at word 1.
    auto range = [&](TReportKind kind) -> QString {
        if (w.size() != 3)
            return CoreText(TCoreText::CfgReportRangeWords);
        if (w[0] > tmTimed)
            return CoreText(TCoreText::CfgReportTrigger).arg(w[0]);
        return limits(kind, 1);
    };
    auto oneOf = [&](std::initializer_list<quint16> allowed, TCoreText text) -> QString {
        if (w.size() != 1)
            return CoreText(TCoreText::CfgReportOneWord);
        for (quint16 a : allowed)
            if (w[0] == a)
                return {};
        return CoreText(text).arg(w[0]);
    };
    if (reg == Reg::DoEnable(delta) || reg == Reg::DiEnable(delta) || (!delta && reg == Reg::TempEnable))
        return oneOf({EnableWord(false), EnableWord(true)}, TCoreText::CfgReportEnableWord);
    if (!delta && reg == Reg::AnalogEnable) {
        // The channels' kind decides which byte enables them.
        const quint16 on = AnalogEnableWord(flags.eletric[0], true);
        if (w.size() != 1)
            return CoreText(TCoreText::CfgReportOneWord);
        // Zero switches reporting off and is accepted with any sensors; the only other word
        // allowed is the one matching the first channel's kind.
        return w[0] == 0 || w[0] == on ? QString() : CoreText(TCoreText::CfgReportAnalogWord).arg(w[0]).arg(on);
    }
    if (delta && reg == Reg::DeltaAnalogMask) {
        if (w.size() != 1)
            return CoreText(TCoreText::CfgReportOneWord);
        std::array<bool, 4> voltage{}, current{};
        for (int n = 0; n < 4; ++n) {
            voltage[n] = flags.voltage[n];
            current[n] = flags.eletric[n];
        }
        const quint16 fitted = DeltaMask(voltage, current);
        // Only bits outside the fitted channels are refused; leaving fitted ones out is fine. If
        // the fitted mask were 0x0011, then 0x0001 would pass and 0x0002 would not.
        if (w[0] & ~fitted)
            return CoreText(TCoreText::CfgReportMask).arg(Hex4(w[0]), Hex4(fitted));
        return {};
    }
    if (!delta && reg == Reg::TempRange)
        return range(rkTemperature);
    // There is no trigger word in a change register, so the test starts at word 0.
    if (!delta && reg == Reg::TempChange)
        return limits(rkTempChange, 0);
    if (!delta && reg == Reg::TempType)
        return oneOf({rtChange, rtRange}, TCoreText::CfgReportType);
    // Channels count from 1, with the same bounds as in PaneWrites.
    for (int n = 1; n <= (delta ? 4 : 2); ++n) {
        if (reg == Reg::ChannelType(delta, n))
            return oneOf({rtChange, rtRange}, TCoreText::CfgReportType);
        for (bool current : {false, true}) {
            // The single-enable models have one kind for both channels.
            const bool isCurrent = delta ? current : flags.eletric[0];
            const TReportKind kind = isCurrent ? rkCurrent : rkVoltage;
            if (reg == Reg::ChannelRange(delta, n, current))
                return range(kind);
            if (reg == Reg::ChannelChange(delta, n, current))
                return limits(kind, 0);
        }
    }
    // Reached by a register that no branch above knows; Compare has already set such registers
    // aside as ignored.
    return CoreText(TCoreText::CfgReportReserved).arg(reg);
}

QString CheckLogic(int model, const LogicCodec::TLogicCmd& c)
{
    using namespace LogicCodec;
    // What the rows' Set button and enable box can write: a cleared row is four zero
    // registers; a row that acts without a threshold writes 0 there, and a follow
    // row's action list is off (it writes "open").
    if (c.condition == lcNone)
        return c == TLogicCmd{} ? QString() : CoreText(TCoreText::CfgLogicCleared);
    // The condition is settled first because the inputs on offer, the action and the threshold all
    // depend on it.
    bool known = false;
    for (const TLogicItem& item : Conditions(model))
        known |= item.code == c.condition;
    if (!known)
        return CoreText(TCoreText::CfgLogicCondition).arg(c.condition);
    // Points into `inputs` and is read again for the threshold, so that list must live to the end
    // of the function.
    const TLogicItem* input = nullptr;
    const QVector<TLogicItem> inputs = Inputs(model, c.condition);
    for (const TLogicItem& item : inputs)
        if (item.code == c.input)
            input = &item;
    if (!input)
        return CoreText(TCoreText::CfgLogicInput).arg(c.input).arg(c.condition);
    // The command counts outputs from 0 and the message from 1: with four outputs, 0 to 3 pass and
    // 4 is reported as output 5.
    if (c.output >= OutputCount(model))
        return CoreText(TCoreText::CfgLogicOutput).arg(c.output + 1).arg(OutputCount(model));
    if (ActionEnabled(c.condition) && (c.action < laOpen || c.action > laToggle))
        return CoreText(TCoreText::CfgLogicAction).arg(c.action);
    if (!ActionEnabled(c.condition) && c.action != laOpen)
        return CoreText(TCoreText::CfgLogicFollowAction).arg(c.action);
    if (!ThresholdEnabled(model, c.condition) && c.threshold != 0)
        return CoreText(TCoreText::CfgLogicNoThreshold).arg(c.threshold);
    // The threshold is judged in the unit of its input; an input of kind tkNone has no range to
    // test against, so its threshold passes unchecked.
    if (ThresholdEnabled(model, c.condition) && input->kind != tkNone) {
        const ReportCodec::TReportKind kind = input->kind == tkTemperature ? ReportCodec::rkTemperature
                                              : input->kind == tkVoltage   ? ReportCodec::rkVoltage
                                                                           : ReportCodec::rkCurrent;
        if (!ReportCodec::InRange(kind, c.threshold))
            return RangeTextOf(input->kind);
    }
    return {};
}

} // namespace ConfigRules
