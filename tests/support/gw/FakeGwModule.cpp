/*
 * Answers gateway calls from plain fields that a test sets. Poll, WriteDo, WriteRow and Command
 * note the call at once, then give Later a lambda to run from a timer. The lambda reads answering,
 * refuseWrites and the values when it fires, so a change made during the delay still counts. The
 * factory makes these modules by name and keeps raw pointers so that a test can reach them.
 */
#include "FakeGwModule.h"

#include <QDateTime>
#include <QTimer>

TFakeGwModule::TFakeGwModule(const TGwShape& s) : shape(s), FContext(std::make_unique<QObject>())
{
    // Inputs alternate, starting with on: input 1 is true, input 2 false.
    for (int i = 0; i < shape.diCount; ++i)
        di.append(i % 2 == 0);
    for (int i = 0; i < shape.doCount; ++i)
        dout.append(false);
    // The increment comes before the insert, so the channels get 2.25, 3.25, 4.25 and so on, in
    // the order of the shape.
    double v = 1.25;
    for (const TGwChannel& c : shape.channels)
        analog.insert(c.key, v += 1.0);
    stats.connection = QStringLiteral("fake");
}

TFakeGwModule::~TFakeGwModule() = default;

template <class F> void TFakeGwModule::Later(F f)
{
    // Unlike answering, hang is read when the call is made: setting it later does not hold back
    // answers already under way.
    if (hang)
        return;
    // Even with a delay of 0 the answer comes from the event loop, so done never runs inside the
    // call that asked for it.
    QTimer::singleShot(delayMs, FContext.get(), std::move(f));
}

void TFakeGwModule::Poll(TPollDone done)
{
    ++polls;
    ++stats.sent;
    Later([this, done] {
        TGwPollResult r;
        if (!answering) {
            ++stats.timeouts;
            r.outcome = TGwOutcome::TimedOut;
            r.reason = QStringLiteral("no answer");
            done(r);
            return;
        }
        ++stats.accepted;
        stats.rttLastMs = 3;
        r.outcome = TGwOutcome::Done;
        r.roundTripsMs = {3, 4};
        r.state.di = di;
        for (bool b : dout)
            r.state.dout.append(b);
        r.state.analog = analog;
        r.state.clock = clock;
        r.state.firmware = firmware;
        r.state.read = {true, true, true, true};
        r.state.timeMs = QDateTime::currentMSecsSinceEpoch();
        done(r);
    });
}

void TFakeGwModule::WriteDo(int n, bool on, TWriteDone done)
{
    writes << QStringLiteral("do %1 %2").arg(n).arg(on ? "on" : "off");
    Later([this, n, on, done] {
        TGwWriteResult r;
        if (!answering)
            r.outcome = TGwOutcome::TimedOut;
        else if (!refuseWrites.isEmpty()) {
            r.outcome = TGwOutcome::Refused;
            r.reason = refuseWrites;
        } else {
            r.outcome = TGwOutcome::Done;
            // Outputs count from 1: n = 2 sets dout[1]. A number outside the shape still ends
            // Done, but changes nothing and has no read-back.
            if (n >= 1 && n <= dout.size())
                dout[n - 1] = on;
            r.doReadBack = n >= 1 && n <= dout.size() ? std::optional(dout[n - 1]) : std::nullopt;
        }
        done(r);
    });
}

void TFakeGwModule::WriteRow(const QString& row, const QStringList& values, TWriteDone done)
{
    writes << QStringLiteral("row %1 %2").arg(row, values.join(' '));
    Later([this, row, values, done] {
        TGwWriteResult r;
        if (!answering)
            r.outcome = TGwOutcome::TimedOut;
        else if (!refuseWrites.isEmpty()) {
            r.outcome = TGwOutcome::Refused;
            r.reason = refuseWrites;
        } else {
            r.outcome = TGwOutcome::Done;
            rows[row] = values;
            r.rowReadBack = values;
        }
        done(r);
    });
}

void TFakeGwModule::Command(TGwModuleCommand command, TWriteDone done)
{
    writes << QStringLiteral("command %1").arg(command == TGwModuleCommand::Restart ? "restart" : "sync-clock");
    Later([this, done] {
        TGwWriteResult r;
        // Only answering decides the outcome here; refuseWrites concerns WriteDo and WriteRow.
        r.outcome = answering ? TGwOutcome::Done : TGwOutcome::TimedOut;
        done(r);
    });
}

std::unique_ptr<IGwModule> TFakeGwFactory::Create(const TGwModuleConfig& config, const TGwShape& shape, QString& error)
{
    if (failing.contains(config.name)) {
        error = QStringLiteral("cannot make %1").arg(config.name);
        return nullptr;
    }
    auto m = std::make_unique<TFakeGwModule>(shape);
    // The pointer is good only while the caller keeps the returned module. A second module of the
    // same name replaces the entry.
    made.insert(config.name, m.get());
    return m;
}
