/*
 * Turns panel states into lines of comma-separated text and writes them to a file the recorder
 * owns. Open starts a file with Header, then Append formats a Row and hands it to Write, which
 * carries the header out as well. Header and Row walk the same model counts and channel list in
 * the same order, so a change to one must be made in the other or the columns shift. A failed
 * Write closes the file, and Append then returns false until Open succeeds again.
 */
#include "IoCsvRecorder.h"

TIoCsvRecorder::TIoCsvRecorder(int model, const QList<TIoChannel>& channels) : FModel(model), FChannels(channels) {}

QString TIoCsvRecorder::Header() const
{
    QStringList cols{QStringLiteral("time"), QStringLiteral("address")};
    for (int n = 1; n <= TIoPanelState::DiCount(FModel); ++n)
        cols << QStringLiteral("DI%1").arg(n);
    for (int n = 1; n <= TIoPanelState::DoCount(FModel); ++n)
        cols << QStringLiteral("DO%1").arg(n);
    for (const TIoChannel& c : FChannels)
        cols << c.Title();
    return cols.join(QLatin1Char(','));
}

QString TIoCsvRecorder::Timestamp(const QDateTime& at)
{
    const QDateTime local = at.toLocalTime();
    // The offset is taken from the converted time, so it is the one in force at that moment,
    // daylight saving included. An offset of -12600 seconds gives 210 minutes, written as -03:30.
    const int offset = local.offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString TIoCsvRecorder::Row(const QDateTime& at, int address, const TIoPanelState& io) const
{
    QStringList cols{Timestamp(at), QString::number(address)};
    auto bit = [](bool on, bool known) { return !known ? QString() : on ? QStringLiteral("1") : QStringLiteral("0"); };
    for (int n = 1; n <= TIoPanelState::DiCount(FModel); ++n)
        cols << bit(io.Led(n), io.LedKnown(n));
    for (int n = 1; n <= TIoPanelState::DoCount(FModel); ++n)
        cols << bit(io.SwitchState(n).on, io.SwitchState(n).known);
    for (const TIoChannel& c : FChannels) {
        const TIoPanelState::Gauge g = IoChannels::GaugeOf(io, c);
        // A negative raw leaves the field empty, but the field is still added so that later
        // columns keep their place.
        cols << (g.raw >= 0 ? g.text : QString());
    }
    return cols.join(QLatin1Char(','));
}

TIoCsvRecorder::TOpenResult TIoCsvRecorder::Open(const QString& path, bool overwrite)
{
    Close();
    FFile.setFileName(path);
    // NewOnly fails on an existing file in the same call that creates it: no window
    // between the check and the creation.
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | (overwrite ? QIODevice::Truncate : QIODevice::NewOnly);
    if (!FFile.open(mode)) {
        FError = FFile.errorString();
        // Without overwrite, a failed open on a path that exists reports Exists, whatever the
        // cause was.
        return !overwrite && QFile::exists(path) ? Exists : Failed;
    }
    FRows = 0;
    if (!Write(Header()))
        return Failed;
    return Opened;
}

bool TIoCsvRecorder::Append(const QDateTime& at, int address, const TIoPanelState& io)
{
    if (!FFile.isOpen())
        return false;
    if (!Write(Row(at, address, io)))
        return false;
    ++FRows;
    return true;
}

bool TIoCsvRecorder::Write(const QString& line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    if (FFile.write(bytes) != bytes.size() || !FFile.flush()) {
        // Read the text before closing, because close resets the error string.
        FError = FFile.errorString();
        FFile.close();
        return false;
    }
    return true;
}

void TIoCsvRecorder::Close()
{
    if (FFile.isOpen())
        FFile.close();
}
