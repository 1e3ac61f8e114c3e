#pragma once
// Runs one serial firmware upload against a boot loader and reads back what the
// simulator kept.
#include "SimLauncher.h"
#include "WaitUntil.h"
#include "firmware/FwSerialUpload.h"
#include "link/ProcessValues.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSerialPort>
#include <QSignalSpy>
#include <functional>

struct TUploadResult {
    bool finished = false; // Done came within the bound
    TeStatus status = sNoStart;
    int resends = 0;
    qint64 transferMs = 0; // from the loader's request of data to the end
    QStringList log;
};

// Bytes that hit every value the protocol cares about (SOH, EOT, ACK, NAK, CAN, 0x1A).
inline QByteArray TestImage(int size, quint32 seed)
{
    QRandomGenerator r(seed);
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = char(r.bounded(256));
    return image;
}

inline QByteArray Padded(const QByteArray& image)
{
    QByteArray p = image;
    p.append((128 - image.size() % 128) % 128, '\x1A');
    return p;
}

// `during` runs on every progress step (tests use it to make the loader misbehave).
inline TUploadResult RunUpload(const QString& port, const QByteArray& image, int boundMs,
                               const std::function<void(TFwSerialUpload&)>& during = {})
{
    TUploadResult r;
    TFwSerialUpload up;
    up.SetImage(image);
    QSignalSpy done(&up, &TFwSerialUpload::Done);
    QObject::connect(&up, &TFwSerialUpload::LogLine, [&](const QString& line) { r.log.append(line); });
    QElapsedTimer clock;
    QObject::connect(&up, &TFwSerialUpload::TransferStarted, [&] { clock.start(); });
    if (during)
        QObject::connect(&up, &TFwSerialUpload::ProgressChanged, [&] { during(up); });
    if (!up.Start(port)) {
        r.status = up.Status();
        return r;
    }
    up.Timer1Timer(); // wake the loader now rather than after the first 3 s
    r.finished = WaitUntil([&] { return done.count() > 0; }, boundMs);
    r.transferMs = clock.isValid() ? clock.elapsed() : 0;
    r.status = up.Status();
    r.resends = up.Resends();
    up.Stop();
    G().GSerialMode = smNormal;
    return r;
}

// The image the simulator's module `address` of `model` kept in its state file
// (after Terminate()).
inline QByteArray KeptImage(const QString& statePath, int model, int address)
{
    QFile f(statePath);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    const QJsonObject fw = QJsonDocument::fromJson(f.readAll())
                               .object()
                               .value("models")
                               .toObject()
                               .value(QString::number(model))
                               .toObject()
                               .value(QString::number(address))
                               .toObject()
                               .value("firmware")
                               .toObject();
    return QByteArray::fromBase64(fw.value("image").toString().toLatin1());
}

// Plays the boot menu up to "Y" on the simulator's line, as a terminal user would.
inline bool EnterXModem(const QString& port)
{
    QSerialPort line(port);
    if (!line.open(QIODevice::ReadWrite))
        return false;
    QByteArray seen;
    auto expect = [&](const QByteArray& send, const QByteArray& wanted) {
        line.write(send);
        return WaitUntil(
            [&] {
                line.waitForReadyRead(10);
                seen += line.readAll();
                return seen.contains(wanted);
            },
            10000);
    };
    const bool ok = expect("H", "'F': update firmware\r\n") && expect("F", "Sure to update, 'Y' or 'N'\r\n>");
    if (ok)
        line.write("Y");
    line.waitForBytesWritten(1000);
    return ok;
}
