/*
 * Checks how ConfigPlan compares a configuration file with a module and sorts each entry into
 * changes, unchanged, refused or ignored. The fixture builds a grid and register words that stand
 * for a module as read, then fills the file from them, so file and module start out equal. Tests
 * alter one side, call Build and look at the lists: differing entries carry texts to show and
 * bytes to write, values outside the rules carry a name and a reason. Check judges a file without
 * the module's words. Later tests set up another model themselves or call the helper functions
 * directly.
 */
#include "codec/ReportCodec.h"
#include "config/ConfigPlan.h"
#include "model/GridModel.h"
#include "model/ModelLayout.h"
#include "model/RegisterMap.h"
#include "link/ProcessValues.h"
#include "model/GridModel.h"
#include "model/ModelLayout.h"
#include "model/RegisterMap.h"

#include <gtest/gtest.h>

namespace {

// A LAMDA-NW with voltage sensors whose grid shows a module as read.
class ConfigPlanTest : public ::testing::Test {
protected:
    // The steps build on each other: the channel flags are applied before the layout is built, the
    // registers are bound to a grid that has its rows, and the file is filled last, from values
    // already in place. A value set on the grid after that differs from the file.
    void SetUp() override
    {
        G().Reset();
        ModelCatalog::SensorFlags(13, {ModelCatalog::TSensor::Voltage}, flags);
        ModelCatalog::ApplyChannelFlags(flags);
        ModelLayout::ApplyToGrid(ModelLayout::Build(13, G(), QString()), grid);
        map.BindRegisters(13, G(), grid);
        for (const auto& row : grid.Rows()) {
            if (!ConfigPlan::IsSetting(*row))
                continue;
            // Gives each editor of each setting row some value; rows needing a particular form are
            // overwritten below. The others keep "1", which later tests count on, for instance for
            // the password, the TCP port and the output hold row.
            for (int i = 0; i < row->EditorCount(); ++i)
                row->SetValue(i, QStringLiteral("1"));
        }
        Set("cxMultiEditorRowDevname", {"module-7"});
        Set("cxMultiEditorRow485Param", {"9600", "NONE", "8", "1"});
        Set("cxMultiEditorRowWanIP", {"192.168.1.7"});
        Set("cxMultiEditorRowWanG", {"192.168.1.1"});
        Set("cxMultiEditorRowWanN", {"255.255.255.0"});
        Set("cxMultiEditorRowLanIP", {"192.168.2.7"});
        Set("cxMultiEditorLannetmask", {"255.255.255.0"});
        Set("cxMultiEditorRowDns1", {"8.8.8.8"});
        Set("cxMultiEditorRowmodbusaddr", {"7"});
        // Words as the registers hold them. For 239 they are trigger mode, lower and upper limit;
        // a temperature is stored as degrees times 100 plus 10000, so 9500 is -5 ℃ and 30000 is
        // 200 ℃, the top of the range. For 242, 10000 is 10 V. The single word of 237 is an enable
        // word, here off.
        words.report = {{239, {1, 9500, 30000}}, {242, {2, 0, 10000}}, {237, {0}}};
        for (int i = 0; i < LogicCodec::RowCount; ++i)
            words.logic.insert(i, LogicCodec::TLogicCmd{});
        file.model = 13;
        file.flags = flags;
        // Must stay last: it copies grid and words into the file, and that makes the two sides
        // equal.
        ConfigPlan::FillSettings(file, grid, map, words);
    }
    // Changes the module side. The row has to exist in the grid and to have at least as many
    // editors as there are values.
    void Set(const char* row, const QStringList& values)
    {
        for (int i = 0; i < values.size(); ++i)
            grid.Row(QLatin1String(row))->SetValue(i, values[i]);
    }
    // Changes the file side. A name the file does not hold is passed over silently; Put adds such
    // a row.
    void FileSet(const char* row, const QStringList& values)
    {
        for (TConfigRow& r : file.rows)
            if (r.name == QLatin1String(row))
                r.values = values;
    }
    // Builds from the members as they are at the time of the call, so changes to file, words or
    // grid have to come first.
    TConfigPlan Plan(bool serial = true) { return ConfigPlan::Build(file, 13, flags, grid, map, words, serial); }

    ModelCatalog::TChannelFlags flags;
    TGridModel grid;
    TRegisterMap map;
    TModuleWords words;
    TConfigData file;
};

TEST_F(ConfigPlanTest, TheModuleAsReadDiffersInNothing)
{
    EXPECT_FALSE(file.rows.isEmpty());
    EXPECT_EQ(file.report.size(), 3);
    EXPECT_EQ(file.logic.size(), LogicCodec::RowCount);
    const TConfigPlan p = Plan();
    // Refused() covers both a fault of the whole file, told in error, and refused entries; the
    // message shows whichever is present.
    EXPECT_FALSE(p.Refused()) << (p.refused.isEmpty() ? p.error : p.refused[0].reason).toStdString();
    EXPECT_TRUE(p.changes.isEmpty());
    // The three report registers and the logic rows count one entry each, besides the setting
    // rows; nothing may drop out of the plan unseen.
    EXPECT_EQ(p.unchanged.size(), file.rows.size() + 3 + LogicCodec::RowCount);
}

TEST_F(ConfigPlanTest, DifferingRowsAreListedWithOldAndNewText)
{
    FileSet("cxMultiEditorRowDevname", {"module-9"});
    FileSet("cxMultiEditorRow485Param", {"19200", "EVEN", "8", "1"});
    FileSet("cxMultiEditorRowWanIP", {"192.168.1.9"});
    FileSet("cxMultiEditorRowDns1", {"9.9.9.9"});
    // The same address written otherwise is no change.
    FileSet("cxMultiEditorRowWanG", {"192.168.001.001"});
    file.report[242] = {1, 500, 9000};
    // Index 2 in the file becomes "logic 3" in the plan, as names count from 1.
    file.logic[2] = LogicCodec::TLogicCmd{88, 1, 3, LogicCodec::lcAtLeast, 5000, 0};

    for (bool serial : {true, false}) {
        const TConfigPlan p = Plan(serial);
        ASSERT_FALSE(p.Refused());
        QStringList names;
        for (const TConfigChange& c : p.changes)
            names << c.name;
        EXPECT_EQ(names, (QStringList{"cxMultiEditorRowDevname", "cxMultiEditorRow485Param", "cxMultiEditorRowWanIP",
                                      "cxMultiEditorRowDns1", "report 242", "logic 3"}));
        const TConfigChange& serialRow = p.changes[1];
        EXPECT_EQ(serialRow.oldText, QStringLiteral("9600 / NONE / 8 / 1"));
        EXPECT_EQ(serialRow.newText, QStringLiteral("19200 / EVEN / 8 / 1"));
        // Len counts registers of two bytes each, so the bytes fill the whole row and not just the
        // part that differs.
        EXPECT_EQ(serialRow.bytes.size(), 2 * serialRow.entry->Len);
        // The name and the address belong to one module, the DNS server does not: only the first
        // two are marked as identity.
        EXPECT_TRUE(p.changes[0].identity);
        EXPECT_TRUE(p.changes[2].identity);
        EXPECT_FALSE(p.changes[3].identity);
        // The line parameters cut a serial connection, the network settings a TCP one.
        EXPECT_EQ(serialRow.cutsConnection, serial);
        EXPECT_EQ(p.changes[2].cutsConnection, !serial);
        EXPECT_FALSE(p.changes[3].cutsConnection);
        EXPECT_EQ(p.changes[4].oldText, QStringLiteral("2, 0, 10000"));
        // The words 1, 500 and 9000 as 0001, 01F4 and 2328, high byte first.
        EXPECT_EQ(p.changes[4].bytes, QByteArray::fromHex("000101F42328"));
        // The module's row is all zero, which is shown as "off" and not as a rule made of zeros.
        EXPECT_EQ(p.changes[5].oldText, QStringLiteral("off"));
        EXPECT_EQ(p.changes[5].bytes, LogicCodec::EncodeBytes(file.logic[2]));
    }
}

// Replaces a row of the file, or adds it.
void Put(TConfigData& f, const TConfigRow& row)
{
    // Removing first keeps the name single in the file; the row then stands at the end, whatever
    // its place was before. Unlike FileSet, this can bring in names the grid does not know.
    f.rows.removeIf([&row](const TConfigRow& r) { return r.name == row.name; });
    f.rows.append(row);
}

TEST_F(ConfigPlanTest, PasswordsAreWrittenButNeverShown)
{
    FileSet("cxMultiEditorRowpassword", {"s3cret"});
    const TConfigPlan p = Plan();
    ASSERT_EQ(p.changes.size(), 1);
    // The module's password is "1" from SetUp, so the text shown in its place must not contain
    // that digit.
    EXPECT_FALSE(p.changes[0].oldText.contains(QStringLiteral("1")));
    EXPECT_FALSE(p.changes[0].newText.contains(QStringLiteral("s3cret")));
    // Only a prefix is compared, as the text is shorter than the row's registers and the bytes go
    // on after it.
    EXPECT_TRUE(p.changes[0].bytes.startsWith("s3cret"));
}

TEST_F(ConfigPlanTest, BadValuesAreRefusedByRowAndReason)
{
    struct Case {
        const char* what;
        // Works on a copy of the file that otherwise equals the module, so exactly one refusal can
        // be expected.
        std::function<void(TConfigData&)> spoil;
        const char* name;
        const char* reason;
    };
    // Each case breaks one rule. In the report cases 30001 would be 200.01 ℃ and 10001 would be
    // 10.001 V, each one step above its limit. Register 1283 is a report of model 17, not of this
    // one. In the logic cases input 0x20 is refused with lcAtLeast but passes with lcFollow, where
    // the output is at fault: outputs count from 0, so 4 means DO-5. Input 88 is measured in
    // volts, hence the limit 0~10V.
    const Case cases[] = {
        {"address 0",
         [](TConfigData& f) {
             Put(f, {"cxMultiEditorRowmodbusaddr", {"0"}});
         },
         "cxMultiEditorRowmodbusaddr", "1-253"},
        {"port",
         [](TConfigData& f) {
             Put(f, {"cxMultiEditorRowtcpcPort", {"70000"}});
         },
         "cxMultiEditorRowtcpcPort", ""},
        {"ip",
         [](TConfigData& f) {
             Put(f, {"cxMultiEditorRowWanIP", {"10.0.300.1"}});
         },
         "cxMultiEditorRowWanIP", ""},
        {"data bits",
         [](TConfigData& f) {
             Put(f, {"cxMultiEditorRow485Param", {"9600", "NONE", "9", "1"}});
         },
         "cxMultiEditorRow485Param", ""},
        {"editor count",
         [](TConfigData& f) {
             Put(f, {"cxMultiEditorRow485Param", {"9600"}});
         },
         "cxMultiEditorRow485Param", "takes 4"},
        {"unknown row",
         [](TConfigData& f) {
             Put(f, {"cxMultiEditorRowNope", {"1"}});
         },
         "cxMultiEditorRowNope", "no such setting"},
        {"alias",
         [](TConfigData& f) {
             Put(f, {"devname", {"x"}});
         },
         "devname", "no such setting"},
        {"hidden row",
         [](TConfigData& f) {
             Put(f, {"cxMultiEditorRowAPNaddr", {"x"}});
         },
         "cxMultiEditorRowAPNaddr", "not a setting"},
        {"temperature",
         [](TConfigData& f) {
             f.report[239] = {1, 0, 30001};
         },
         "report 239", "[-100~200]"},
        {"voltage",
         [](TConfigData& f) {
             f.report[242] = {1, 0, 10001};
         },
         "report 242", "[0-10]"},
        {"trigger",
         [](TConfigData& f) {
             f.report[242] = {7, 0, 1};
         },
         "report 242", "trigger mode"},
        {"report length", [](TConfigData& f) { f.report[239] = {1}; }, "report 239", "takes 3"},
        {"report register", [](TConfigData& f) { f.report[1283] = {1}; }, "report 1283", "no such report"},
        {"condition", [](TConfigData& f) { f.logic[0].condition = 9; }, "logic 1", "condition 9"},
        {"input", [](TConfigData& f) { f.logic[0] = {0x20, 0, 1, LogicCodec::lcAtLeast, 0, 0}; }, "logic 1", "input"},
        {"output", [](TConfigData& f) { f.logic[0] = {0x20, 4, 1, LogicCodec::lcFollow, 0, 0}; }, "logic 1", "DO-5"},
        {"threshold", [](TConfigData& f) { f.logic[0] = {88, 0, 1, LogicCodec::lcAtLeast, 10001, 0}; }, "logic 1",
         "0~10V"},
    };
    for (const Case& c : cases) {
        TConfigData spoilt = file;
        c.spoil(spoilt);
        const TConfigPlan p = ConfigPlan::Build(spoilt, 13, flags, grid, map, words, true);
        // Exactly one entry is refused: a fault must neither pass nor spread to its neighbours.
        // The ASSERT also guards the access to refused[0].
        ASSERT_EQ(p.refused.size(), 1) << c.what;
        EXPECT_EQ(p.refused[0].name, QLatin1String(c.name)) << c.what;
        EXPECT_TRUE(p.refused[0].reason.contains(QString::fromUtf8(c.reason)))
            << c.what << ": " << p.refused[0].reason.toStdString();
    }
}

TEST_F(ConfigPlanTest, AnotherModelOrOtherSensorsRefuseTheWholeFile)
{
    // A fault of this kind sets error for the whole file, since the rows of another model cannot
    // be compared one by one. The message names the model the file was made for.
    file.model = 11;
    EXPECT_TRUE(Plan().error.contains(QStringLiteral("KAPPA-NW"))) << Plan().error.toStdString();
    // The model is put right again, so that the second refusal can come only from the channel
    // flags: the first channel now measures current instead of voltage.
    file.model = 13;
    file.flags.eletric[0] = true;
    file.flags.voltage[0] = false;
    EXPECT_TRUE(Plan().error.contains(QStringLiteral("analog channels"))) << Plan().error.toStdString();
    EXPECT_TRUE(Plan().changes.isEmpty());
}

QStringList RefusedNames(const TConfigPlan& p)
{
    QStringList names;
    for (const TConfigRefusal& r : p.refused)
        names << r.name;
    return names;
}

// The pointer leads into the plan passed in and is valid only as long as that plan; do not call
// this with a temporary. nullptr means the entry is not among the changes.
const TConfigChange* ChangeOf(const TConfigPlan& p, const QString& name)
{
    for (const TConfigChange& c : p.changes)
        if (c.name == name)
            return &c;
    return nullptr;
}

// A value goes out only when it is one the window can write: a choice of the row's
// list, an enable word, a report type, a row that fits its registers. What the
// module already holds is unchanged, whatever it is; what it does not hold and the
// rules refuse is refused.
TEST_F(ConfigPlanTest, OnlyValuesTheRulesAcceptAreWrittenAndWhatTheModuleHoldsIsUnchanged)
{
    // One byte more than the 40 the registers of this row hold.
    const QString longText(41, QLatin1Char('x'));
    struct Case {
        const char* what;
        // Gets the module's words as well as the file, so a case can also make the module hold an
        // odd value.
        std::function<void(TConfigData&, TModuleWords&)> edit;
        const char* name;
        const char* refusal; // empty: accepted
        bool change;         // accepted as a change (else unchanged)
    };
    // The enable words for the analog channels keep voltage in the high byte and current in the
    // low one: on voltage channels 0xFF00 (65280) is accepted and 0x00FF (255) refused. For logic
    // rows, a field that the condition does not use must not carry a stray value.
    const Case cases[] = {
        {"out-hold 9",
         [](TConfigData& f, TModuleWords&) {
             Put(f, {"cxMultiEditorRowOutStick", {"9"}});
         },
         "cxMultiEditorRowOutStick", "9 is not offered (1, 2, 3)", false},
        {"wan-lan 0",
         [](TConfigData& f, TModuleWords&) {
             Put(f, {"cxMultiEditorRowWanLan", {"0"}});
         },
         "cxMultiEditorRowWanLan", "0 is not offered (1, 2)", false},
        {"register 300",
         [](TConfigData& f, TModuleWords&) {
             Put(f, {"cxMultiEditorRowCloudRegister", {"300"}});
         },
         "cxMultiEditorRowCloudRegister", "300 is not offered", false},
        {"out-hold 3",
         [](TConfigData& f, TModuleWords&) {
             Put(f, {"cxMultiEditorRowOutStick", {"3"}});
         },
         "cxMultiEditorRowOutStick", "", true},
        {"tcpc-port 0 on a module holding 1",
         [](TConfigData& f, TModuleWords&) {
             // The module holds 1 here, so 0 would be a real write and is refused; a module
             // already holding 0 would leave it unchanged.
             Put(f, {"cxMultiEditorRowtcpcPort", {"0"}});
         },
         "cxMultiEditorRowtcpcPort", "输入的字符不合理！", false},
        {"report type 7", [](TConfigData& f, TModuleWords&) { f.report[248] = {7}; }, "report 248",
         "report type 7 is not 1 (change) or 2 (range)", false},
        {"report type 2", [](TConfigData& f, TModuleWords&) { f.report[248] = {2}; }, "report 248", "", true},
        {"enable word 4660", [](TConfigData& f, TModuleWords&) { f.report[237] = {4660}; }, "report 237",
         "4660 is no enable word", false},
        {"enable word on", [](TConfigData& f, TModuleWords&) { f.report[237] = {0xFFFF}; }, "report 237", "", true},
        {"current enable on voltage channels",
         [](TConfigData& f, TModuleWords&) { f.report[238] = {ReportCodec::AnalogEnableWord(true, true)}; },
         "report 238", "255 is no enable word of these channels (0 off, 65280 on)", false},
        {"voltage enable", [](TConfigData& f, TModuleWords&) { f.report[238] = {0xFF00}; }, "report 238", "", true},
        {"change step out of range", [](TConfigData& f, TModuleWords&) { f.report[252] = {10001}; }, "report 252",
         "[0-10]", false},
        {"logic row without its input",
         [](TConfigData& f, TModuleWords&) { f.logic[4] = {0, 1, LogicCodec::laOpen, LogicCodec::lcAtLeast, 0, 0}; },
         "logic 5", "input 0 does not go with condition 3", false},
        {"a cleared row holding something", [](TConfigData& f, TModuleWords&) { f.logic[1] = {0, 3, 0, 0, 0, 0}; },
         "logic 2", "four zero registers", false},
        {"a follow row with an action",
         [](TConfigData& f, TModuleWords&) {
             // The same kind of row passes with laOpen further down, so the action is what is
             // refused here, not the input or the output.
             f.logic[1] = {0x21, 1, LogicCodec::laToggle, LogicCodec::lcFollow, 0, 0};
         },
         "logic 2", "action 3: a follow condition has none", false},
        {"a button row with a threshold",
         [](TConfigData& f, TModuleWords&) { f.logic[1] = {0x31, 1, LogicCodec::laClose, LogicCodec::lcButton, 5, 0}; },
         "logic 2", "threshold 5: this condition has none", false},
        {"a follow row as the Set button writes it",
         [](TConfigData& f, TModuleWords&) { f.logic[1] = {0x21, 1, LogicCodec::laOpen, LogicCodec::lcFollow, 0, 7}; },
         "logic 2", "", true},
        {"a module's own odd values",
         [](TConfigData& f, TModuleWords& w) {
             // Both sides get the same values, which earlier cases showed to be refused when the
             // module does not hold them. The comparison has to come before the rules. The logic
             // row is covered by the check that nothing at all is refused.
             w.report[237] = {4660};
             f.report[237] = {4660};
             w.logic[4] = f.logic[4] = {0, 1, LogicCodec::laOpen, LogicCodec::lcAtLeast, 0, 0};
         },
         "report 237", "", false},
        {"a password longer than its registers",
         [](TConfigData& f, TModuleWords&) {
             // 17 bytes for 16: refused and not cut, because a shortened password would be another
             // password. The free text in the next case is cut and accepted.
             Put(f, {"cxMultiEditorRowpassword", {QString(17, QLatin1Char('p'))}});
         },
         "cxMultiEditorRowpassword", "17 bytes do not fit in the 16", false},
        {"a free text longer than its registers",
         [&longText](TConfigData& f, TModuleWords&) {
             Put(f, {"cxMultiEditorRowRegisterUser", {longText}});
         },
         "cxMultiEditorRowRegisterUser", "", true},
    };
    for (const Case& c : cases) {
        TConfigData f = file;
        TModuleWords w = words;
        c.edit(f, w);
        const TConfigPlan p = ConfigPlan::Build(f, 13, flags, grid, map, w, true);
        const QString name = QLatin1String(c.name);
        // A refusal text means the entry must be the only one refused; otherwise the entry must be
        // in exactly one of changes and unchanged.
        if (*c.refusal) {
            ASSERT_EQ(RefusedNames(p), QStringList{name}) << c.what;
            EXPECT_TRUE(p.refused[0].reason.contains(QString::fromUtf8(c.refusal)))
                << c.what << ": " << p.refused[0].reason.toStdString();
            continue;
        }
        EXPECT_TRUE(p.refused.isEmpty()) << c.what << ": " << RefusedNames(p).join(' ').toStdString() << " "
                                         << (p.refused.isEmpty() ? "" : p.refused[0].reason.toStdString());
        EXPECT_EQ(ChangeOf(p, name) != nullptr, c.change) << c.what;
        // The reverse of the line before: an accepted entry is never listed both as a change and
        // as unchanged, nor missing from both.
        EXPECT_EQ(p.unchanged.contains(name), !c.change) << c.what;
    }
}

// A module holding a value the rules refuse: the file saved from it applies to it
// again (unchanged), and before the module is read such a value does not refuse
// the file yet; a value no register could hold refuses it at once.
TEST_F(ConfigPlanTest, AValueTheModuleMayHoldWaitsForTheModule)
{
    // Both zeros break the rules: the port may not be 0, and the output hold row offers only 1, 2
    // and 3.
    Set("cxMultiEditorRowtcpcPort", {"0"});
    Set("cxMultiEditorRowOutStick", {"0"});
    TConfigData saved = file;
    ConfigPlan::FillSettings(saved, grid, map, words);
    // Check is not given the module's words, so it cannot know whether the module holds these
    // values, and it lets them through. Build can compare and finds them unchanged.
    EXPECT_FALSE(ConfigPlan::Check(saved, 13, flags, grid, map, true).Refused());
    EXPECT_TRUE(ConfigPlan::Build(saved, 13, flags, grid, map, words, true).changes.isEmpty());
    EXPECT_FALSE(ConfigPlan::Build(saved, 13, flags, grid, map, words, true).Refused());

    // The same file against a module that holds other values: refused, nothing written.
    Set("cxMultiEditorRowtcpcPort", {"502"});
    Set("cxMultiEditorRowOutStick", {"1"});
    const TConfigPlan other = ConfigPlan::Build(saved, 13, flags, grid, map, words, true);
    EXPECT_EQ(RefusedNames(other), (QStringList{"cxMultiEditorRowOutStick", "cxMultiEditorRowtcpcPort"}));
    EXPECT_TRUE(other.Refused());

    // 70000 does not fit a 16-bit register and "x" is no number, so no module could hold either
    // and there is nothing to wait for. The output hold value 0 is still in the file and must not
    // be reported by Check.
    for (const char* value : {"70000", "x"}) {
        Put(saved, {"cxMultiEditorRowtcpcPort", {QLatin1String(value)}});
        EXPECT_EQ(RefusedNames(ConfigPlan::Check(saved, 13, flags, grid, map, true)),
                  QStringList{"cxMultiEditorRowtcpcPort"})
            << value;
    }
}

// A free text that does not fit is cut at a whole character, said so and never
// taken for the file's value; the bytes written are the cut ones.
TEST_F(ConfigPlanTest, AFreeTextThatDoesNotFitIsCutAndSaysSo)
{
    // 14 characters of three bytes each: 42 bytes for a register space of 40.
    const QString chinese = QStringLiteral("自定义注册包自定义注册包自定");
    // Here the cut is worked out: 13 characters take 39 bytes, and a fourteenth would need 42. The
    // one byte left over is filled with zero instead of the first byte of a broken character.
    Put(file, {"cxMultiEditorRowRegisterUser", {chinese}});
    const TConfigPlan p = Plan();
    const TConfigChange* c = ChangeOf(p, QStringLiteral("cxMultiEditorRowRegisterUser"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->cut);
    EXPECT_TRUE(c->note.contains(QStringLiteral("cut to 39 of its 42 bytes"))) << c->note.toStdString();
    EXPECT_EQ(c->bytes, chinese.left(13).toUtf8() + QByteArray(1, '\0'));
    // The text shown stays the full one from the file; that less is written is told by cut and
    // note.
    EXPECT_EQ(c->newText, chinese);
}

// Thresholds in their unit, as the logic rows show them.
TEST(ConfigPlan, LogicThresholdsReadInTheirUnit)
{
    using namespace LogicCodec;
    struct Case {
        int model;
        TLogicCmd cmd;
        const char* text;
    };
    // Temperature: (8750 - 10000) / 100 = -12.5. Voltage and current: 7250 / 1000 = 7.25 and 4000
    // / 1000 = 4. The number added to an input constant picks the channel and does not alter the
    // unit. Input 0 has no unit, so the raw word is shown, although 8750 would be a valid
    // temperature.
    const Case cases[] = {
        {13, {icTemperature, 1, laClose, lcAtLeast, 8750, 0}, "threshold -12.5 ℃"},
        {13, {icVoltage + 1, 0, laOpen, lcAtMost, 7250, 0}, "threshold 7.25 V"},
        {17, {icCurrent + 2, 2, laOpen, lcAtMost, 4000, 0}, "threshold 4 mA"},
        {13, {0, 0, laOpen, lcAtLeast, 8750, 0}, "threshold 8750"}, // no input of the list
    };
    for (const Case& c : cases) {
        const QString text = ConfigPlan::LogicText(c.model, c.cmd);
        EXPECT_TRUE(text.endsWith(QString::fromUtf8(c.text))) << text.toStdString();
    }
}

// DELTA-CX: the enable mask takes the channels fitted, the reserved registers are
// never written.
TEST(ConfigPlan, DeltaReportWordsFollowTheFittedChannels)
{
    // The same steps as in the fixture's SetUp, in the same order, but for model 17 with four
    // sensors. The grid gets no values, as only report words are compared here.
    G().Reset();
    ModelCatalog::TChannelFlags flags;
    using S = ModelCatalog::TSensor;
    ASSERT_TRUE(ModelCatalog::SensorFlags(17, {S::Voltage, S::Current, S::Voltage, S::Voltage}, flags));
    ModelCatalog::ApplyChannelFlags(flags);
    TGridModel grid;
    TRegisterMap map;
    ModelLayout::ApplyToGrid(ModelLayout::Build(17, G(), QString()), grid);
    map.BindRegisters(17, G(), grid);
    TModuleWords words;
    words.report = {{1283, {0}}, {1776, {0}}};
    TConfigData file;
    file.model = 17;
    file.flags = flags;
    struct Case {
        quint16 reg;
        quint16 word;
        const char* refusal; // nullptr: accepted, "": never written
    };
    // The mask has a voltage bit per channel in the high byte and a current bit in the low byte.
    // Channels 1, 3 and 4 measure voltage, which gives binary 1101 or 0x0D; channel 2 measures
    // current, which gives 0x02. Together that is 0x0D02, the most this module can enable. 0x0001
    // would be current on channel 1.
    const Case cases[] = {
        {1283, 0xFFFF, "mask 0xFFFF enables channels this module does not have (0x0D02 at most)"},
        {1283, 0x0001, "mask 0x0001"}, // channel 1 measures voltage, not current
        {1283, 0x0D02, nullptr},
        {1776, 0x1234, ""},
    };
    for (const Case& c : cases) {
        // Replaces the whole map, so the plan holds this one entry and the counts below need no
        // allowance for others.
        file.report = {{c.reg, {c.word}}};
        const TConfigPlan p = ConfigPlan::Build(file, 17, flags, grid, map, words, false);
        const QString name = QStringLiteral("report %1").arg(c.reg);
        // The pointer is tested before it is dereferenced, since nullptr is a valid entry of the
        // table.
        if (c.refusal && *c.refusal) {
            ASSERT_EQ(RefusedNames(p), QStringList{name}) << c.word;
            EXPECT_TRUE(p.refused[0].reason.contains(QLatin1String(c.refusal))) << p.refused[0].reason.toStdString();
        } else if (c.refusal) {
            // A reserved register is neither an error nor a change: the file stays usable, and the
            // entry is listed under ignored so that it can be reported.
            EXPECT_TRUE(p.refused.isEmpty() && p.changes.isEmpty()) << c.reg;
            ASSERT_EQ(p.ignored.size(), 1);
            EXPECT_EQ(p.ignored[0].name, name);
        } else {
            EXPECT_TRUE(p.refused.isEmpty()) << c.word;
            EXPECT_NE(ChangeOf(p, name), nullptr) << c.word;
        }
    }
    // A save leaves the reserved registers out.
    TConfigData saved;
    ConfigPlan::FillSettings(saved, grid, map, words);
    // The words hold both 1283 and 1776, so it is FillSettings that drops the reserved one.
    EXPECT_EQ(saved.report.keys(), QList<quint16>{1283});
}

TEST(ConfigPlan, IdentityAndConnectionRows)
{
    EXPECT_TRUE(ConfigPlan::IsIdentityRow(QStringLiteral("cxMultiEditorRowmodbusaddr")));
    EXPECT_TRUE(ConfigPlan::IsIdentityRow(QStringLiteral("cxMultiEditorRowDevname")));
    EXPECT_FALSE(ConfigPlan::IsIdentityRow(QStringLiteral("cxMultiEditorRowtcpcIP"))); // a remote server, shared
    // The module's address is used on either kind of connection, so changing it cuts both. The TCP
    // monitor row matters only over TCP, and the line parameters do not cut a TCP connection.
    EXPECT_TRUE(ConfigPlan::CutsConnection(QStringLiteral("cxMultiEditorRowmodbusaddr"), true));
    EXPECT_TRUE(ConfigPlan::CutsConnection(QStringLiteral("cxMultiEditorRowmodbusaddr"), false));
    EXPECT_TRUE(ConfigPlan::CutsConnection(QStringLiteral("cxMultiEditorRowtcpMonitor"), false));
    EXPECT_FALSE(ConfigPlan::CutsConnection(QStringLiteral("cxMultiEditorRowtcpMonitor"), true));
    EXPECT_FALSE(ConfigPlan::CutsConnection(QStringLiteral("cxMultiEditorRow485Param"), false));
}

} // namespace
