#pragma once
#include <QJsonObject>
#include <QString>

class TDeviceCore;
class TCliView;
class TLinkStats;
struct TCliOptions;

// What vekio-cli prints: JSON objects for scripts and aligned tables for people.
namespace CliReport {

// "rows" (visible bound grid rows in grid order, with editor 0's caption as the window
// shows it in the language of the run, the editor texts and whether the row was read), "labels", "io", "registers",
// "timeouts" and "lost" (requests dropped with the connection), with model and id.
QJsonObject ReadJson(TDeviceCore& core, const TCliView& view, const TCliOptions& o);
QString ReadTable(TDeviceCore& core, const TCliView& view, const TCliOptions& o);

// The DI, DO and analog states of the model.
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

} // namespace CliReport
