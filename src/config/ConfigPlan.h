#pragma once
#include "ConfigFile.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

class TDataBind;
class TGridModel;
class TGridRow;
class TRegisterMap;

// What a module holds besides its grid rows: the report registers' words and the
// logic commands, as last read.
struct TModuleWords {
    QMap<quint16, QList<quint16>> report;
    QMap<int, LogicCodec::TLogicCmd> logic; // by row 0..7
    // The register bytes of the text rows by row name, as read: what a text row holds
    // exactly (its shown text ends at the first zero byte and is empty for bytes that
    // are not UTF-8).
    QMap<QString, QByteArray> texts;
};

// One setting that differs between a file and a module, and how it is written.
struct TConfigChange {
    enum TPart { Setting, Report, Logic };
    TPart part = Setting;
    QString name;    // the row's objectName, "report 239", "logic 3"
    QString caption; // what the grid calls the row (the name for report and logic)
    QString oldText, newText;
    bool identity = false;            // address, IP, device name: only with explicit consent
    bool cutsConnection = false;      // written last, its effect not verifiable on this connection
    bool cut = false;                 // a free text cut to its registers; `note` says how
    QString note;                     // a warning that goes with the change
    const TDataBind* entry = nullptr; // the binding written
    QByteArray bytes;                 // the register contents to write (2 x Len)
    QByteArray oldBytes;              // what the module held (empty when not known)
};

struct TConfigRefusal {
    QString name;
    QString reason;
};

// A file held against the module as just read.
struct TConfigPlan {
    QString error; // the whole file is refused (another model, other sensors)
    QList<TConfigChange> changes;
    QList<TConfigRefusal> refused;
    QStringList unchanged;
    // Report registers the file carries that are never written (the module's own).
    QList<TConfigRefusal> ignored;
    // What the comparison could not check, said with every plan.
    QStringList notes;

    bool Refused() const { return !error.isEmpty() || !refused.isEmpty(); }
};

// The comparison of a configuration file with a module and the module's settings
// as a file: pure functions over the grid, the register map and the words read.
namespace ConfigPlan {

// The rows that name a module (its Modbus address, IP addresses, device name, the
// name of its own access point).
bool IsIdentityRow(const QString& rowName);
// Password rows: carried by the file, masked in every comparison shown.
bool IsSecretRow(const QString& rowName);
// Rows whose write can cut the connection in use: the line parameters on a serial
// line, the network settings over TCP, and the Modbus address on both.
bool CutsConnection(const QString& rowName, bool serial);
// A row a configuration carries: shown on the model, bound, and written by the grid.
bool IsSetting(const TGridRow& row);

// The report registers a configuration carries and the logic rows' map entries.
QList<const TDataBind*> ReportEntries(const TRegisterMap& map);
QList<const TDataBind*> LogicEntries(const TRegisterMap& map);

// The module's settings as a file's data (model, flags and identity are the caller's).
// The report registers the pane never writes are left out; a text row whose bytes
// are no plain text is kept as its bytes.
void FillSettings(TConfigData& data, const TGridModel& grid, const TRegisterMap& map, const TModuleWords& words);

// Validates every value of `file` for the module and lists what differs. The
// model and the channel flags must be the module's. A value the module's registers
// could hold but the rules refuse (a port 0, a choice the list does not offer) is
// unchanged when the module holds it and refused otherwise.
TConfigPlan Build(const TConfigData& file, int model, const ModelCatalog::TChannelFlags& flags, const TGridModel& grid,
                  const TRegisterMap& map, const TModuleWords& current, bool serial);
// The file's own faults, before the module is read: what no module could hold
// refuses the file here already (nothing is sent then); the rest waits for Build.
TConfigPlan Check(const TConfigData& file, int model, const ModelCatalog::TChannelFlags& flags, const TGridModel& grid,
                  const TRegisterMap& map, bool serial);

// A logic command and report words as a line of text; thresholds in their unit. The
// list items are named by `itemText` when given (a front end's language), else by
// their English texts.
QString LogicText(int model, const LogicCodec::TLogicCmd& cmd,
                  const std::function<QString(const LogicCodec::TLogicItem&)>& itemText = {});
QString WordsText(const QList<quint16>& words);
// A text row's register bytes as a comparison shows them: the text, or its hex form
// when the bytes are no plain text.
QString TextOfBytes(const QByteArray& registerBytes);

} // namespace ConfigPlan
