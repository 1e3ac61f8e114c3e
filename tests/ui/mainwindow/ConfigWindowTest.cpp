// The parameter page's configuration buttons against vekio-sim: save, then load a
// changed file, whose preview lists exactly the differing rows.
#include "MainWindowHarness.h"

#include "config/ConfigFile.h"
#include "device/DeviceCore.h"
#include "ui/FrmConfigPreview.h"
#include "ui/FrmMainParamPage.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void Put(TConfigData& f, const QString& name, const QStringList& values)
{
    f.rows.removeIf([&name](const TConfigRow& r) { return r.name == name; });
    f.rows.append({name, values});
}

// With VEKIO_SCREENSHOT_DIR set the preview is shown and the screen saved for the
// README (under xvfb-run with QT_QPA_PLATFORM=xcb: the whole virtual screen).
void Screenshot(TFrmConfigPreview& d)
{
    const QString dir = qEnvironmentVariable("VEKIO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.repaint();
    QCoreApplication::processEvents();
    const QString path = QDir(dir).filePath(QStringLiteral("config-preview-zh.png"));
    if (qEnvironmentVariableIsSet("DISPLAY"))
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    else
        d.grab().save(path);
    d.hide();
}

TEST(ConfigWindow, SaveThenLoadPreviewsExactlyTheDifferingRows)
{
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(SetupOf(13).SimArgs())) << qPrintable(sim.Error());
    TWindowFixture f;
    const QString path = f.Files.filePath(QStringLiteral("module.json"));
    QStringList listed;
    QSet<QString> ticked;
    bool writeEnabled = false;
    bool confirm = true;
    TFrmMain::THooks hooks = TestHooks();
    hooks.AskConfigFile = [&path](bool) { return std::optional<QString>(path); };
    hooks.RunConfigPreview = [&](TFrmConfigPreview& d) {
        if (confirm)
            Screenshot(d);
        listed = d.RowNames();
        ticked = d.Chosen();
        writeEnabled = d.cxButtonsConfigPreview->button(QDialogButtonBox::Ok)->isEnabled();
        return confirm ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    TFrmMain& w = f.Make(SetupOf(13), 2052, hooks);
    ASSERT_TRUE(OpenAndRead(w, sim.Link()));
    TFrmMainParamPage* page = w.ParamPage();
    EXPECT_EQ(page->cxButtonSaveConfig->text(), QStringLiteral("保存配置…"));
    EXPECT_EQ(page->cxButtonLoadConfig->text(), QStringLiteral("载入配置…"));

    page->cxButtonSaveConfig->click();
    ASSERT_TRUE(f.LogText().contains(QStringLiteral("配置已保存到"))) << qPrintable(f.LogText());
    ConfigFile::TParsed file = ConfigFile::Load(path);
    ASSERT_TRUE(file.data) << qPrintable(file.error);

    // Loading the file just saved changes nothing and shows no preview.
    page->cxButtonLoadConfig->click();
    EXPECT_TRUE(listed.isEmpty());
    EXPECT_TRUE(f.LogText().contains(QStringLiteral("模块已具有"))) << qPrintable(f.LogText());

    Put(*file.data, QStringLiteral("cxMultiEditorRowtcpcPort"), {"6520"});
    Put(*file.data, QStringLiteral("cxMultiEditorRowDevname"), {"泵房-2"});
    Put(*file.data, QStringLiteral("cxMultiEditorRowOutStick"), {"2"});
    if (w.Core().Grid().Row(QStringLiteral("out-hold"))->Value(0) == QLatin1String("2"))
        Put(*file.data, QStringLiteral("cxMultiEditorRowOutStick"), {"3"});
    QString error;
    ASSERT_TRUE(ConfigFile::Save(path, *file.data, error)) << qPrintable(error);

    // Cancelled: nothing written.
    confirm = false;
    page->cxButtonLoadConfig->click();
    EXPECT_EQ(listed, (QStringList{"cxMultiEditorRowDevname", "cxMultiEditorRowOutStick", "cxMultiEditorRowtcpcPort"}));
    EXPECT_EQ(ticked, (QSet<QString>{"cxMultiEditorRowOutStick", "cxMultiEditorRowtcpcPort"})); // identity unticked
    EXPECT_TRUE(writeEnabled);
    EXPECT_NE(w.Core().Grid().Row(QStringLiteral("tcpc-port"))->Value(0), QStringLiteral("6520"));

    confirm = true;
    listed.clear();
    page->cxButtonLoadConfig->click();
    EXPECT_EQ(listed.size(), 3);
    // In the window's language, as every other log line.
    EXPECT_TRUE(f.LogText().contains(QStringLiteral("已验证：2 项已写入并验证"))) << qPrintable(f.LogText());
    EXPECT_TRUE(page->cxButtonLoadConfig->isEnabled());
    // The grid shows the module as read back: the ticked rows written, the name kept.
    EXPECT_EQ(w.Core().Grid().Row(QStringLiteral("tcpc-port"))->Value(0), QStringLiteral("6520"));
    EXPECT_NE(w.Core().Grid().Row(QStringLiteral("devname"))->Value(0), QStringLiteral("泵房-2"));
}

} // namespace
