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
            // The module's labels in the table, under the key of their value in the JSON: the
            // window's caption, then what the module reported.
            const CliRun table = Cli(QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.Port())} +
                                     setup.SimArgs() + QStringList{"--lang", l.lang, "read"});
            ASSERT_EQ(table.status, 0) << what << ": " << table.err.toStdString();
            const QStringList lines = QString::fromUtf8(table.out).split(QLatin1Char('\n'));
            const QJsonObject module = read.value("module").toObject();
            const struct {
                const char* key;
                const char* label;
            } labels[] = {{"firmware", "cxLabel1"}, {"name", "cxLabel3"}, {"hardware", "cxLabel6"}};
            for (const auto& k : labels) {
                const QLabel* label = w.IoPage()->findChild<QLabel*>(QLatin1String(k.label));
                ASSERT_TRUE(label) << what << ", " << k.label;
                EXPECT_FALSE(label->text().isEmpty()) << what << ", " << k.label;
                const QString want = QStringLiteral("  %1  %2%3")
                                         .arg(QLatin1String(k.key), -8)
                                         .arg(label->text(), module.value(QLatin1String(k.key)).toString());
                EXPECT_TRUE(lines.contains(want)) << what << ": no line \"" << want.toStdString() << "\"\n"
                                                  << table.out.toStdString();
            }
        }
    }
}

} // namespace
