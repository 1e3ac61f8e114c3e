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

// Picks which set of expected texts a run is held against, so a case only has to name its
// language.
enum class TLang { English, Chinese };

// What the run shows of each kind of text in the two languages.
struct TExpected {
    // These captions and the three texts after them are UTF-8 literals and must go through
    // QString::fromUtf8 before a comparison. Read as Latin-1, each byte of a Chinese character
    // would become a character of its own and nothing would match.
    const char* devnameCaption;
    const char* addressCaption;
    // Only the fixed front of the firmware label. The digits follow it directly, as in
    // "MCU软件版本:V1.2.3", so it is searched for as a part of the text and not as a whole line.
    const char* label1;
    const char* badInput;    // the core's warning for a refused value
    const char* cannotReach; // the command line's own reason
    QStringList headings;    // lines of the read table
};

// Returns a reference to one of two function-local statics, so the caller may keep it for the
// whole case. The headings are compared as complete lines, which is why the Chinese ones carry the
// full-width comma and colon.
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

// The second range takes in full-width punctuation such as "，" (U+FF0C) and "：" (U+FF1A), so a
// stray Chinese comma is found too. "℃" is U+2103 and lies outside both ranges, which lets English
// tables and the JSON keep it as a unit.
const QRegularExpression kCjk(QStringLiteral("[\\x{3000}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));

// Looks a row up by its "row" name and gives the caption of the first match. With no such row the
// result is an empty string, so the comparison in the test fails with a readable message.
QString Caption(const QJsonObject& read, const char* row)
{
    for (const QJsonValue& v : read.value("rows").toArray())
        if (v.toObject().value("row").toString() == QLatin1String(row))
            return v.toObject().value("caption").toString();
    return {};
}

// Runs four commands for each combination of option and environment: a JSON read, a table read, a
// refused set and a read where nobody listens. None of them changes the module, so one simulator
// serves the whole list and the order of the cases does not matter.
TEST(CliLanguage, OptionThenEnvironmentChooseTheLanguageOfEverythingPrinted)
{
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "LAMDA-NW", "--sensors", "voltage"}, TSimLauncher::TTransports::TcpOnly))
        << sim.Error().toStdString();
    const QStringList module{
        "--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.Port()), "--model", "LAMDA-NW", "--sensors", "voltage"};
    // The same model and sensors as above, but a port without a listener, so the connection is the
    // only thing that can go wrong.
    const QStringList nobody{"--tcp",     QStringLiteral("127.0.0.1:%1").arg(TSimLauncher::UnusedPort()),
                             "--model",   "LAMDA-NW",
                             "--sensors", "voltage"};

    // Each entry is the extra options, the locale variables and the language they must lead to.
    // Where variables disagree, the expected language shows which one wins.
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
        // Names the case in each failure message, for example "--lang en LC_ALL=zh_CN.UTF-8"; the
        // loop gives no other hint of which entry failed.
        const std::string what = (c.args + c.env).join(' ').toStdString();

        // The language options go in front of the command, together with the connection options.
        const CliRun json = Cli(module + c.args + QStringList{"--json", "read"}, 60000, c.env);
        ASSERT_EQ(json.status, 0) << what << ": " << json.err.toStdString();
        const QJsonObject read = QJsonDocument::fromJson(json.out).object();
        EXPECT_EQ(Caption(read, "cxMultiEditorRowDevname"), QString::fromUtf8(want.devnameCaption)) << what;
        EXPECT_EQ(Caption(read, "cxMultiEditorRowmodbusaddr"), QString::fromUtf8(want.addressCaption)) << what;
        // The module's values carry no caption, in no language.
        EXPECT_EQ(read.value("module").toObject().value("firmware").toString(), QStringLiteral("V1.2.3")) << what;

        const CliRun table = Cli(module + c.args + QStringList{"read"}, 60000, c.env);
        ASSERT_EQ(table.status, 0) << what << ": " << table.err.toStdString();
        // Two views of the same output: contains() on the text finds a part anywhere, while
        // contains() on the list of lines needs a whole line to be equal. The headings use the
        // second, so "IO" inside a longer line does not count.
        const QString text = QString::fromUtf8(table.out);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (const QString& heading : want.headings)
            EXPECT_TRUE(lines.contains(heading)) << what << ": no line \"" << heading.toStdString() << "\"\n"
                                                 << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(want.devnameCaption))) << what;
        // The row key "firmware" stays English in both languages; only the label after it is
        // translated.
        EXPECT_TRUE(text.contains(QStringLiteral("  firmware  %1").arg(QString::fromUtf8(want.label1)))) << what;
        if (c.lang == TLang::English) {
            // Not one Chinese character (the module's own texts are ASCII here).
            EXPECT_FALSE(text.contains(kCjk)) << what << ":\n" << text.toStdString();
        } else {
            // English pieces that would betray an untranslated part of the Chinese table. They are
            // searched for as substrings, so ":off" catches an output printed as "1:off" wherever
            // it stands.
            for (const char* english :
                 {"Parameters", "Module", "Registers", "Timeouts", "Device Name", "RS485 Baud", "Modbus Address",
                  "MCU Software", "Dev Name", ":on", ":off", "voltage 1", "temperature 1", "report ", "logic "})
                EXPECT_FALSE(text.contains(QLatin1String(english))) << what << ": " << english;
            // The Chinese channel name has its number attached, where the English one is "voltage
            // 1" with a blank between.
            EXPECT_TRUE(text.contains(QStringLiteral("电压1 "))) << what;
            // The brackets are a character class: each input may read 开 or 关, so the check does
            // not depend on the states the simulator happens to give.
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("DI 1:[开关] 2:[开关]")))) << what;
        }
        EXPECT_TRUE(table.err.isEmpty()) << what << ": " << table.err.toStdString();

        // 300 does not fit into one part of an IPv4 address, so the value is refused with status
        // 2. The whole of stderr is compared, which also rules out a second line or an
        // untranslated addition.
        const CliRun refused = Cli(module + c.args + QStringList{"set", "wan-ip", "10.0.0.300"}, 60000, c.env);
        EXPECT_EQ(refused.status, 2) << what;
        EXPECT_EQ(refused.err, QStringLiteral("vekio-cli: %1\n").arg(QString::fromUtf8(want.badInput))) << what;

        const CliRun unreachable = Cli(nobody + c.args + QStringList{"read"}, 60000, c.env);
        EXPECT_EQ(unreachable.status, 3) << what;
        // Only the start is compared, since the port number comes after the colon.
        EXPECT_TRUE(
            unreachable.err.startsWith(QStringLiteral("vekio-cli: %1").arg(QString::fromUtf8(want.cannotReach))))
            << what << ": " << unreachable.err.toStdString();
    }
}

// Where each cell of a table line starts, in terminal cells (a CJK character takes two).
QList<int> CellStarts(const QString& line)
{
    // A cell starts at a non-blank that follows a blank or the start of the line. For "ab  通道 x"
    // the result is 0, 4 and 9: the two Chinese characters fill columns 4 to 7 and column 8 is the
    // blank. A cell with a blank inside it would count as two.
    QList<int> starts;
    int column = 0;
    bool inCell = false;
    for (const QChar c : line) {
        const bool blank = c == QLatin1Char(' ');
        if (!blank && !inCell)
            starts.append(column);
        inCell = !blank;
        // The loop goes over UTF-16 units, so a character stored as a surrogate pair would count
        // as four columns. "℃" (U+2103) lies below the limit and counts as one.
        column += c.unicode() >= 0x2E80 ? 2 : 1;
    }
    return starts;
}

// report, logic and their set and clear commands print their tables, results and
// reasons in the language of the run: in Chinese the window's texts for what the
// window shows too (its switch words, report buttons, logic lists and column
// captions), in English the wording scripts and the README know. JSON does not change.
TEST(CliLanguage, ReportAndLogicPrintTablesResultsAndReasonsInTheLanguage)
{
    // One simulator serves both language runs. The second run repeats the writes of the first with
    // the same values, so the listings expect the same rows each time.
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "LAMDA-NW", "--sensors", "voltage"}, TSimLauncher::TTransports::TcpOnly))
        << sim.Error().toStdString();
    const QStringList module{
        "--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.Port()), "--model", "LAMDA-NW", "--sensors", "voltage"};

    struct TCase {
        QStringList args;
        // Also picks the stream to look at: stdout for 0, stderr for anything else.
        int status;
        QStringList english; // lines printed (stdout, stderr for a failure), exactly
        QStringList chinese; // the same lines, the blanks between cells collapsed
        // Needs the heading as the first expected line and a row without empty cells as the
        // second, because the column check below uses exactly these two.
        bool table = false;  // the cells of the first line's columns stand under it
    };
    // The order matters: the set and clear commands come first and fill the temp channel and logic
    // rows 1 and 3, which the two listings after them expect. The refused commands stand last.
    const TCase cases[] = {
        {{"report", "set", "temp", "--enable", "on", "--type", "range", "--trigger", "out", "--low", "-5", "--high",
          "30", "--change", "2"},
         0,
         {"report temp written"},
         {"主动上报 temp 已写入"}},
        {{"logic", "set", "1", "--condition", "ge", "--input", "temperature", "--threshold", "25.5", "--output", "DO-2",
          "--action", "close"},
         0,
         {"logic 1 written"},
         {"条件指令 1 已写入"}},
        {{"logic", "set", "3", "--condition", "button", "--input", "Button2", "--output", "DO-4", "--action", "toggle"},
         0,
         {"logic 3 written"},
         {"条件指令 3 已写入"}},
        {{"logic", "clear", "4"}, 0, {"logic 4 cleared"}, {"条件指令 4 已清除"}},
        {{"report"},
         0,
         {"channel  enable  type    trigger  lowest  highest  change  unit",
          "temp     on      range   out      -5      30       2       ℃"},
         {"通道 使能 上报类型 触发条件 最低值 最高值 变化值 单位", "temp 开 根据范围上报 范围外上报 -5 30 2 ℃"},
         true},
        {{"logic"},
         0,
         {"row  enabled  condition  input          output  action  threshold  reserved",
          "1    yes      ge         temperature    DO-2    close   25.5       0",
          "3    yes      button     Button2        DO-4    toggle             0"},
         {"序号 启用 条件 输入寄存器 输出寄存器 输出动作 阈值(V/mA/℃) 预留",
          "1 是 大于或等于阈值动作 温度 DO-2 闭合 25.5 0", "3 是 按键动作 按键2 DO-4 翻转 0"},
         true},
        {{"logic", "set", "2", "--condition", "ge", "--input", "pressure", "--output", "DO-1"},
         2,
         {"vekio-cli: --input is one of temperature, voltage1, voltage2, electricity1, electricity2"},
         {"vekio-cli: --input 须为以下之一：temperature, voltage1, voltage2, electricity1, electricity2"}},
        {{"report", "set", "ai1", "--change", "4,5x"},
         2,
         {"vekio-cli: \"4,5x\" is not a valid number"},
         {"vekio-cli: \"4,5x\" 不是有效的数字"}},
        {{"report", "set", "ai3", "--enable", "on"},
         2,
         {"vekio-cli: unknown report channel 'ai3' on this model"},
         {"vekio-cli: 此型号没有上报通道 'ai3'"}},
        {{"logic", "set", "2", "--condition", "le", "--input", "voltage1", "--threshold", "10.5", "--output", "DO-1",
          "--action", "open"},
         2,
         {"vekio-cli: Voltage range is 0~10V, please enter again"},
         {"vekio-cli: 电压范围为0~10V，请重新输入"}},
    };
    // The Chinese run has no option of its own and gets its language from LANG alone; the English
    // one shows --lang winning over the same LANG.
    const struct {
        TLang lang;
        QStringList args;
    } runs[] = {{TLang::English, {"--lang", "en"}}, {TLang::Chinese, {}}};
    for (const auto& run : runs)
        for (const TCase& c : cases) {
            const std::string what = (run.args + c.args).join(' ').toStdString();
            // The desktop is Chinese: the Chinese run follows it, the English one --lang.
            const CliRun r = Cli(module + run.args + c.args, 60000, {"LANG=zh_CN.UTF-8"});
            ASSERT_EQ(r.status, c.status) << what << ": " << r.err.toStdString();
            const QString printed = c.status == 0 ? QString::fromUtf8(r.out) : r.err;
            // A command uses one stream only: no remarks on stderr after a success, nothing on
            // stdout after a failure.
            EXPECT_TRUE(c.status == 0 ? r.err.isEmpty() : r.out.isEmpty()) << what;
            QStringList lines = printed.split(QLatin1Char('\n'));
            const QStringList& want = run.lang == TLang::English ? c.english : c.chinese;
            if (run.lang == TLang::Chinese) {
                // Turns each run of blanks into one and trims the ends, so the Chinese lines can
                // be written without padding. An empty cell vanishes this way: row 3 of the logic
                // table reads "翻转 0", with no trace of its missing threshold.
                for (QString& l : lines)
                    l = l.simplified();
                EXPECT_TRUE(printed.contains(kCjk)) << what;
            } else {
                // Looks at both streams together, so Chinese text is noticed on the one that
                // should be empty as well.
                EXPECT_FALSE((QString::fromUtf8(r.out) + r.err).contains(kCjk)) << what << ":\n"
                                                                                << printed.toStdString();
            }
            for (const QString& line : want)
                EXPECT_TRUE(lines.contains(line)) << what << ": no line \"" << line.toStdString() << "\"\n"
                                                  << printed.toStdString();
            if (!c.table)
                continue;
            // Cells stand under their headings, Chinese ones two terminal cells wide.
            const QStringList raw = printed.split(QLatin1Char('\n'));
            // Simplifying changed the lines but not their number, so an index found in lines is
            // valid in raw, where the original blanks are still present.
            const qsizetype heading = lines.indexOf(want[0]);
            ASSERT_GE(heading, 0) << what;
            // For the English report table the starts are 0, 9, 17, 25, 34, 42, 51 and 59, and the
            // temp row must give the same list.
            const QList<int> columns = CellStarts(raw[heading]);
            for (qsizetype i = 0; i < raw.size(); ++i) {
                // Only the first data row is measured. Logic row 3 has no threshold, so it would
                // give seven starts against the eight of the heading.
                if (lines[i] == want[1]) {
                    EXPECT_EQ(CellStarts(raw[i]), columns) << what << ":\n" << printed.toStdString();
                }
            }
        }

    // JSON is for scripts: the same machine values in both languages.
    for (const char* command : {"report", "logic"}) {
        const CliRun en = Cli(module + QStringList{"--json", command}, 60000, {"LANG=C"});
        const CliRun zh = Cli(module + QStringList{"--json", command}, 60000, {"LANG=zh_CN.UTF-8"});
        ASSERT_EQ(en.status, 0) << en.err.toStdString();
        // The outputs must be equal byte for byte, which covers the order of the keys and the
        // number format too.
        EXPECT_EQ(zh.out, en.out) << command;
        EXPECT_FALSE(QString::fromUtf8(zh.out).contains(kCjk)) << zh.out.toStdString();
    }
}

// Each choice of language is checked before anything runs.
TEST(CliLanguage, AnUnknownLanguageIsAUsageError)
{
    // An unknown language, an empty one and an option without a value. The option is appended
    // after "read", so in the last case no argument is left that could be taken for its value.
    for (const QStringList& lang : QList<QStringList>{{"--lang", "fr"}, {"--lang="}, {"--lang"}}) {
        // No simulator is started here. Status 2 and not 3, the status of a failed connection,
        // shows that the option is judged before a connection is tried.
        const CliRun r = Cli(QStringList{"--tcp", "127.0.0.1", "--model", "11", "read"} + lang);
        EXPECT_EQ(r.status, 2) << lang.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("vekio-cli: --lang "))) << r.err.toStdString();
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

} // namespace
