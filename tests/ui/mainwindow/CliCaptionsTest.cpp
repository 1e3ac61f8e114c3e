// vekio-cli shows each parameter row and module label with the caption the window
// shows it with, in both languages and on every model: the two read the one caption
// map and catalogue.
#include "CliRunner.h"
#include "MainWindowHarness.h"

#include "ui/FrmMainIoPage.h"
#include "ui/FrmMainParamPage.h"
#include "ui/VerticalGrid.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// The grid may wrap a caption at a line break; the command line prints it on one line.
QString OneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.trimmed();
}

TEST(CliCaptions, EveryRowAndLabelOfTheCommandLineReadsAsInTheWindow)
{
    const struct {
        qint32 locale; // of the window
        const char* lang;
    } languages[] = {{0, "en"}, {2052, "zh"}};
    for (const TModelSetup& setup : AllModelSetups()) {
        TSimLauncher sim;
        ASSERT_TRUE(sim.Start(setup.SimArgs(), TSimLauncher::TTransports::TcpOnly)) << sim.Error().toStdString();
        for (const auto& l : languages) {
            const std::string what = QStringLiteral("model %1, %2").arg(setup.model).arg(l.lang).toStdString();
            const CliRun r = Cli(QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.Port())} +
                                 setup.SimArgs() + QStringList{"--lang", l.lang, "--json", "read"});
            ASSERT_EQ(r.status, 0) << what << ": " << r.err.toStdString();
            const QJsonObject read = QJsonDocument::fromJson(r.out).object();
            const QJsonArray rows = read.value("rows").toArray();
            ASSERT_GT(rows.size(), 5) << what;

            TWindowFixture f;
            TFrmMain& w = f.Make(setup, l.locale);
            TVerticalGrid* grid = w.ParamPage()->cxVerticalGridParams;
            for (const QJsonValue& v : rows) {
                const QString row = v.toObject().value("row").toString();
                EXPECT_EQ(v.toObject().value("caption").toString(), OneLine(grid->EditorCaption(row, 0)))
                    << what << ", " << row.toStdString();
            }
            // The module's labels: the window's caption, then what the module reported.
            const QJsonObject labels = read.value("labels").toObject();
            int compared = 0;
            for (const char* name : {"cxLabel1", "cxLabel3", "cxLabel6"}) {
                const QLabel* label = w.IoPage()->findChild<QLabel*>(QLatin1String(name));
                if (!labels.contains(QLatin1String(name)) || !label)
                    continue;
                ++compared;
                EXPECT_FALSE(label->text().isEmpty()) << what << ", " << name;
                EXPECT_TRUE(labels.value(QLatin1String(name)).toString().startsWith(label->text()))
                    << what << ", " << name << ": " << labels.value(QLatin1String(name)).toString().toStdString()
                    << " / " << label->text().toStdString();
            }
            EXPECT_GE(compared, 2) << what;
        }
    }
}

} // namespace
