#pragma once
#include "gw/GwConfig.h"
#include "gw/GwModule.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

// A module the tests drive by hand behind the gateway's seam: it holds inputs,
// outputs and analog values, answers after `delayMs` on the event loop, can stop
// answering, refuse writes or never finish, and counts every call it got.
class TFakeGwModule : public IGwModule {
public:
    explicit TFakeGwModule(const TGwShape& shape);
    ~TFakeGwModule() override;

    void Poll(TPollDone done) override;
    void WriteDo(int n, bool on, TWriteDone done) override;
    void WriteRow(const QString& row, const QStringList& values, TWriteDone done) override;
    void Command(TGwModuleCommand command, TWriteDone done) override;
    TGwLinkStats Stats() const override { return stats; }

    // What it reports.
    TGwShape shape;
    QList<std::optional<bool>> di;
    QList<bool> dout;
    QHash<QString, double> analog;
    QString clock = QStringLiteral("2026-12-15 03:24:56");
    QString firmware = QStringLiteral("V1.2.3");
    TGwLinkStats stats;
    // How it behaves.
    bool answering = true; // false: every request ends TimedOut
    bool hang = false;     // true: requests never end
    QString refuseWrites;  // not empty: writes end Refused with this reason
    int delayMs = 0;
    // What it was asked.
    int polls = 0;
    QStringList writes; // "do 2 on", "row cxMultiEditorRowDevname Pump", "command restart"
    QHash<QString, QStringList> rows;

private:
    template <class F> void Later(F f);
    std::unique_ptr<QObject> FContext; // its timers die with it: no completion after
};

class TFakeGwFactory : public IGwModuleFactory {
public:
    std::unique_ptr<IGwModule> Create(const TGwModuleConfig& config, const TGwShape& shape, QString& error) override;
    // The modules made so far, by name (owned by the gateway).
    QHash<QString, TFakeGwModule*> made;
    // Names whose Create fails.
    QStringList failing;
};
