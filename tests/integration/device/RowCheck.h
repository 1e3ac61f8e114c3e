#pragma once
// Checks of a full read against the module's own registers, shared by the tests that
// read through peers of every kind.
#include "CoreHarness.h"
#include "Oracle.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>

// Until the queue runs empty, with an event loop that never sleeps: the timers of
// the gateway and of the core fire on time, as in the window.
inline bool WaitIdleLive(TDeviceCore& core, int ms)
{
    if (core.Queue().IsEmpty())
        return true;
    QEventLoop loop;
    QObject::connect(&core, &TDeviceCore::QueueIdle, &loop, &QEventLoop::quit);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return core.Queue().IsEmpty();
}

inline void ClearRows(TDeviceCore& core)
{
    for (const auto& row : core.Grid().Rows())
        for (int i = 0; i < row->EditorCount(); ++i)
            row->SetValue(i, QString());
}

// Rows that show a value show the module's value. Counts the rows the module's
// registers give a non-empty value, and how many of them show one.
struct TRowCount {
    int known = 0;
    int filled = 0;
};
inline TRowCount CheckRowsAgainstModule(TDeviceCore& core, TSimLauncher& sim, int model)
{
    sim.Stop();
    const QMap<quint16, quint16> regs = sim.Settings(model, 1);
    EXPECT_FALSE(regs.isEmpty());
    TRowCount n;
    for (const auto& row : core.Grid().Rows()) {
        if (!row->Visible() || !row->Binding())
            continue;
        const auto expected = ExpectedRow(*row->Binding(), regs);
        const auto empty = [](const QString& v) { return v.isEmpty(); };
        if (!expected || std::all_of(expected->begin(), expected->end(), empty))
            continue; // nothing to tell a read row from an unread one
        ++n.known;
        const QStringList values = row->Values().mid(0, expected->size());
        if (std::all_of(values.begin(), values.end(), empty))
            continue;
        ++n.filled;
        EXPECT_EQ(values, *expected) << row->Name().toStdString();
    }
    return n;
}
