#pragma once
#include "CliExit.h"
#include "CliOptions.h"
#include "CliView.h"
#include "log/MemoryLogPane.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class TDeviceCore;
struct TConfigData;
struct TConfigTarget;

// One run of vekio-cli: sets the device core up for the model, connects, runs the
// command on the same core objects the GUI uses, waits (bounded by the pacing) until
// its requests are done, prints the result and gives the exit status.
class TCliSession : public QObject {
    Q_OBJECT
public:
    using TExit = TCliExit;
    using enum TCliExit;

    explicit TCliSession(const TCliOptions& options);
    ~TCliSession() override;

    int Run();

private:
    bool Connect();
    int RunCommandLine();
    int RunRead();
    int RunSet();
    int RunCommand(const QString& button, const std::function<void()>& click, const char* what);
    int RunSetAddress();
    int RunIo();
    int RunDo();
    int RunScan();
    int RunRaw();
    int RunWatch();
    // One watch line: time, DI and DO bits, analog values with units.
    QString WatchLine(const QDateTime& at) const;
    void PrintStats();
    // CliReportLogic.cpp
    int RunReport();
    int RunLogic();
    // Reads the report and logic registers (only logic row `logicRow` when one is
    // given) and shows them in the core's report and logic state.
    bool ReadReportAndLogic(int logicRow = -1);
    int RunReportSet(const QString& channel);
    int RunLogicSet(int row);
    // CliConfig.cpp
    int RunConfig();
    int RunConfigSave(const QString& path);
    int RunConfigDiff(const QString& path);
    int RunConfigApply(const QString& path);
    int RunConfigClone(const QString& path);
    // What a clone from a search adds to its report: the search with the modules it
    // found, parts of the summary ("skipped (other model)": modules), and whether a
    // found module was left out that may be of the file's model.
    struct TCloneExtras {
        QJsonObject search;
        QList<std::pair<QString, QStringList>> summary;
        bool failed = false;
    };
    int CloneTo(const QString& path, const TConfigData& file, const QList<TConfigTarget>& targets,
                const TCloneExtras& extras);
    // CliCloneSearch.cpp
    int RunConfigCloneFromSearch(const QString& path, const TConfigData& file);

    // Runs the event loop until `done` holds or `ms` have passed; true when done.
    bool WaitFor(const std::function<bool()>& done, int ms);
    // Until the request queue is empty, within the time its requests may take.
    bool WaitIdle();
    // Exit status of the requests run so far; prints the reason of a failure.
    int Outcome();
    int Fail(int status, const QString& reason);
    void Print(const QJsonObject& json, const QString& table);
    void LogLine(const TMemoryLogPane::Line& line);

    TCliOptions FOpt;
    TMemoryLogPane FPane;
    TCliView FView;
    std::unique_ptr<TDeviceCore> FCore;
    QStringList FWarnings;
    QString FLost; // the warning of a lost connection
    bool FColour = false;
    bool FPrinted = false; // the command's result went out
};
