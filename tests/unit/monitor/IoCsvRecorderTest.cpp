#include "monitor/IoCsvRecorder.h"
#include "PanelEntry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

namespace {

// LAMDA-NW with both voltage channels and the temperature: DI 1 and 3 on, DO 2 on,
// DO 4 never read.
TIoPanelState LamdaState()
{
    TIoPanelState io;
    io.SetModel(13);
    io.ShowPanelDI(PanelEntry(13, TPanelDI, 32), QByteArray::fromHex("05"));
    io.ShowPanelDO(PanelEntry(13, TPanelDO, 0), QByteArray::fromHex("02"));
    io.SetSwitch(4, false); // shown off, but the module has not said so
    io.ShowPanelAI(PanelEntry(13, TPanelAI, 88), QByteArray::fromHex("12f718c2")); // 4855 mV, 6338 mV
    io.ShowPanelAI(PanelEntry(13, TPanelAI, 80), QByteArray::fromHex("3106"));     // 12550 -> 25.50
    return io;
}

const QList<TIoChannel> kLamdaChannels{IoChannels::All()[0], IoChannels::All()[1], IoChannels::All()[8]};

TEST(IoCsvRecorderTest, HeaderAndRowNameEveryColumnWithItsUnit)
{
    const TIoCsvRecorder rec(13, kLamdaChannels);
    EXPECT_EQ(rec.Header(), QStringLiteral("time,address,DI1,DI2,DI3,DI4,DO1,DO2,DO3,DO4,voltage 1 (V),"
                                           "voltage 2 (V),temperature 1 (℃)"));
    const QDateTime at(QDate(2026, 12, 15), QTime(8, 1, 2, 345), QTimeZone(3600));
    TIoPanelState io = LamdaState();
    const QStringList row = rec.Row(at, 7, io).split(QLatin1Char(','));
    const QString stamp = TIoCsvRecorder::Timestamp(at);
    // Local time of this machine, with its offset: the same instant either way.
    EXPECT_EQ(QDateTime::fromString(stamp, Qt::ISODateWithMs), at) << stamp.toStdString();
    EXPECT_EQ(stamp.size(), 29) << stamp.toStdString();
    EXPECT_EQ(row.mid(1), (QStringList{"7", "1", "0", "1", "0", "0", "1", "0", "0", "4.855", "6.338", "25.50"}));

    // Unread states and values are empty fields, not zeroes.
    TIoPanelState fresh;
    fresh.SetModel(13);
    EXPECT_EQ(rec.Row(at, 1, fresh).section(QLatin1Char(','), 1), QStringLiteral("1,,,,,,,,,,,"));
}

// A model without inputs has no DI column, only its sixteen outputs.
TEST(IoCsvRecorderTest, SigmaHasNoInputColumns)
{
    const TIoCsvRecorder rec(15, {});
    EXPECT_EQ(rec.Header(), QStringLiteral("time,address,DO1,DO2,DO3,DO4,DO5,DO6,DO7,DO8,DO9,DO10,DO11,DO12,DO13,"
                                           "DO14,DO15,DO16"));
}

TEST(IoCsvRecorderTest, FileIsNeverOverwrittenUnlessAskedAndEachRowIsOnDisk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rec.csv"));
    const TIoPanelState io = LamdaState();
    const QDateTime at = QDateTime::currentDateTime();
    {
        TIoCsvRecorder rec(13, kLamdaChannels);
        ASSERT_EQ(rec.Open(path), TIoCsvRecorder::Opened) << rec.Error().toStdString();
        ASSERT_TRUE(rec.Append(at, 1, io));
        // Read back while the recorder is still open: flushed already.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().count('\n'), 2);
        EXPECT_EQ(rec.Rows(), 1);
    }
    TIoCsvRecorder second(13, kLamdaChannels);
    EXPECT_EQ(second.Open(path), TIoCsvRecorder::Exists);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_FALSE(second.Append(at, 1, io));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().count('\n'), 2); // untouched
    f.close();
    ASSERT_EQ(second.Open(path, true), TIoCsvRecorder::Opened);
    second.Close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), (second.Header() + QLatin1Char('\n')).toUtf8());

    TIoCsvRecorder nowhere(13, kLamdaChannels);
    EXPECT_EQ(nowhere.Open(dir.filePath(QStringLiteral("no/such/dir.csv"))), TIoCsvRecorder::Failed);
}

} // namespace
