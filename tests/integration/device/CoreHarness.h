#pragma once
#include "ModelSetup.h"
#include "RecordingView.h"
#include "SimLauncher.h"
#include "WaitUntil.h"
#include "device/DeviceCore.h"
#include "link/ProcessValues.h"
#include "log/MemoryLogPane.h"
#include "model/ModelCatalog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <functional>
#include <memory>

// The simulator's transports for a test over TCP or over the pty.
inline TSimLauncher::TTransports SimTransports(bool tcp)
{
    return tcp ? TSimLauncher::TTransports::TcpOnly : TSimLauncher::TTransports::PtyAndTcp;
}

// A send timer that runs every interval four times faster (at least 20 ms): fault
// tests go through many time-outs without waiting seconds for each, and a reply
// still has more than a second before its request is given up.
class TFastTickTimer : public ITickTimer {
public:
    TFastTickTimer() : FTimer(10) {}
    void SetHandler(std::function<void()> h) override { FTimer.SetHandler(std::move(h)); }
    void SetInterval(int ms) override
    {
        FInterval = ms;
        FTimer.SetInterval(qMax(20, ms / 4));
    }
    int Interval() const override { return FInterval; }
    void SetEnabled(bool on) override { FTimer.SetEnabled(on); }
    bool Enabled() const override { return FTimer.Enabled(); }

private:
    TQtTickTimer FTimer;
    int FInterval = 10;
};

// The device core for one model against a vekio-sim, over TCP or the pty.
class CoreHarness {
public:
    explicit CoreHarness(int model, std::unique_ptr<ITickTimer> sendTimer = nullptr) : Model(model)
    {
        G().Reset();
        G().GDelaySend = 1;
        SetupOf(model).ApplyFlags();
        Core = std::make_unique<TDeviceCore>(View, &Pane, std::move(sendTimer));
        Core->ApplyModel(model);
    }

    QStringList SimArgs(const QStringList& more = {}) const { return SetupOf(Model).SimArgs() + more; }

    bool UseTcp(quint16 port, int id = 1) { return Core->UseNetModule(QStringLiteral("127.0.0.1"), port, id, 5000); }

    bool UseSerial(const QString& link, int id = 1, const QString& baud = QStringLiteral("115200"))
    {
        return Core->UseSerialPort(link, id, baud);
    }

    // Until the queue is empty (generous: a time-out takes three ticks).
    bool WaitIdle(int ms = 60000)
    {
        return WaitUntil([this] { return Core->Queue().IsEmpty(); }, ms);
    }

    const int Model;
    TMemoryLogPane Pane;
    TRecordingView View;
    std::unique_ptr<TDeviceCore> Core;
};
