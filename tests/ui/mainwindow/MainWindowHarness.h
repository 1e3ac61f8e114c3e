#pragma once
#include "ModelSetup.h"
#include "SimLauncher.h"
#include "WaitUntil.h"
#include "app/AppPaths.h"
#include "ui/FrmMain.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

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
