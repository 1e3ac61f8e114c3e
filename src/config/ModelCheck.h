#pragma once
#include <QString>

class TDeviceCore;

// Whether a network module is of the model the device core is laid out for. A search
// answer names no model, and the models answering one search word share their
// parameter registers; what sets them apart is their IO: how many inputs and outputs
// they have and which analog channels. So the check is one IO poll of the core's
// model: a module of another model refuses at least one of its reads (exception 02),
// one of the model answers them all.
struct TModelCheck {
    enum TVerdict {
        Same,        // every IO read of the model answered
        Other,       // the module refused a read: another model
        Unreachable, // no connection, or no answer: nothing known
    };
    TVerdict verdict = Unreachable;
    QString reason; // why Other or Unreachable

    static QString VerdictName(TVerdict verdict);
};

namespace ModelCheck {

// Connects the core to `ip`:`port`, device address `address` (it stays connected),
// and polls the IO once. Stops at the first refused or unanswered read.
TModelCheck Check(TDeviceCore& core, const QString& ip, quint16 port, int address, int connectMs = 3000);

} // namespace ModelCheck
