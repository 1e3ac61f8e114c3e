#pragma once
#include "ConfigApply.h"

#include <QList>
#include <QString>
#include <functional>

// A module a configuration is cloned to: an address on the serial line in use, or
// a network module by its IP and address (as a network search lists them).
struct TConfigTarget {
    int address = 0;
    QString ip;       // empty: the serial line
    quint16 port = 0; // the module's Modbus TCP port; 0: the clone's port

    QString Text() const;
};

struct TCloneResult {
    TConfigTarget target;
    TApplyResult result;
};

// Applies one file to module after module through the same device core, one after
// the other: a module that does not answer, or stops answering, is reported and
// the next one is still done. Identity rows are never written by a clone.
namespace ConfigClone {

// Parses "1,7,9" (addresses 1..253) or "IP:ADDRESS" items; false with the reason.
bool ParseTargets(const QString& text, QList<TConfigTarget>& targets, QString& error);

// Network targets without a port of their own are reached at `netPort`: always that
// port, whatever a module read or written on the way says its listening port is.
QList<TCloneResult> Run(TDeviceCore& core, TConfigApply& apply, const TConfigData& file,
                        const QList<TConfigTarget>& targets, bool dryRun, quint16 netPort,
                        const std::function<void(const TCloneResult&)>& done = nullptr);

} // namespace ConfigClone
