#pragma once
#include "GwConfig.h"
#include "GwJson.h"
#include "GwModule.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

// A command that passed the gateway's checks, on its way to a module.
struct TGwCommand {
    enum TKind { SetDo, SetRow, Command };
    TKind kind = SetDo;
    int doNumber = 0;
    bool on = false;
    QString row; // objectName
    QStringList values;
    TGwModuleCommand command = TGwModuleCommand::Restart;
    TGwResult result;           // id, module, command and value filled in; the outcome comes later
    QByteArray correlationData; // echoed with the result (MQTT 5)
};

enum class TGwAvailability { Unknown, Online, Offline };

// One module's life in the gateway: its poll schedule (on time, one poll in flight,
// slower while offline), its availability after K failed polls in a row, the latest
// state it reported, whether that state is worth publishing, and the commands under
// way with a deadline each, so that every command gets exactly one result.
class TGwModuleRunner : public QObject {
    Q_OBJECT
public:
    // A command waits behind at most this many others.
    static constexpr int MaxPending = 8;

    using TClock = std::function<qint64()>; // ms since the epoch

    TGwModuleRunner(const TGwModuleConfig& config, const TGwShape& shape, std::unique_ptr<IGwModule> module,
                    TClock clock = {}, QObject* parent = nullptr);
    ~TGwModuleRunner() override;

    // The first poll after `firstDelayMs` (the gateway spreads modules over an
    // interval), then every interval.
    void Start(int firstDelayMs);
    // No more polls; commands under way end Cancelled (their results are emitted).
    void Stop();

    // Runs the command, or answers it at once: "timed out" while the module is
    // offline (it is not kept to run late), refused when too many wait.
    void Submit(TGwCommand command);

    const TGwModuleConfig& Config() const { return FConfig; }
    const TGwShape& Shape() const { return FShape; }
    IGwModule& Module() { return *FModule; }
    TGwAvailability Availability() const { return FAvailability; }
    int FailedInRow() const { return FFailedInRow; }
    // The pace now: the interval, or the offline interval while offline.
    int PaceMs() const;
    bool HasState() const { return FHasState; }
    const TGwState& Latest() const { return FLatest; }
    int Pending() const { return int(FPending.size()); }
    bool PollInFlight() const { return FPollToken != nullptr; }
    quint64 Polls() const { return FPolls; }
    quint64 LatePolls() const { return FLate; }

    // Whether the latest state should go out now: never published, different from
    // what was (beyond the deadband), or unchanged for `heartbeatMs`.
    bool PublishDue(qint64 nowMs, qint64 heartbeatMs) const;
    void MarkPublished(qint64 nowMs);

Q_SIGNALS:
    // A poll ended; `late` when it started after its time.
    void Polled(const TGwPollResult& result, qint64 durationMs, bool late);
    void StateUpdated();
    void AvailabilityChanged(TGwAvailability availability);
    void CommandFinished(const TGwResult& result, const QByteArray& correlationData);

private:
    struct TPendingCommand {
        std::shared_ptr<bool> token; // cleared once answered: a late completion does nothing
        TGwCommand command;
        std::unique_ptr<QTimer> deadline;
    };

    void PollNow();
    void PollEnded(const TGwPollResult& result);
    void ScheduleNext();
    void Finish(const std::shared_ptr<bool>& token, const TGwWriteResult& outcome);
    void Answer(TGwCommand& command, TGwOutcome outcome, const QString& reason);
    qint64 Now() const { return FClock(); }

    TGwModuleConfig FConfig;
    TGwShape FShape;
    std::unique_ptr<IGwModule> FModule;
    TClock FClock;
    QTimer FPollTimer;
    QTimer FPollGuard;
    QElapsedTimer FMono;
    qint64 FDueMs = 0; // on FMono: when the next poll is due
    qint64 FPollStartedMs = 0;
    bool FPollLate = false;
    std::shared_ptr<bool> FPollToken;
    bool FRunning = false;
    TGwAvailability FAvailability = TGwAvailability::Unknown;
    int FFailedInRow = 0;
    bool FHasState = false;
    TGwState FLatest;
    TGwState FPublished;
    qint64 FPublishedAt = -1;
    quint64 FPolls = 0;
    quint64 FLate = 0;
    std::vector<std::unique_ptr<TPendingCommand>> FPending;
};
