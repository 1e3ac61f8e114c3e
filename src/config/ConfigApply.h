#pragma once
#include "ConfigFile.h"
#include "ConfigPlan.h"

#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TDeviceCore;
class TDataBind;
struct TRequestTrace;
struct TrModbusRtuRcv;

// What became of one setting in an apply.
struct TConfigRowResult {
    enum TOutcome {
        Verified,   // written and read back equal
        Unchanged,  // the module already had the value
        Refused,    // the value does not suit the module: nothing was written
        Unverified, // sent, but not known to be held: no reply, or read back otherwise
        Pending,    // written last and acknowledged; not read back as written on this connection
        NotWritten, // the request never left (held back, or the module stopped answering first)
        Skipped,    // an identity row without consent, a row not chosen, a reserved register
        Planned,    // a dry run: would be written
        Cut,        // a free text written cut to its registers, and read back so
    };
    // What lies behind the outcome, for scripts (a stable value each) and the texts.
    enum TDetail {
        None,
        NoReply,       // Unverified: the request went out, no reply came
        OtherValue,    // Unverified: the module shows another value
        NotReadBack,   // Unverified: answered, but the read-back could not be made
        AfterRestart,  // Pending: the module's new setting takes effect when it restarts
        NotSent,       // NotWritten: the request never went out
        HeldBack,      // NotWritten: a connection-cutting row after a failure
        ModuleRefused, // NotWritten: the module answered with an exception
    };
    QString name, caption, oldText, newText;
    TOutcome outcome = NotWritten;
    QString reason;
    TDetail detail = None;
    // The register contents of a change (the module's, the file's): a front end shows
    // a logic row from them in its own words.
    TConfigChange::TPart part = TConfigChange::Setting;
    QByteArray oldBytes, newBytes;
};

struct TApplyOptions {
    bool withIdentity = false; // identity rows are written too
    bool dryRun = false;       // validate and compare only
    // The rows to write (the preview's ticked rows); a chosen identity row is
    // explicit consent. Unset: every differing row but identity rows.
    std::optional<QSet<QString>> chosen;
};

struct TApplyResult {
    enum TStatus {
        Verified,    // every written row read back equal (or nothing to write)
        DryRun,      // nothing written on purpose
        Refused,     // the file or a value was refused: nothing written
        Unreachable, // the module did not answer the first read: nothing written
        Incomplete,  // the module stopped answering, or rows did not verify
    };
    TStatus status = Refused;
    QString error;
    QList<TConfigRowResult> rows;

    // What the plan could not check (said with every apply).
    QStringList notes;

    bool Ok() const { return status == Verified || status == DryRun; }
    int Count(TConfigRowResult::TOutcome outcome) const;
    int Count(TConfigRowResult::TDetail detail) const;
    // "verified: 5 written and verified, 30 unchanged, 2 skipped", in the language
    // of the core's texts.
    QString Summary() const;
    // The stable machine values of JSON output: "verified", "not-written", …
    static QString StatusName(TStatus status);
    static QString OutcomeName(TConfigRowResult::TOutcome outcome);
    static QString DetailName(TConfigRowResult::TDetail detail);
    // The words shown to people: "verified", "unverified: sent, no reply", …
    static QString StatusText(TStatus status);
    static QString OutcomeText(const TConfigRowResult& row);
};

// Saving, comparing and applying configuration files on the module the device core
// is connected to, through the core's own request queue (normal pacing and
// time-outs). The calls run the event loop until their requests are done, within a
// bound that follows from the pacing.
class TConfigApply : public QObject {
    Q_OBJECT
public:
    explicit TConfigApply(TDeviceCore& core, QObject* parent = nullptr);
    ~TConfigApply() override;

    // Called as writes are acknowledged: done of total.
    void SetProgress(std::function<void(int done, int total)> progress) { FProgress = std::move(progress); }

    // A full read, keeping the report and logic words; false with the reason when a
    // request went unanswered or the connection is not there.
    bool ReadModule(QString& error);
    const TModuleWords& Words() const { return FWords; }
    // The module as last read, as a file's data.
    TConfigData Snapshot() const;

    // A full read, then the file (atomically). False with the reason; `writeFailed`
    // then tells a file that could not be written from a module that was not read.
    bool SaveConfig(const QString& path, QString& error, TConfigData* saved = nullptr, bool* writeFailed = nullptr);
    // A full read, then the file held against it; `readError` says why the module
    // could not be read (the plan is then empty).
    TConfigPlan DiffConfig(const TConfigData& file, QString& readError);
    TApplyResult ApplyConfig(const TConfigData& file, const TApplyOptions& options = {});

private:
    void OnFrame(const TrModbusRtuRcv& reply);
    void OnFailed(const TDataBind& request);
    bool WaitIdle();
    // Writes the changes, one request each, and says what became of each request;
    // false when the module stopped answering.
    bool Write(const QList<const TConfigChange*>& changes, QList<TConfigRowResult>& results, int& done, int total);
    // The writes under way tell their progress once the reply that acknowledged one
    // has been handled (never from inside the reply's own handling).
    void ReportProgress();
    // The value the module shows now, as the change would write it (empty when the
    // read did not give it).
    QByteArray ModuleBytes(const TConfigChange& change) const;
    bool ReadsBack(const TConfigChange& change) const;

    TDeviceCore& FCore;
    TModuleWords FWords;
    QSet<quint16> FExceptions; // first registers the module answered with an exception
    int FUnanswered = 0;
    bool FLost = false;
    QString FLostText;
    QString FLastWarning;
    std::function<void(int, int)> FProgress;
    // The batch of writes under way: what became of each request, and how far the
    // progress was told.
    struct TWriting {
        bool active = false;
        int done = 0; // writes acknowledged before the batch
        int total = 0;
        int told = -1;
        std::vector<std::shared_ptr<TRequestTrace>> traces;
        int Acknowledged() const;
    };
    TWriting FWriting;
};
