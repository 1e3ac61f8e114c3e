/*
 * Turns what the device core and the session's view hold after a command into text or JSON;
 * printing the result is left to the caller. The JSON and table versions of a result walk the same
 * rows, labels and channels, so a change to one usually needs its twin in the other. Table cells
 * are gathered first as lists of strings, and Columns then measures and pads them, since a
 * column's width is known only when the last line is in. A value that was not read is marked as
 * such instead of being shown as if it were real.
 */
#include "CliReport.h"

#include "CliOptions.h"
#include "CliView.h"
#include "app/CaptionMap.h"
#include "app/ResourceStrings.h"
#include "device/DeviceCore.h"
#include "device/ModuleReading.h"
#include "util/TerminalText.h"

#include <QHash>
#include <QJsonArray>

namespace CliReport {

namespace {

// A state never read is unknown, not off; the words are those of the window's switch.
QString OnOff(bool on, bool known)
{
    // The test of known comes first, so the value of on has no effect while the state is unknown.
    return !known ? QStringLiteral("?") : ResStr(on ? TRes::resrbOn : TRes::resrbOff);
}

// Rows the full read fills: shown and bound.
template <typename F> void ForReadRows(TDeviceCore& core, F f)
{
    for (const auto& row : core.Grid().Rows())
        if (row->Visible() && row->Binding())
            f(*row);
}

QString Table(const QList<QStringList>& lines, const QString& indent = QStringLiteral("  "))
{
    return Columns(lines, {}, indent);
}

QString ModelName(int model)
{
    // A model number the catalogue does not have is shown as the number itself, so the output
    // still says which model was used.
    const TModelInfo* m = ModelCatalog::Find(model);
    return m ? QString::fromLatin1(m->name) : QString::number(model);
}

// The captions the window puts on the grid's editors for `model` in the language in
// use, by row and editor; an editor the caption map does not name keeps its design
// caption there (TGridRow::Caption). Later entries stand, as they do in the window.
class TEditorCaptions {
public:
    explicit TEditorCaptions(int model)
    {
        // Assigning through operator[] replaces an earlier text for the same row and editor.
        // Captions of other kinds are skipped.
        for (const TrCaption& c : CaptionsFor(model))
            if (c.Kind == ckEditor)
                FTexts[{c.ObjectName, c.Editor}] = c.Text;
    }
    // On one line: a caption may end in a line break (the grid wraps it).
    QString Of(const TGridRow& row, int editor) const
    {
        QString text = FTexts.value({row.Name(), editor}, row.Caption(editor));
        // The pair goes first: "a\r\nb" becomes "a b", while replacing the single characters first
        // would leave two spaces.
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // A break at the end has become a space by now, and trimming takes it off.
        return text.trimmed();
    }

private:
    QHash<QPair<QString, int>, QString> FTexts;
};

QString RegisterKind(const QString& kind)
{
    // A kind other than "logic" is named as a report register.
    return OwnResStr(kind == QLatin1String("logic") ? TOwnRes::resCliRegisterLogic : TOwnRes::resCliRegisterReport);
}

} // namespace

QString QuantityName(int meter, int thermometer)
{
    if (meter >= 1 && meter <= 4)
        return OwnResStr(TOwnRes::resCliVoltage).arg(meter);
    // Currents are numbered from 1 again: meter 5 is current 1 and meter 8 is current 4.
    if (meter >= 5 && meter <= 8)
        return OwnResStr(TOwnRes::resCliCurrent).arg(meter - 4);
    return OwnResStr(TOwnRes::resCliTemperature).arg(thermometer);
}

QString StatsText(const TLinkStats& s)
{
    // The arguments fill the text's places in this order, so a new counter needs a matching place
    // in the text of each language.
    QString text = OwnResStr(TOwnRes::resCliLinkCounts)
                       .arg(s.Sent())
                       .arg(s.Accepted())
                       .arg(s.TimeOuts())
                       .arg(s.CrcErrors())
                       .arg(s.Exceptions())
                       .arg(s.Unexpected());
    // Without a measured round trip there is no minimum, mean or maximum to show, so that part is
    // left out.
    if (s.RttCount())
        text += OwnResStr(TOwnRes::resCliLinkRtt)
                    .arg(s.RttLast())
                    .arg(s.RttMin())
                    .arg(s.RttMean(), 0, 'f', 1)
                    .arg(s.RttMax());
    return text;
}

int DisplayWidth(const QString& text)
{
    int w = 0;
    for (const QChar c : text) {
        // The count goes by UTF-16 unit: "电压1" is 2 + 2 + 1 = 5 cells. A character outside the
        // basic plane is two surrogates, neither of them in the ranges below, and so comes to two
        // cells as well.
        const char16_t u = c.unicode();
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                          (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                          (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6);
        w += wide ? 2 : 1;
    }
    return w;
}

QString Pad(const QString& text, int width)
{
    // Text already wider than the column is returned whole; qMax keeps the number of spaces from
    // going negative.
    return text + QString(qMax(0, width - DisplayWidth(text)), QLatin1Char(' '));
}

QString Columns(const QList<QStringList>& lines, const QList<int>& minWidths, const QString& indent)
{
    QList<int> widths = minWidths;
    for (const QStringList& l : lines)
        for (int c = 0; c < l.size(); ++c) {
            // One append is enough, because c rises from 0 and the columns before it already have
            // a width.
            if (widths.size() <= c)
                widths.append(0);
            // The two extra cells are the gap to the next column: cells "ID" and "7" make a column
            // of 2 + 2 = 4.
            widths[c] = qMax(widths[c], DisplayWidth(l[c]) + 2);
        }
    QString out;
    for (const QStringList& l : lines) {
        QString line = indent;
        // Which cell is last depends on the line itself, so a short line ends without trailing
        // spaces even when others have more columns.
        for (int c = 0; c < l.size(); ++c)
            line += c + 1 < l.size() ? Pad(l[c], widths[c]) : l[c];
        out += line + QLatin1Char('\n');
    }
    return out;
}

QString TableWord(const QString& english, TRes windowText)
{
    // No active language is English: the built-in defaults.
    return CurrentLocaleId() < 0 ? english : ResStr(windowText);
}

QJsonObject IoJson(TDeviceCore& core, int model)
{
    return ModuleReading::IoJson(core.Io(), model, core.ActiveChannels());
}

QString IoTable(TDeviceCore& core, int model)
{
    const TIoPanelState& io = core.Io();
    QStringList di{QStringLiteral("DI")}, dout{QStringLiteral("DO")};
    for (int n = 1; n <= TIoPanelState::DiCount(model); ++n)
        di << QStringLiteral("%1:%2").arg(n).arg(OnOff(io.Led(n), io.LedKnown(n)));
    for (int n = 1; n <= TIoPanelState::DoCount(model); ++n)
        dout << QStringLiteral("%1:%2").arg(n).arg(OnOff(io.SwitchState(n).on, io.SwitchState(n).known));
    QString out;
    // The list starts with its caption, so a size of 1 means the model has no such channels and
    // the line is dropped.
    if (di.size() > 1)
        out += QStringLiteral("  ") + di.join(QLatin1Char(' ')) + QLatin1Char('\n');
    if (dout.size() > 1)
        out += QStringLiteral("  ") + dout.join(QLatin1Char(' ')) + QLatin1Char('\n');
    // Every channel the model reads, as the JSON has it: one never read shows "?".
    QList<QStringList> lines;
    for (const TIoChannel& c : core.ActiveChannels()) {
        const TIoPanelState::Gauge g = IoChannels::GaugeOf(io, c);
        // A negative raw value stands for a gauge without a reading; zero is a reading like any
        // other.
        const bool read = g.raw >= 0;
        // The unit is printed beside "?" too, but the over-range note needs a reading.
        lines.append({QuantityName(c.meter, c.thermometer),
                      (read ? g.text : QStringLiteral("?")) + QLatin1Char(' ') + c.Unit() +
                          (read && g.overflow ? QLatin1Char(' ') + OwnResStr(TOwnRes::resCliOverRange) : QString())});
    }
    return out + Table(lines);
}

QJsonObject ReadJson(TDeviceCore& core, const TCliView& view, const TCliOptions& o)
{
    QJsonArray rows;
    const TEditorCaptions captions(o.model);
    ForReadRows(core, [&rows, &view, &captions](const TGridRow& row) {
        // The editor texts go into the JSON as they are, while ReadTable passes them through
        // TerminalSafeText. The "read" flag tells a script whether the texts came from the module.
        rows.append(QJsonObject{{"row", row.Name()},
                                {"caption", captions.Of(row, 0)},
                                {"values", QJsonArray::fromStringList(row.Values())},
                                {"read", view.RowRead(row)}});
    });
    QJsonArray registers;
    for (const TCliView::TRegisters& r : view.Registers()) {
        QJsonArray words;
        for (quint16 w : r.words)
            words.append(int(w));
        registers.append(QJsonObject{{"start", int(r.start)}, {"kind", r.kind}, {"words", words}});
    }
    return QJsonObject{{"model", ModelName(o.model)},
                       {"id", o.id},
                       {"rows", rows},
                       {"module", ModuleReading::InfoJson(core.Io(), ModuleReading::InfoItemsOf(core.Map()))},
                       {"io", IoJson(core, o.model)},
                       {"registers", registers},
                       {"timeouts", core.Queue().TimedOutTotal()},
                       {"lost", core.Queue().LostTotal()}};
}

QString ReadTable(TDeviceCore& core, const TCliView& view, const TCliOptions& o)
{
    QString out = OwnResStr(TOwnRes::resCliReadTitle).arg(ModelName(o.model)).arg(o.id) + QStringLiteral("\n\n") +
                  OwnResStr(TOwnRes::resCliParameters) + QLatin1Char('\n');
    QList<QStringList> lines;
    const TEditorCaptions captions(o.model);
    ForReadRows(core, [&lines, &view, &captions](const TGridRow& row) {
        lines.append({row.Alias(), captions.Of(row, 0),
                      view.RowRead(row) ? TerminalSafeText(row.Values().join(QStringLiteral("  ")))
                                        : OwnResStr(TOwnRes::resCliNotRead)});
    });
    out += Table(lines);
    out += QLatin1Char('\n') + OwnResStr(TOwnRes::resCliModule) + QLatin1Char('\n');
    // The list is used again for the next section and must be emptied, or the parameter rows would
    // be printed a second time under the module heading.
    lines.clear();
    // Each label under the key its value has in the JSON, with the window's caption.
    for (const ModuleReading::TInfoItem& item : ModuleReading::InfoItemsOf(core.Map())) {
        // An item whose label has no text in the view is left out of the table instead of getting
        // an empty line.
        const auto text = view.Labels().constFind(QLatin1String(item.label));
        if (text != view.Labels().cend())
            lines.append({QLatin1String(item.key), TerminalSafeText(*text)});
    }
    out += Table(lines);
    out += QStringLiteral("\nIO\n") + IoTable(core, o.model);
    if (!view.Registers().isEmpty()) {
        out += QLatin1Char('\n') + OwnResStr(TOwnRes::resCliRegisters) + QLatin1Char('\n');
        lines.clear();
        for (const TCliView::TRegisters& r : view.Registers()) {
            QStringList words;
            // Four hex digits with leading zeros, so the words line up: 255 becomes 00FF. The JSON
            // has the same words as plain numbers.
            for (quint16 w : r.words)
                words << QStringLiteral("%1").arg(w, 4, 16, QLatin1Char('0')).toUpper();
            lines.append({RegisterKind(r.kind), QString::number(r.start), words.join(QLatin1Char(' '))});
        }
        out += Table(lines);
    }
    out += QLatin1Char('\n') + OwnResStr(TOwnRes::resCliTimeouts).arg(core.Queue().TimedOutTotal()) + QLatin1Char('\n');
    return out;
}

QJsonObject ScanJson(TDeviceCore& core)
{
    QJsonArray devices;
    for (const TScanList::Record& r : core.ClientDataSet1().Records())
        devices.append(QJsonObject{{"id", r.DevID}, {"name", r.DevName}});
    return QJsonObject{{"devices", devices}, {"count", core.ClientDataSet1().RecordCount()}};
}

QString ScanTable(TDeviceCore& core)
{
    // The heading is an ordinary first line, so it counts towards the column widths too.
    QList<QStringList> lines{{QStringLiteral("ID"), OwnResStr(TOwnRes::resCliScanName)}};
    for (const TScanList::Record& r : core.ClientDataSet1().Records())
        lines.append({QString::number(r.DevID), TerminalSafeText(r.DevName)});
    return Table(lines, QString()) + OwnResStr(TOwnRes::resCliScanCount).arg(core.ClientDataSet1().RecordCount()) +
           QLatin1Char('\n');
}

} // namespace CliReport
