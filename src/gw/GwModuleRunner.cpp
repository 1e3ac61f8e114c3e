/*
 * Runs one module from the event loop: a single-shot timer starts a poll, the end of that poll
 * updates the availability and the latest state, and then the timer is set for the next one.
 * Commands run beside the polls, each in a pending list with its own deadline. Polls and commands
 * carry a shared boolean token, cleared by whichever ending comes first (completion, time-out or
 * stop), so a later one does nothing. Start must come before polls or commands can go out. After a
 * signal, members are touched only if a QPointer shows that no slot destroyed the runner.
 */
#include "GwModuleRunner.h"

#include <QDateTime>
#include <QPointer>

TGwModuleRunner::TGwModuleRunner(const TGwModuleConfig& config, const TGwShape& shape,
                                 std::unique_ptr<IGwModule> module, TClock clock, QObject* parent)
    : QObject(parent), FConfig(config), FShape(shape), FModule(std::move(module)), FClock(std::move(clock)),
      FLatest(TGwState::Unknown(shape)), FPublished(FLatest)
{
    if (!FClock)
        FClock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    FPollTimer.setSingleShot(true);
    // Qt's default coarse timer may be 5% off, which on a 10 s interval is up to 500 ms.
    FPollTimer.setTimerType(Qt::PreciseTimer);
    connect(&FPollTimer, &QTimer::timeout, this, &TGwModuleRunner::PollNow);
    // A module that never ends a poll (it should) must not stop the schedule.
    FPollGuard.setSingleShot(true);
    // This takes the path of a real poll end, so it counts as a failure and schedules the next
    // poll; the module's own completion, if it still comes, is ignored.
    connect(&FPollGuard, &QTimer::timeout, this, [this] {
        TGwPollResult r;
        r.outcome = TGwOutcome::TimedOut;
        r.reason = QStringLiteral("the poll did not end within %1 ms").arg(FPollGuard.interval());
        PollEnded(r);
    });
    // Due times and durations are measured on this monotonic timer, so setting the system clock
    // shifts only the time stamps.
    FMono.start();
}

TGwModuleRunner::~TGwModuleRunner()
{
    // Completions still owed by the module find their tokens cleared.
    if (FPollToken)
        *FPollToken = false;
    for (auto& p : FPending)
        *p->token = false;
    FPending.clear();
    FModule.reset();
}

// Unknown counts as not offline: a module that has not answered yet is polled at the normal
// interval.
int TGwModuleRunner::PaceMs() const
{
    return FAvailability == TGwAvailability::Offline ? FConfig.offlineIntervalMs : FConfig.intervalMs;
}

void TGwModuleRunner::Start(int firstDelayMs)
{
    FRunning = true;
    FDueMs = FMono.elapsed() + qMax(0, firstDelayMs);
    FPollTimer.start(qMax(0, firstDelayMs));
}

void TGwModuleRunner::Stop()
{
    // Cleared first, so a slot that submits a new command during the loop below gets Cancelled
    // instead of adding to the list. A poll in flight is dropped without a Polled signal.
    FRunning = false;
    FPollTimer.stop();
    FPollGuard.stop();
    if (FPollToken)
        *FPollToken = false;
    FPollToken.reset();
    const QPointer<TGwModuleRunner> alive(this);
    while (alive && !FPending.empty()) {
        // Taken out of the list before its result is emitted, because a slot may look at the list
        // or delete the runner.
        std::unique_ptr<TPendingCommand> p = std::move(FPending.front());
        FPending.erase(FPending.begin());
        *p->token = false;
        Answer(p->command, TGwOutcome::Cancelled, QStringLiteral("the gateway is stopping"));
    }
}

void TGwModuleRunner::PollNow()
{
    if (!FRunning || FPollToken)
        return;
    // With an interval of 1000 ms a poll is late when it starts more than 500 ms after its due
    // time; with 60 ms the floor of 50 applies, not 30.
    const qint64 now = FMono.elapsed();
    // A timer fires a little late by nature; a poll is late when it missed its slot.
    FPollLate = now - FDueMs > qMax<qint64>(50, FConfig.intervalMs / 2);
    FPollStartedMs = now;
    ++FPolls;
    auto token = std::make_shared<bool>(true);
    FPollToken = token;
    FPollGuard.start(qMax(FConfig.commandTimeoutMs, FConfig.intervalMs));
    // `self` covers a destroyed runner, `token` an ended poll: after the guard gave up on poll 1,
    // its completion holds a cleared token and cannot end poll 2.
    const QPointer<TGwModuleRunner> self(this);
    FModule->Poll([self, token](const TGwPollResult& r) {
        if (self && *token)
            self->PollEnded(r);
    });
}

void TGwModuleRunner::PollEnded(const TGwPollResult& result)
{
    if (FPollToken)
        *FPollToken = false;
    FPollToken.reset();
    FPollGuard.stop();
    const qint64 duration = FMono.elapsed() - FPollStartedMs;
    const TGwAvailability before = FAvailability;
    if (result.outcome == TGwOutcome::Done) {
        FFailedInRow = 0;
        FAvailability = TGwAvailability::Online;
        FLatest = result.state;
        if (FLatest.timeMs == 0)
            FLatest.timeMs = Now();
        // Fits the lists to the shape: missing entries become unknown, extra ones are cut.
        FLatest.di.resize(FShape.diCount);
        FLatest.dout.resize(FShape.doCount);
        FHasState = true;
    } else {
        // The count stops at 1000000 so that it cannot overflow. With offlineAfter 3 the third
        // failure in a row means offline, and a single Done brings the module back. The latest
        // state is kept meanwhile.
        FFailedInRow = FFailedInRow < 1000000 ? FFailedInRow + 1 : FFailedInRow;
        if (FFailedInRow >= FConfig.offlineAfter)
            FAvailability = TGwAvailability::Offline;
    }
    const QPointer<TGwModuleRunner> alive(this);
    // Runs after the availability update, so the poll that turns the module offline is already
    // followed by the offline interval.
    ScheduleNext();
    Q_EMIT Polled(result, duration, FPollLate);
    if (alive && before != FAvailability)
        Q_EMIT AvailabilityChanged(FAvailability);
    if (alive && result.outcome == TGwOutcome::Done)
        Q_EMIT StateUpdated();
}

void TGwModuleRunner::ScheduleNext()
{
    if (!FRunning)
        return;
    const qint64 now = FMono.elapsed();
    // Counted from the due time, not from the end of the poll, so the schedule does not drift: due
    // at 1000 with an interval of 1000 and ended at 1300, the next is due at 2000 and the timer
    // gets 700.
    FDueMs += PaceMs();
    // Behind by a whole interval or more (a slow line, a long time-out): the next
    // poll goes now and the schedule restarts from it, rather than a burst of polls.
    if (FDueMs < now)
        FDueMs = now;
    if (FPollLate)
        ++FLate;
    FPollTimer.start(int(FDueMs - now));
}

bool TGwModuleRunner::PublishDue(qint64 nowMs, qint64 heartbeatMs) const
{
    if (!FHasState)
        return false;
    // Compared with what was last published, not with the previous poll, so a slow drift adds up
    // until it passes the deadband.
    if (FPublishedAt < 0 || !GwJson::SameValues(FShape, FPublished, FLatest, FConfig.deadband))
        return true;
    return nowMs - FPublishedAt >= heartbeatMs;
}

// To be called after each publication; otherwise PublishDue goes on comparing with the older state
// and time.
void TGwModuleRunner::MarkPublished(qint64 nowMs)
{
    FPublished = FLatest;
    FPublishedAt = nowMs;
}

// `command` must not sit in the pending list here, as a slot may change that list or destroy the
// runner while the signal still refers to the result.
void TGwModuleRunner::Answer(TGwCommand& command, TGwOutcome outcome, const QString& reason)
{
    command.result.outcome = outcome;
    command.result.reason = reason;
    command.result.timeMs = Now();
    Q_EMIT CommandFinished(command.result, command.correlationData);
}

void TGwModuleRunner::Submit(TGwCommand command)
{
    if (!FRunning) {
        Answer(command, TGwOutcome::Cancelled, QStringLiteral("the gateway is stopping"));
        return;
    }
    if (FAvailability == TGwAvailability::Offline) {
        Answer(command, TGwOutcome::TimedOut,
               QStringLiteral("the module is offline (%1 polls unanswered): not sent").arg(FFailedInRow));
        return;
    }
    if (int(FPending.size()) >= MaxPending) {
        Answer(command, TGwOutcome::Refused,
               QStringLiteral("busy: %1 commands wait for this module already").arg(MaxPending));
        return;
    }
    auto pending = std::make_unique<TPendingCommand>();
    pending->token = std::make_shared<bool>(true);
    pending->command = std::move(command);
    pending->deadline = std::make_unique<QTimer>();
    pending->deadline->setSingleShot(true);
    const std::shared_ptr<bool> token = pending->token;
    // The deadline runs from submission, so waiting behind a poll counts too. Nothing is withdrawn
    // from the module: after a TimedOut result the command may still be carried out.
    connect(pending->deadline.get(), &QTimer::timeout, this, [this, token] {
        TGwWriteResult r;
        r.outcome = TGwOutcome::TimedOut;
        r.reason = QStringLiteral("no outcome within %1 ms").arg(FConfig.commandTimeoutMs);
        Finish(token, r);
    });
    pending->deadline->start(FConfig.commandTimeoutMs);
    const TGwCommand& c = pending->command;
    const QPointer<TGwModuleRunner> self(this);
    auto done = [self, token](const TGwWriteResult& r) {
        if (self && *token)
            self->Finish(token, r);
    };
    // Stored before the module is called, so Finish can find it. `c` stays valid, since moving the
    // unique_ptr does not move the command it points to.
    FPending.push_back(std::move(pending));
    switch (c.kind) {
    case TGwCommand::SetDo: FModule->WriteDo(c.doNumber, c.on, done); break;
    case TGwCommand::SetRow: FModule->WriteRow(c.row, c.values, done); break;
    case TGwCommand::Command: FModule->Command(c.command, done); break;
    }
}

void TGwModuleRunner::Finish(const std::shared_ptr<bool>& token, const TGwWriteResult& outcome)
{
    // Compares the pointers, not the flags, so each token matches its own command. None is found
    // when the command was already answered.
    auto it = std::find_if(FPending.begin(), FPending.end(), [&](const auto& p) { return p->token == token; });
    if (it == FPending.end())
        return;
    std::unique_ptr<TPendingCommand> p = std::move(*it);
    FPending.erase(it);
    *p->token = false;
    TGwCommand& c = p->command;
    c.result.doReadBack = outcome.doReadBack;
    c.result.rowReadBack = outcome.rowReadBack;
    // What was read back is the module's word on its output: the state takes it at once.
    const bool stateMoved = outcome.outcome == TGwOutcome::Done && c.kind == TGwCommand::SetDo && outcome.doReadBack &&
                            c.doNumber >= 1 && c.doNumber <= FLatest.dout.size() && FHasState;
    if (stateMoved) {
        // DO numbers start at 1, so DO 1 is entry 0. The `read` flags stay those of the last poll.
        FLatest.dout[c.doNumber - 1] = *outcome.doReadBack;
        FLatest.timeMs = Now();
    }
    const QPointer<TGwModuleRunner> alive(this);
    Answer(c, outcome.outcome, outcome.reason);
    if (alive && stateMoved)
        Q_EMIT StateUpdated();
}
