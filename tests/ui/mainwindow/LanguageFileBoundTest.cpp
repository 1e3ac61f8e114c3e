// A Language.ini past the bounds (16 MiB, 1000 languages) leaves the window in the
// built-in translations, says so once in the log, and is not overwritten at close.
#include "MainWindowHarness.h"

#include "app/Localizer.h"
#include "ui/FrmMainToolbar.h"
#include "ui/LargeButton.h"

#include <QFile>
#include <QMenu>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

TEST(LanguageFileBound, TooManyLanguagesGiveTheDefaultAndOneWarning)
{
    TWindowFixture f;
    ASSERT_TRUE(f.Files.isValid());
    QString text = QStringLiteral("[2052]\r\nresCptActionUartQuery=\"MANY\"\r\n");
    for (qsizetype i = 1; i <= TLocalizer::MaxLanguages; ++i)
        text += QStringLiteral("[%1]\r\nresCptActionUartQuery=\"x\"\r\n").arg(100000 + i);
    const QByteArray bytes = QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)(text);
    const QString path = f.Paths().LanguageIniPath();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    TFrmMain& w = f.Make(SetupOf(11), 2052);
    // English and the built-in Chinese only.
    EXPECT_EQ(w.Toolbar()->dxBarPopupMenuLang->actions().size(), 2);
    EXPECT_EQ(w.Toolbar()->dxBarLargeButtonQuery->text(), QStringLiteral("读取参数"));
    const QString log = f.LogText();
    EXPECT_EQ(log.count(QStringLiteral("Language.ini")), 1) << qPrintable(log);

    w.close(); // a sole running copy writes the translations, but not over this file
    f.Window.reset();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}

} // namespace
