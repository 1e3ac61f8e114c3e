#pragma once
#include <QByteArray>
#include <QList>
#include <optional>

class TSimModule;

// The modules that share one line (a multi-drop RS485 bus, or one TCP endpoint).
// Every module hears every request; the one whose address it carries answers.
class TSimLine {
public:
    void Add(TSimModule* module) { FModules.append(module); }
    const QList<TSimModule*>& Modules() const { return FModules; }

    // The reply of the addressed module, or nothing (nobody answers, or a broadcast).
    // When two modules share an address the first one answers.
    std::optional<QByteArray> Process(const QByteArray& frame) const;

private:
    QList<TSimModule*> FModules; // not owned
};
