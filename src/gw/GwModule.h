#pragma once
#include "GwShape.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

struct TGwModuleConfig;

// The seam between the gateway and the device cores. The gateway's scheduler decides
// when a module is polled and which commands reach it; an IGwModule carries each
// request out through a core (its own line queue, its tickets) and reports how it
// ended. Every completion is called exactly once, later, from the event loop, never
// from inside the call that asked for it; a module destroyed first calls none. The
// gateway keeps at most one poll in flight per module; writes and commands may come
// while a poll runs (the core queues them behind it).

// How a request to a module ended: the outcomes of a core's ticket.
enum class TGwOutcome {
    Done,      // carried out (and read back where the request says so)
    Refused,   // the module refused it (exception reply), or it was refused before sending
    TimedOut,  // no answer in time
    Lost,      // the connection went while it waited
    Cancelled, // dropped before it ended (the gateway stopping)
    NotSent,   // it could not go out (no connection, the port cannot be opened)
};
// "done", "refused", "timed-out", "lost", "cancelled", "not-sent": the word results carry.
QString GwOutcomeName(TGwOutcome outcome);

// What one poll saw. Values the module did not report (yet) are absent: nullopt in
// the lists, no entry in `analog`.
struct TGwState {
    QList<std::optional<bool>> di;   // one per DI of the shape
    QList<std::optional<bool>> dout; // one per DO of the shape
    QHash<QString, double> analog;   // by channel key ("voltage1"), in the channel's unit
    std::optional<QString> clock;    // the module's own time, as it reports it
    std::optional<QString> firmware; // its firmware version text, once read
    // Which parts this poll read (answered), so a subscriber can tell fresh from kept.
    struct TRead {
        bool di = false;
        bool dout = false;
        bool analog = false;
        bool clock = false;
        bool operator==(const TRead&) const = default;
    } read;
    qint64 timeMs = 0; // when the poll ended, ms since the epoch (UTC)

    // A state of `shape` with every value unknown.
    static TGwState Unknown(const TGwShape& shape);
};

struct TGwPollResult {
    TGwOutcome outcome = TGwOutcome::NotSent;
    QString reason;          // why it did not succeed
    TGwState state;          // the module's values after the poll (when Done)
    QList<int> roundTripsMs; // one per answered request of this poll
};

// The link statistics of the module's connection, counted since it was opened (a
// reconnect may start them over: the metrics take that as a reset).
struct TGwLinkStats {
    QString connection; // port or host:port
    quint64 sent = 0;
    quint64 accepted = 0;
    quint64 timeouts = 0;
    quint64 crcErrors = 0;
    quint64 exceptions = 0;
    quint64 unexpected = 0;
    qint64 rttLastMs = -1; // -1 while no reply was timed
    qint64 rttMinMs = -1;
    qint64 rttMaxMs = -1;
    double rttMeanMs = -1;
};

struct TGwWriteResult {
    TGwOutcome outcome = TGwOutcome::NotSent;
    QString reason;                 // refused, timed out…: why
    std::optional<bool> doReadBack; // a DO write: the output as read back afterwards
    QStringList rowReadBack;        // a row write: the row's editor texts read back
};

enum class TGwModuleCommand { Restart, SyncClock };

class IGwModule {
public:
    using TPollDone = std::function<void(const TGwPollResult&)>;
    using TWriteDone = std::function<void(const TGwWriteResult&)>;

    virtual ~IGwModule() = default;

    // One poll: the inputs, outputs and analog values the auto-refresh reads, and the
    // module clock.
    virtual void Poll(TPollDone done) = 0;
    // Switches DO `n` (1..doCount), then reads it back.
    virtual void WriteDo(int n, bool on, TWriteDone done) = 0;
    // Writes the grid row `row` (its objectName) with one text per editor, then reads
    // it back. The gateway has checked the row and the values against the model.
    virtual void WriteRow(const QString& row, const QStringList& values, TWriteDone done) = 0;
    virtual void Command(TGwModuleCommand command, TWriteDone done) = 0;
    virtual TGwLinkStats Stats() const = 0;
};

class IGwModuleFactory {
public:
    virtual ~IGwModuleFactory() = default;
    // The module of one entry of the configuration. Modules on one serial port share
    // its line (the factory keeps one queue per port). nullptr, with `error` set,
    // when it cannot be made at all; a port that does not open yet is no such error
    // (its polls end NotSent until it does).
    virtual std::unique_ptr<IGwModule> Create(const TGwModuleConfig& config, const TGwShape& shape, QString& error) = 0;
};
