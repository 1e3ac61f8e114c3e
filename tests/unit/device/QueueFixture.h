#pragma once
#include "RecordingView.h"
#include "device/IoPanelState.h"
#include "device/RequestBuilder.h"
#include "device/RequestQueue.h"
#include "device/ResponseDispatcher.h"
#include "device/ScanList.h"
#include "link/ModbusRtu.h"
#include "link/ProcessValues.h"
#include "model/GridModel.h"
#include "model/RegisterMap.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>
#include <functional>

// A link that records the frames sent (without their CRC) and paces as the serial
// line of the baud-rate text `baud` (or as TCP) would.
class TRecordingLink : public IRtuLink {
public:
    TRecordingLink(QList<QByteArray>& sent, const QString* baud) : FSent(sent), FBaud(baud) {}
    bool Ready() const override { return true; }
    bool Send(const QByteArray& frame) override
    {
        EXPECT_EQ(frame, AppendCrc(frame.left(frame.size() - 2)));
        if (!sendOk)
            return false; // nothing went out
        FSent.append(frame.left(frame.size() - 2));
        return true;
    }
    bool sendOk = true; // false: every Send fails, as on a connection not up
    int PacingMs(const TPacing& request) const override
    {
        return FBaud ? SerialPacingMs(TRequestQueue::BaudOf(*FBaud), request) : TcpPacingMs;
    }
    int SendHoldMs(const QByteArray&) override { return 0; }
    void RequestTimedOut() override {}
    TRichEditCtrl* LinkLog() const override { return nullptr; }

private:
    void LogReceived(const QByteArray&) override {}
    QList<QByteArray>& FSent;
    const QString* FBaud;
};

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

    TRecordingLink serialLink{serial, &baud};
    TRecordingLink tcpLink{tcp, nullptr};
    // The link in use follows the mode, as the device core's does.
    IRtuLink& Link() override { return G().GUseUart ? static_cast<IRtuLink&>(serialLink) : tcpLink; }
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
    int SendHoldMs(const TDataBind&) override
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
