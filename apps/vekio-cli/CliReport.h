#pragma once
#include "app/ResCatalogue.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class TDeviceCore;
class TCliView;
class TLinkStats;
struct TCliOptions;

// What vekio-cli prints: JSON objects for scripts and aligned tables for people.
namespace CliReport {

// "rows" (visible bound grid rows in grid order, with editor 0's caption as the window
// shows it in the language of the run, the editor texts and whether the row was read),
// "module" (what the module's labels show, ModuleReading's keys), "io", "registers",
// "timeouts" and "lost" (requests dropped with the connection), with model and id.
QJsonObject ReadJson(TDeviceCore& core, const TCliView& view, const TCliOptions& o);
QString ReadTable(TDeviceCore& core, const TCliView& view, const TCliOptions& o);

// The DI, DO and analog states of the model: ModuleReading::IoJson of the channels the
// model reads; the table shows the same channels ("?" for one not read).
QJsonObject IoJson(TDeviceCore& core, int model);
QString IoTable(TDeviceCore& core, int model);

// The scan list.
QJsonObject ScanJson(TDeviceCore& core);
QString ScanTable(TDeviceCore& core);

// The name of an analog channel in the language of the run ("voltage 1", "电压1"):
// meter 1..4 voltage, 5..8 current, else thermometer 1..2.
QString QuantityName(int meter, int thermometer);
// The link statistics on one line in the language of the run.
QString StatsText(const TLinkStats& stats);

// Columns padded to a display width (CJK characters take two cells).
int DisplayWidth(const QString& text);
QString Pad(const QString& text, int width);
// Lines of cells in columns: each column two cells wider than its widest text, and at
// least as wide as `minWidths` gives it; the last cell of a line is not padded.
QString Columns(const QList<QStringList>& lines, const QList<int>& minWidths = {}, const QString& indent = {});

// A word of the report and logic tables that the window shows too (a choice, a column
// caption). In English it is the command line's own word, for a choice the word its
// option takes (ge, close, in), so that a table reads as the commands are typed and as
// scripts and the documentation know it; in a translation it is the window's text for
// the same thing (the option words stay English whatever the language).
QString TableWord(const QString& english, TRes windowText);

} // namespace CliReport
