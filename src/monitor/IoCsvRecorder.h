#pragma once
#include "device/IoChannels.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>

// The IO recording: one CSV row per refresh with the local time (ISO 8601, with
// milliseconds and offset), the device address, every DI and DO as 0/1 (empty while
// unknown) and every active analog value in its unit, under a header that names the
// columns and units. Each row is flushed as it is written, so a crash loses at most
// that row. An existing file is never overwritten unless the caller says so.
class TIoCsvRecorder {
public:
    enum TOpenResult { Opened, Exists, Failed };

    TIoCsvRecorder(int model, const QList<TIoChannel>& channels);

    QString Header() const;
    QString Row(const QDateTime& at, int address, const TIoPanelState& io) const;
    // "2026-12-15T08:01:02.345+01:00"
    static QString Timestamp(const QDateTime& at);

    // Creates `path` and writes the header. Exists (nothing touched) when the file is
    // there and `overwrite` is false.
    TOpenResult Open(const QString& path, bool overwrite = false);
    // Writes one row and flushes it; false (recording stops) on a write error.
    bool Append(const QDateTime& at, int address, const TIoPanelState& io);
    void Close();
    bool IsOpen() const { return FFile.isOpen(); }
    QString Path() const { return FFile.fileName(); }
    QString Error() const { return FError; }
    int Rows() const { return FRows; }
    const QList<TIoChannel>& Channels() const { return FChannels; }

private:
    bool Write(const QString& line);

    int FModel;
    QList<TIoChannel> FChannels;
    QFile FFile;
    QString FError;
    int FRows = 0;
};
