#pragma once
// A minimal Modbus RTU master for the tests: writes a request with its CRC on any
// QIODevice (serial port or TCP socket) and collects the reply by the length its
// header announces, pumping the event loop until it is complete or a deadline passes.
#include "link/ModbusRtu.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QIODevice>
#include <QTimer>
#include <optional>

class TRtuClient {
public:
    explicit TRtuClient(QIODevice& device) : FDevice(device) {}

    void Send(const QByteArray& frameWithoutCrc) { FDevice.write(AppendCrc(frameWithoutCrc)); }
    void SendRaw(const QByteArray& bytes) { FDevice.write(bytes); }

    // The next complete reply (any bytes before it that cannot start one are kept in
    // `Junk()`), or nothing when the deadline passes first.
    std::optional<QByteArray> Next(int timeoutMs = 5000)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            FBuffer += FDevice.readAll();
            if (FBuffer.size() >= 5) {
                const int len = ExpectedReplyLength(FBuffer);
                if (len > 0 && FBuffer.size() >= len) {
                    const QByteArray frame = FBuffer.left(len);
                    FBuffer.remove(0, len);
                    return frame;
                }
            }
            if (deadline.hasExpired())
                return std::nullopt;
            // Sleep in the event loop until bytes come or a short tick passes.
            QEventLoop loop;
            QTimer tick;
            tick.setSingleShot(true);
            QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
            QObject::connect(&FDevice, &QIODevice::readyRead, &loop, &QEventLoop::quit);
            tick.start(int(qBound(qint64(1), deadline.remainingTime(), qint64(50))));
            loop.exec();
        }
    }

    std::optional<QByteArray> Transact(const QByteArray& frameWithoutCrc, int timeoutMs = 5000)
    {
        Send(frameWithoutCrc);
        return Next(timeoutMs);
    }

    QByteArray Pending() const { return FBuffer; }

private:
    QIODevice& FDevice;
    QByteArray FBuffer;
};
