#pragma once
#include "ConfigFile.h"
#include "ConfigPlan.h"

#include <QObject>
#include <QSet>
#include <functional>
#include <optional>

class TDeviceCore;
class TDataBind;
struct TrModbusRtuRcv;

// What became of one setting in an apply.
struct TConfigRowResult {
    enum TOutcome {
        Verified,   // written and read back equal
        Unchanged,  // the module already had the value
        Refused,    // the value does not suit the module: nothing was written
        Unverified, // written, but reads back otherwise (or could not be read back)
        Pending,    // written last; takes effect when the module applies it
        NotWritten, // not acknowledged, or held back after a failure
        Skipped,    // an identity row without consent, or a row not chosen
        Planned,    // a dry run: would be written
    };
    QString name, caption, oldText, newText;
    TOutcome outcome = NotWritten;
    QString reason;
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

    bool Ok() const { return status == Verified || status == DryRun; }
    int Count(TConfigRowResult::TOutcome outcome) const;
    // "verified: 5 written and verified, 30 unchanged, 2 skipped".
    QString Summary() const;
    static QString StatusName(TStatus status);
    static QString OutcomeName(TConfigRowResult::TOutcome outcome);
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
    // Writes the changes, one request each; false when the module stopped answering.
    bool Write(const QList<const TConfigChange*>& changes, QList<TConfigRowResult>& results, int& done, int total);
    bool ReadsBack(const TConfigChange& change) const;

    TDeviceCore& FCore;
    TModuleWords FWords;
    QSet<quint16> FAcked;            // first registers of acknowledged writes
    QHash<quint16, QString> FFailed; // first register of a failed request: why
    QSet<quint16> FExceptions;       // first registers the module answered with an exception
    int FFailures = 0;
    int FUnanswered = 0;
    bool FLost = false;
    QString FLostText;
    QString FLastWarning;
    std::function<void(int, int)> FProgress;
};
