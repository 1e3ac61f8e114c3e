/*
 * Builds gateway modules that have no device behind them. Polls, writes and commands all end as
 * NotSent with a reason naming the configured place, and the answer is delivered through the event
 * loop.
 */
#include "CoreModuleFactory.h"

#include "gw/GwConfig.h"

#include <QObject>
#include <QTimer>

namespace {

class TUnattachedModule : public IGwModule {
public:
    explicit TUnattachedModule(const TGwModuleConfig& config) : FWhere(config.Where()) {}
    void Poll(TPollDone done) override
    {
        // The zero timer calls done after Poll has returned, so the caller is not re-entered.
        // FContext as receiver drops the call if the module is destroyed first, which keeps the
        // captured this valid.
        QTimer::singleShot(0, &FContext, [this, done] {
            TGwPollResult r;
            r.outcome = TGwOutcome::NotSent;
            r.reason = Reason();
            done(r);
        });
    }
    void WriteDo(int, bool, TWriteDone done) override { NotSent(done); }
    void WriteRow(const QString&, const QStringList&, TWriteDone done) override { NotSent(done); }
    void Command(TGwModuleCommand, TWriteDone done) override { NotSent(done); }
    TGwLinkStats Stats() const override
    {
        // Only the connection text is filled in; the other figures keep their defaults.
        TGwLinkStats s;
        s.connection = FWhere;
        return s;
    }

private:
    QString Reason() const { return QStringLiteral("no device core attached to %1 in this build").arg(FWhere); }
    void NotSent(const TWriteDone& done)
    {
        QTimer::singleShot(0, &FContext, [this, done] {
            TGwWriteResult r;
            r.outcome = TGwOutcome::NotSent;
            r.reason = Reason();
            done(r);
        });
    }
    QString FWhere;
    QObject FContext; // its timers die with the module
};

} // namespace

// Every configuration gets a module, so the result is not null and the error text stays untouched.
std::unique_ptr<IGwModule> TCoreModuleFactory::Create(const TGwModuleConfig& config, const TGwShape&, QString&)
{
    return std::make_unique<TUnattachedModule>(config);
}
