#pragma once
#include "RecordingView.h"
#include "device/GridModel.h"
#include "device/IoPanelState.h"
#include "device/RegisterMap.h"
#include "device/RequestBuilder.h"
#include "device/RequestQueue.h"
#include "device/ResponseDispatcher.h"
#include "device/ScanList.h"
#include "link/ModbusRtu.h"
#include "link/ProcessValues.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>
#include <functional>

// The queue and the dispatcher with a recording host, a manual send timer and a
// recording view: ticks happen when a test says so, never by the clock.
class TRecordingHost : public IQueueHost, public IDispatchHost {
public:
    QList<QByteArray> serial, tcp; // frames sent, without CRC
    QStringList warnings;
    int emptied = 0, scanLast = 0, gaveUp = 0, pauses = 0;
    QList<QPair<int, bool>> restored;
    QString baud = QStringLiteral("9600");
    int locale = 0;
    int hold = 0;                      // what SendHoldMs answers
    std::function<void()> onHoldAsked; // runs while the queue asks
    QList<QByteArray> timedOut, refused;
    QList<TReplySeen> seen;

    void SendSerial(const TDataBind& r) override { serial.append(r.ToSendBuf); }
    void SendTcp(const TDataBind& r) override { tcp.append(r.ToSendBuf); }
    QString BaudText() const override { return baud; }
    void WarnLog(const QString& text) override { warnings.append(text); }
    void QueueRanEmpty() override { ++emptied; }
    void ScanSentLast() override { ++scanLast; }
    void RestoreOutputSwitch(int n, bool on) override { restored.append({n, on}); }
    void GaveUp() override { ++gaveUp; }
    void ReadPause() override { ++pauses; }
    int LabelLocale() const override { return locale; }
    void TimedOut(const TDataBind& r) override { timedOut.append(r.ToSendBuf); }
    void Refused(const TDataBind& r) override { refused.append(r.ToSendBuf); }
    void ReplySeen(TReplySeen kind) override { seen.append(kind); }
    int SendHoldMs() override
    {
        if (onHoldAsked)
            onHoldAsked();
        return hold;
    }
};

class QueueFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        G().Reset();
        queue.Start(10);
    }
    void Bind(int model)
    {
        G().GSelectType = model;
        map.BindRegisters(model, G(), grid);
        io.SetModel(model);
    }
    // A read of a map entry / a grid row to device 1.
    void EnqueueRead(quint16 key, int devId = 1) { queue.Enqueue(RequestBuilder::Read(*map.Entry(key), devId)); }
    void EnqueueRowRead(const char* row, int devId = 1)
    {
        queue.Enqueue(RequestBuilder::Read(*grid.Row(QLatin1String(row))->Binding(), devId));
    }
    // A checked reply record as a channel hands it over.
    static TrModbusRtuRcv Reply(const QByteArray& frameWithoutCrc)
    {
        const auto r = AcceptResponse(AppendCrc(frameWithoutCrc));
        EXPECT_TRUE(r.has_value());
        return r.value_or(TrModbusRtuRcv{});
    }
    // A read reply carrying `data`.
    static TrModbusRtuRcv ReadReply(quint8 dev, quint8 code, const QByteArray& data)
    {
        QByteArray f;
        f.append(char(dev));
        f.append(char(code));
        f.append(char(data.size()));
        f.append(data);
        return Reply(f);
    }
    void Dispatch(const TrModbusRtuRcv& r) { dispatcher.ReceiveDataAndShow(nullptr, r); }

    TRecordingHost host;
    TManualTickTimer timer;
    TRequestQueue queue{host, timer};
    TGridModel grid;
    TRegisterMap map;
    TIoPanelState io;
    TScanList scan;
    TRecordingView view;
    TResponseDispatcher dispatcher{queue, grid, io, scan, view, host};
};

inline QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}
