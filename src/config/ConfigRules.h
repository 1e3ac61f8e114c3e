#pragma once
#include "codec/LogicCodec.h"
#include "model/ModelCatalog.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class TGridRow;

// What a setting, a report register or a logic row may be written with: the one set
// of checks that vekio-cli's set and logic set and a configuration's plan share, so
// that what one accepts the other accepts too. Pure functions.
namespace ConfigRules {

// A grid row's values as they would be written.
struct TRowCheck {
    enum TVerdict {
        Ok,      // `bytes` are written as they are
        Cut,     // a free text longer than its registers: `bytes` hold it cut at a whole
                 // character, `message` says so
        Empty,   // an empty value of a row that writes nothing then
        Refused, // `message` says why; nothing is written
    };
    TVerdict verdict = Refused;
    QByteArray bytes;
    QString message;
    // Refused by the row's own rules only: a register can hold the value (a port 0, a
    // choice the list does not offer), so a module may hold it already.
    bool holdable = false;
};

// `values` are the row's editor texts; `exact` the register bytes of a text row given
// exactly. A secret (a password) that does not fit is refused: cut, it would lock the
// module out.
TRowCheck CheckRow(const TGridRow& row, const QStringList& values, const std::optional<QByteArray>& exact = {});

// The register bytes `values` stand for, without the row's narrower rules: what a
// module holding them shows. Nothing when no register can hold them (a text longer
// than its registers, a choice above 255, a text where a number is needed).
std::optional<QByteArray> HeldBytes(const TGridRow& row, const QStringList& values,
                                    const std::optional<QByteArray>& exact = {});

// Why the words of report register `reg` cannot be written on the model with these
// channel flags, empty when they can: what the report pane can encode (enable words,
// types, trigger modes, ranges and steps of the channel's kind, the DELTA enable
// mask of the channels fitted).
QString CheckReport(int model, const ModelCatalog::TChannelFlags& flags, quint16 reg, const QList<quint16>& words);
// A report register the pane reads but never writes (its meaning is the module's).
bool IsReservedReport(int model, quint16 reg);

// Why a logic command cannot be a row of the model, empty when it can: a cleared row
// all zero, else a condition the model offers, an input of that condition's list, an
// output of the model, an action where the condition has one (else "open"), a
// threshold within the input's range where the condition has one (else 0).
QString CheckLogic(int model, const LogicCodec::TLogicCmd& cmd);

} // namespace ConfigRules
