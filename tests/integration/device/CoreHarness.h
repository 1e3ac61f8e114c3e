#pragma once
#include "RecordingView.h"
#include "SimProcess.h"
#include "device/DeviceCore.h"
#include "device/ModelCatalog.h"
#include "link/ProcessValues.h"
#include "log/MemoryLogPane.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <functional>
#include <memory>

// Polls `done` with the event loop running until it holds or `ms` pass.
inline bool WaitUntil(const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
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

// The sensor choices the harness runs each model with.
inline QString SensorsOf(int model)
{
    switch (model) {
    case 13: return QStringLiteral("voltage");
    case 14: return QStringLiteral("current");
    case 17:
    case 18: return QStringLiteral("current,voltage,voltage,current");
    case 19: return QStringLiteral("voltage");
    default: return QString();
    }
}

inline QList<ModelCatalog::TSensor> ChoicesOf(int model)
{
    QList<ModelCatalog::TSensor> out;
    for (const QString& s : SensorsOf(model).split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.append(s == QLatin1String("current") ? ModelCatalog::TSensor::Current : ModelCatalog::TSensor::Voltage);
    return out;
}

// The device core for one model against a vekio-sim, over TCP or the pty.
class CoreHarness {
public:
    explicit CoreHarness(int model, std::unique_ptr<ITickTimer> sendTimer = nullptr) : Model(model)
    {
        G().Reset();
        G().GDelaySend = 1;
        ModelCatalog::TChannelFlags flags;
        ModelCatalog::SensorFlags(model, ChoicesOf(model), flags);
        ModelCatalog::ApplyChannelFlags(flags);
        Core = std::make_unique<TDeviceCore>(View, &Pane, std::move(sendTimer));
        Core->ApplyModel(model);
    }

    QStringList SimArgs(const QStringList& more = {}) const
    {
        QStringList a{QStringLiteral("--model"), QString::number(Model)};
        if (!SensorsOf(Model).isEmpty())
            a << QStringLiteral("--sensors") << SensorsOf(Model);
        return a + more;
    }

    bool UseTcp(quint16 port, int id = 1)
    {
        Core->ActionUseTcpExecute();
        G().GDevIp = QStringLiteral("127.0.0.1");
        G().GNetPort = port;
        G().GDevId = id;
        Core->SetNetLookupText(G().GDevIp);
        Core->SetNetDeviceLookup([id](const QString&) { return std::optional<int>(id); });
        Core->ClientSocket1().Connect(G().GDevIp, port);
        return WaitUntil([this] { return Core->ClientSocket1().IsConnected(); }, 5000);
    }

    bool UseSerial(const QString& link, int id = 1, const QString& baud = QStringLiteral("115200"))
    {
        Core->ActionUseUartExecute();
        Core->cxTextEditUartPropertiesChange(QString::number(id));
        return Core->ActionUartOpenExecute(link, baud, QStringLiteral("None"), QStringLiteral("_8"),
                                           QStringLiteral("_1"));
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
