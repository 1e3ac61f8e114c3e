// The serial upgrade window as a user meets it: captions in both languages, the
// steps, and an upload into the simulator's boot loader with its percentage.
#include "ui/FrmFwUp.h"
#include "PtyPair.h"
#include "SimLauncher.h"
#include "WaitUntil.h"
#include "app/LanguageFile.h"
#include "app/ResCatalogue.h"
#include "app/ResOwnCatalogue.h"
#include "app/ResourceStrings.h"
#include "link/ProcessValues.h"
#include "log/RichEditCtrl.h"
#include "ui/LogPaneWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Builds the full table from the built-in Chinese texts, so the tests need no language file.
TrLanguage Chinese()
{
    TrLanguage zh;
    zh.LocaleId = 2052;
    for (int i = 0; i < ResCount; ++i)
        zh.Translations[ResKey(TRes(i))] = ResChinese(TRes(i));
    return zh;
}

// The state behind G() and ResourceStrings() and the ShowStream flag outlive a single test. They
// are reset on both sides, so that a language or serial mode left by one test does not change what
// the next one sees.
class FrmFwUpFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        G().Reset();
        ResourceStrings().Reset();
        ResourceStrings().RegisterCustomStrings();
    }
    void TearDown() override
    {
        ResourceStrings().Reset();
        G().Reset();
        ShowStream = true;
    }
    static QString LogText(TFrmFwUp& w)
    {
        // Lines still waiting in the log pane are flushed first; otherwise a check right after a
        // click could miss them.
        w.cxRichEditLog->FlushPending();
        return w.cxRichEditLog->toPlainText();
    }
};

} // namespace

// Runs the same checks on the default strings (no language) and on the Chinese table.
TEST_F(FrmFwUpFixture, CaptionsAndStepsInBothLanguages)
{
    struct Case {
        std::optional<TrLanguage> language;
        const char* title;
        const char* port;
        const char* path;
        const char* button;
        const char* status;
        const char* firstStep;
    };
    const Case cases[] = {
        {std::nullopt, "FW Update", "Serial Port:", "FW path:", "Start Update", "Not Start", "[Update Step]"},
        {Chinese(), "固件升级", "串口号：", "固件路径：", "开始升级", "未开始", "【升级步骤】"},
    };
    for (const Case& c : cases) {
        // Set before the window is made, so this covers the captions of a new window, not of one
        // switched while open. The pointer refers to the table inside `cases`, which outlives each
        // window.
        ResourceStrings().Retranslate(c.language ? &*c.language : nullptr);
        TFrmFwUp w;
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(w.findChild<QLabel*>("cxLabelComNo")->text(), QString::fromUtf8(c.port));
        EXPECT_EQ(w.findChild<QLabel*>("cxLabel1")->text(), QString::fromUtf8(c.path));
        EXPECT_EQ(w.findChild<QPushButton*>("cxButtonFwUp")->text(), QString::fromUtf8(c.button));
        EXPECT_EQ(w.findChild<QLabel*>("RzStatusPane1")->text(), QString::fromUtf8(c.status));
        const QStringList lines = LogText(w).split('\n');
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(lines[0], QString::fromUtf8(c.firstStep));
        EXPECT_EQ(w.cxRichEditLog->font().pixelSize(), 21);
    }
}

// Follows one window through port list, path hint, image limit and a failed opening; the later
// steps build on the image file written in between.
TEST_F(FrmFwUpFixture, PathHintPortFailureAndTooLargeImage)
{
    TFrmFwUp w;
    // A press on the port box's text refills its list with the ports present, keeping the text.
    w.cxComboBoxComNo->addItem(QStringLiteral("gone-port"));
    w.cxComboBoxComNo->setEditText(QStringLiteral("typed"));
    QTest::mouseClick(w.cxComboBoxComNo->lineEdit(), Qt::LeftButton);
    // The added entry stands for a port that has gone; finding it now would mean that the click
    // did not refill the list.
    EXPECT_EQ(w.cxComboBoxComNo->findText(QStringLiteral("gone-port")), -1);
    // The ports depend on the machine, so the count is compared with a fresh listing and not with
    // a fixed number.
    EXPECT_EQ(w.cxComboBoxComNo->count(), GetComNames().size());
    EXPECT_EQ(w.cxComboBoxComNo->currentText(), QStringLiteral("typed"));

    w.cxButtonEditFile->setText(QStringLiteral("/tmp/some.bin"));
    EXPECT_EQ(w.cxButtonEditFile->toolTip(), QStringLiteral("/tmp/some.bin"));

    QTemporaryDir dir;
    const QString big = dir.filePath("big.bin");
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    // The image has 4096 bytes: a limit of 4095 refuses it by one byte, while 4096 further down
    // just lets it in.
    w.Upload().SetMaxImageBytes(4095);
    w.ChooseImage(big);
    EXPECT_FALSE(w.Upload().HasImage());
    // The log has to name the size, so the user can tell why the file was refused.
    EXPECT_TRUE(LogText(w).contains("4096")) << qPrintable(LogText(w));

    // With an image that fits, the port is what fails.
    w.Upload().SetMaxImageBytes(4096);
    w.ChooseImage(big);
    ASSERT_TRUE(w.Upload().HasImage());
    // A name inside the new temporary directory exists on no machine, so opening it fails whatever
    // ports are present.
    w.cxComboBoxComNo->setEditText(dir.filePath("no-such-port"));
    QTest::mouseClick(w.cxButtonFwUp, Qt::LeftButton);
    EXPECT_EQ(w.RzStatusPane1->text(), QStringLiteral("Serial port open failed"));
    EXPECT_EQ(w.FeStatus(), sCommErr);
}

// The loader erases its flash once its menu is answered: "Start Update" goes to the
// port only with an image read from the path box as it stands, and says which.
TEST_F(FrmFwUpFixture, StartNeedsAReadableImageFromThePathBoxAndNamesIt)
{
    QTemporaryDir dir;
    // The file closes when the lambda returns, so its bytes are on disk before the window reads
    // it.
    auto file = [&](const char* name, int size) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(size, 'g'));
        return path;
    };
    const QString good = file("good.bin", 1000), empty = file("empty.bin", 0), missing = dir.filePath("gone.bin");
    struct Case {
        const char* name;
        QString chosen;    // through the file dialog
        const char* typed; // then in the path box (nullptr: left as chosen)
        bool starts;
        QString says;
    };
    // Four refusals and one start, each with the text the log must show. The good image of 1000
    // bytes makes 8 blocks of 128: seven full ones hold 896 bytes and the last takes the other
    // 104.
    const Case cases[] = {
        {"an empty file", empty, nullptr, false, "empty.bin is empty"},
        {"a file that cannot be read", missing, nullptr, false, "Cannot read firmware file " + missing},
        {"the path box emptied after a good image", good, "", false, "Please choose the firmware file first"},
        {"an unreadable path typed over a good image", good, "/nonexistent/fw.bin", false, "/nonexistent/fw.bin"},
        {"a good image", good, nullptr, true, "Firmware file to send: " + good + " (1000 bytes, 8 blocks)"},
    };
    for (const Case& c : cases) {
        // A fresh line and window for each case, so no byte, image or log text is carried over
        // from the one before.
        TPtyPair line;
        ASSERT_TRUE(line.IsOpen());
        TFrmFwUp w;
        w.ChooseImage(c.chosen);
        // An empty string is not a null pointer, so the case with "" does clear the box.
        if (c.typed)
            w.cxButtonEditFile->setText(QString::fromUtf8(c.typed));
        w.cxComboBoxComNo->setEditText(line.SlavePath());
        QTest::mouseClick(w.cxButtonFwUp, Qt::LeftButton);
        EXPECT_TRUE(LogText(w).contains(c.says)) << c.name << ": " << qPrintable(LogText(w));
        // The port must stay closed after a refusal; that keeps the loader from being answered
        // without an image.
        EXPECT_EQ(w.Upload().MyComm().OpenStatus(), c.starts) << c.name;
        EXPECT_EQ(w.RzStatusPane1->text(), c.starts ? QStringLiteral("Please repower") : QStringLiteral("Not Start"))
            << c.name;
        // The reminder tick: the wake-up byte reaches the line only from a started upload.
        w.Upload().Timer1Timer();
        // The started case allows up to 5 s for the byte; the refused ones read without waiting
        // and must find nothing.
        EXPECT_EQ(line.Read(1, c.starts ? 5000 : 0), c.starts ? QByteArray("H") : QByteArray()) << c.name;
        w.Upload().Stop();
        // The mode is shared through G(), and the fixture resets it between tests, not between the
        // cases of this loop.
        G().GSerialMode = smNormal;
    }
}

// The whole path, from the button through a pty line to the simulator and back to the status
// panes.
TEST_F(FrmFwUpFixture, UploadIntoTheSimulatorShowsStepsPercentAndSuccess)
{
    TSimLauncher sim;
    // The default transports include a pty line; its link serves as the serial port below.
    ASSERT_TRUE(sim.Start({"--model", "LAMDA-NW", "--bootloader"})) << qPrintable(sim.Error());
    QTemporaryDir dir;
    const QString path = dir.filePath("fw.bin");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 12801 bytes: 100 full blocks of 128 and one byte over, so a short last block has to get
    // through as well.
    f.write(QByteArray(100 * 128 + 1, '\x5A'));
    f.close();

    TFrmFwUp w;
    w.show();
    w.ChooseImage(path);
    w.cxComboBoxComNo->setEditText(sim.Link());
    QStringList statuses;
    // Records the text the user sees at each change, not the status value. Qt calls slots in the
    // order they were connected, so those the window connected in its constructor run before this
    // one.
    QObject::connect(&w.Upload(), &TFwSerialUpload::StatusChanged,
                     [&](TeStatus) { statuses.append(w.RzStatusPane1->text()); });
    QTest::mouseClick(w.cxButtonFwUp, Qt::LeftButton);
    EXPECT_EQ(w.RzStatusPane1->text(), QStringLiteral("Please repower"));
    // The window wakes the loader after 3 s and reminds the user in its log.
    ASSERT_TRUE(WaitUntil([&] { return w.FeStatus() == sSucceed || w.FeStatus() == sFail; }, 60000));
    // The wait also ends on failure, so a broken upload is reported here with its log instead of
    // running into the 60 s limit.
    EXPECT_EQ(w.FeStatus(), sSucceed) << qPrintable(LogText(w));
    EXPECT_EQ(w.RzStatusPane1->text(), QStringLiteral("Update success and repower"));
    EXPECT_EQ(w.RzProgressStatus1->text(), QStringLiteral("100%"));
    EXPECT_TRUE(LogText(w).contains("Please push [Reload] and repower"));
    // Compares the full list, so a skipped, repeated or additional status fails the test even when
    // the upload succeeds.
    EXPECT_EQ(statuses, (QStringList{"Please repower", "Please wait patiently...", "Update success and repower"}));
}

TEST_F(FrmFwUpFixture, LaunchSilencesTrafficLinesAndRestoresThem)
{
    // Never opened, so the launch has no main port to close.
    TCommCtrl mainComm;
    bool closed = false;
    bool silencedInside = false;
    // RunSerialFirmwareUpgrade blocks while its modal window is open. The timer is set beforehand
    // and fires inside that window's event loop, where it notes the flag and closes the window;
    // without it the call would not return.
    QTimer::singleShot(0, [&] {
        silencedInside = !ShowStream;
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    // Starts as true, so that both the silencing and the restoring are visible changes.
    ShowStream = true;
    RunSerialFirmwareUpgrade(nullptr, mainComm, [&] { closed = true; });
    // It began as false, so this also fails when the timer did not fire during the call.
    EXPECT_TRUE(silencedInside);
    EXPECT_TRUE(ShowStream);
    EXPECT_FALSE(closed); // the main port was not open
}
