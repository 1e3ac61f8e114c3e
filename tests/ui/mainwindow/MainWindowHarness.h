#pragma once
#include "app/AppPaths.h"
#include "ui/FrmMain.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

// A vekio-sim run: one line (a pseudo-terminal with a stable link) and RTU over TCP
// on a free loopback port; started and waited for with a deadline, stopped at the end.
class TSimRun {
public:
    explicit TSimRun(const QString& simPath);
    ~TSimRun();

    // `args`: model, sensors and addresses; the link, the port and the state file
    // are added here. False with the reason in Error() when it does not come up.
    bool Start(const QStringList& args);
    void Stop();

    QString Link() const { return FDir.path() + QStringLiteral("/tty"); }
    quint16 Port() const { return FPort; }
    QString Error() const { return FError; }

private:
    QString FSimPath;
    QTemporaryDir FDir;
    QProcess FProc;
    quint16 FPort = 0;
    QString FError;
};

// The model, its analog channel flags and the sensors to start the simulator with.
struct TModelSetup {
    int model;
    QList<bool> voltage; // channel n measures voltage (the others current), channels 1..4
    QStringList SimArgs() const;
    void ApplyFlags() const;
};
// The nine models with the sensors the screenshots and tests use.
QList<TModelSetup> AllModelSetups();
TModelSetup SetupOf(int model);

// Runs the event loop until `done` holds or `ms` have passed; true when done.
bool WaitUntil(const std::function<bool()>& done, int ms);

// Fresh process-wide state for a window of `model` (0: none chosen) in `locale`
// (2052 Chinese, 0 English), its files in `dir`: the resource strings registered,
// default settings, the model and channel flags set.
void ResetProgramState(const TModelSetup& setup, qint32 locale);
// Hooks of a test window: one running copy, a Chinese system, no dialogs of its own.
TFrmMain::THooks TestHooks();

// One Modbus request to the simulator over its TCP port, as an independent peer of
// the window: `frame` without CRC; the reply frame (CRC included) or nothing.
std::optional<QByteArray> SimRequest(quint16 port, const QByteArray& frame);
// Bits 0..count-1 of a coil (function 1) or input (function 2) read of module 1.
std::optional<QList<bool>> SimBits(quint16 port, int function, int start, int count);

// A window on fresh files in a temporary directory, shown (its first showing runs).
struct TWindowFixture {
    QTemporaryDir Files;
    std::unique_ptr<TFrmMain> Window;
    TAppPaths Paths() const { return TAppPaths(Files.path(), Files.path()); }
    TFrmMain& Make(const TModelSetup& setup, qint32 locale, TFrmMain::THooks hooks = TestHooks());
    // The log pane's text as it is now.
    QString LogText() const;
};

// Opens the simulator's line in the window, chooses device `id` and runs "读取参数",
// waiting until the queue is empty. False when the port does not open or the read
// does not finish in time.
bool OpenAndRead(TFrmMain& window, const QString& link, int id = 1);
