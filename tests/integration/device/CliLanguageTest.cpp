// vekio-cli prints in one language: --lang, else the locale of the environment (LC_ALL,
// then LC_MESSAGES, then LANG). Row captions, labels, table headings and failure
// reasons all follow it.
#include "CliRunner.h"
#include "SimLauncher.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

enum class TLang { English, Chinese };

// What the run shows of each kind of text in the two languages.
struct TExpected {
    const char* devnameCaption;
    const char* addressCaption;
    const char* label1;
    const char* badInput;    // the core's warning for a refused value
    const char* cannotReach; // the command line's own reason
    QStringList headings;    // lines of the read table
};

const TExpected& Expected(TLang lang)
{
    static const TExpected english{"Device Name",
                                   "Modbus Address(1-253)",
                                   "MCU Software Version:V",
                                   "The characters entered are not valid!",
                                   "cannot connect to 127.0.0.1:",
                                   {"LAMDA-NW, device 1", "Parameters", "Module", "IO", "Registers", "Timeouts: 0"}};
    static const TExpected chinese{
        "设备名称",           "主从机地址(1-253)",     "MCU软件版本:V",
        "输入的字符不合理！", "无法连接到 127.0.0.1:", {"LAMDA-NW，设备 1", "参数", "模块", "IO", "寄存器", "超时：0"}};
    return lang == TLang::English ? english : chinese;
}

const QRegularExpression kCjk(QStringLiteral("[\\x{3000}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));

QString Caption(const QJsonObject& read, const char* row)
{
    for (const QJsonValue& v : read.value("rows").toArray())
        if (v.toObject().value("row").toString() == QLatin1String(row))
            return v.toObject().value("caption").toString();
    return {};
}

TEST(CliLanguage, OptionThenEnvironmentChooseTheLanguageOfEverythingPrinted)
{
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "LAMDA-NW", "--sensors", "voltage"}, TSimLauncher::TTransports::TcpOnly))
        << sim.Error().toStdString();
    const QStringList module{
        "--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.Port()), "--model", "LAMDA-NW", "--sensors", "voltage"};
    const QStringList nobody{"--tcp",     QStringLiteral("127.0.0.1:%1").arg(TSimLauncher::UnusedPort()),
                             "--model",   "LAMDA-NW",
                             "--sensors", "voltage"};

    const struct {
        QStringList args;
        QStringList env;
        TLang lang;
    } cases[] = {
        {{}, {}, TLang::English}, // no locale at all
        {{}, {"LANG=zh_CN.UTF-8"}, TLang::Chinese},
        {{}, {"LANG=zh_TW.Big5"}, TLang::Chinese},
        {{}, {"LANG=C.UTF-8"}, TLang::English},
        {{}, {"LANG=POSIX"}, TLang::English},
        {{}, {"LANG=en_US.UTF-8", "LC_MESSAGES=zh_CN.UTF-8"}, TLang::Chinese}, // LC_MESSAGES before LANG
        {{}, {"LANG=zh_CN.UTF-8", "LC_MESSAGES=C"}, TLang::English},
        {{}, {"LC_ALL=C", "LC_MESSAGES=zh_CN.UTF-8", "LANG=zh_CN.UTF-8"}, TLang::English}, // LC_ALL first
        {{}, {"LC_ALL=zh_CN.GB18030", "LANG=en_GB.UTF-8"}, TLang::Chinese},
        {{}, {"LC_ALL=", "LC_MESSAGES=", "LANG=zh_CN.UTF-8"}, TLang::Chinese}, // empty means not set
        {{"--lang", "en"}, {"LC_ALL=zh_CN.UTF-8"}, TLang::English},            // the option overrides
        {{"--lang", "zh"}, {"LANG=C"}, TLang::Chinese},
        {{"--lang=ZH"}, {}, TLang::Chinese},
        {{"-lang", "en"}, {"LANG=zh_CN.UTF-8"}, TLang::English},
    };
    for (const auto& c : cases) {
        const TExpected& want = Expected(c.lang);
        const std::string what = (c.args + c.env).join(' ').toStdString();

        const CliRun json = Cli(module + c.args + QStringList{"--json", "read"}, 60000, c.env);
        ASSERT_EQ(json.status, 0) << what << ": " << json.err.toStdString();
        const QJsonObject read = QJsonDocument::fromJson(json.out).object();
        EXPECT_EQ(Caption(read, "cxMultiEditorRowDevname"), QString::fromUtf8(want.devnameCaption)) << what;
        EXPECT_EQ(Caption(read, "cxMultiEditorRowmodbusaddr"), QString::fromUtf8(want.addressCaption)) << what;
        EXPECT_TRUE(
            read.value("labels").toObject().value("cxLabel1").toString().startsWith(QString::fromUtf8(want.label1)))
            << what;

        const CliRun table = Cli(module + c.args + QStringList{"read"}, 60000, c.env);
        ASSERT_EQ(table.status, 0) << what << ": " << table.err.toStdString();
        const QString text = QString::fromUtf8(table.out);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (const QString& heading : want.headings)
            EXPECT_TRUE(lines.contains(heading)) << what << ": no line \"" << heading.toStdString() << "\"\n"
                                                 << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(want.devnameCaption))) << what;
        if (c.lang == TLang::English) {
            // Not one Chinese character (the module's own texts are ASCII here).
            EXPECT_FALSE(text.contains(kCjk)) << what << ":\n" << text.toStdString();
        } else {
            for (const char* english :
                 {"Parameters", "Module", "Registers", "Timeouts", "Device Name", "RS485 Baud", "Modbus Address",
                  "MCU Software", "Dev Name", ":on", ":off", "voltage 1", "temperature 1", "report ", "logic "})
                EXPECT_FALSE(text.contains(QLatin1String(english))) << what << ": " << english;
            EXPECT_TRUE(text.contains(QStringLiteral("电压1 "))) << what;
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("DI 1:[开关] 2:[开关]")))) << what;
        }
        EXPECT_TRUE(table.err.isEmpty()) << what << ": " << table.err.toStdString();

        const CliRun refused = Cli(module + c.args + QStringList{"set", "wan-ip", "10.0.0.300"}, 60000, c.env);
        EXPECT_EQ(refused.status, 2) << what;
        EXPECT_EQ(refused.err, QStringLiteral("vekio-cli: %1\n").arg(QString::fromUtf8(want.badInput))) << what;

        const CliRun unreachable = Cli(nobody + c.args + QStringList{"read"}, 60000, c.env);
        EXPECT_EQ(unreachable.status, 3) << what;
        EXPECT_TRUE(
            unreachable.err.startsWith(QStringLiteral("vekio-cli: %1").arg(QString::fromUtf8(want.cannotReach))))
            << what << ": " << unreachable.err.toStdString();
    }
}

// Each choice of language is checked before anything runs.
TEST(CliLanguage, AnUnknownLanguageIsAUsageError)
{
    for (const QStringList& lang : QList<QStringList>{{"--lang", "fr"}, {"--lang="}, {"--lang"}}) {
        const CliRun r = Cli(QStringList{"--tcp", "127.0.0.1", "--model", "11", "read"} + lang);
        EXPECT_EQ(r.status, 2) << lang.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("vekio-cli: --lang "))) << r.err.toStdString();
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

} // namespace
