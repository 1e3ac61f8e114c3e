#include "config/ConfigPlan.h"
#include "link/ProcessValues.h"
#include "model/GridModel.h"
#include "model/ModelLayout.h"
#include "model/RegisterMap.h"

#include <gtest/gtest.h>

namespace {

// A LAMDA-NW with voltage sensors whose grid shows a module as read.
class ConfigPlanTest : public ::testing::Test {
protected:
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
        words.report = {{239, {1, 9500, 30000}}, {242, {2, 0, 10000}}, {237, {0}}};
        for (int i = 0; i < LogicCodec::RowCount; ++i)
            words.logic.insert(i, LogicCodec::TLogicCmd{});
        file.model = 13;
        file.flags = flags;
        ConfigPlan::FillSettings(file, grid, map, words);
    }
    void Set(const char* row, const QStringList& values)
    {
        for (int i = 0; i < values.size(); ++i)
            grid.Row(QLatin1String(row))->SetValue(i, values[i]);
    }
    void FileSet(const char* row, const QStringList& values)
    {
        for (TConfigRow& r : file.rows)
            if (r.name == QLatin1String(row))
                r.values = values;
    }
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
    EXPECT_FALSE(p.Refused()) << (p.refused.isEmpty() ? p.error : p.refused[0].reason).toStdString();
    EXPECT_TRUE(p.changes.isEmpty());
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
        EXPECT_EQ(serialRow.bytes.size(), 2 * serialRow.entry->Len);
        EXPECT_TRUE(p.changes[0].identity);
        EXPECT_TRUE(p.changes[2].identity);
        EXPECT_FALSE(p.changes[3].identity);
        // The line parameters cut a serial connection, the network settings a TCP one.
        EXPECT_EQ(serialRow.cutsConnection, serial);
        EXPECT_EQ(p.changes[2].cutsConnection, !serial);
        EXPECT_FALSE(p.changes[3].cutsConnection);
        EXPECT_EQ(p.changes[4].oldText, QStringLiteral("2, 0, 10000"));
        EXPECT_EQ(p.changes[4].bytes, QByteArray::fromHex("000101F42328"));
        EXPECT_EQ(p.changes[5].oldText, QStringLiteral("off"));
        EXPECT_EQ(p.changes[5].bytes, LogicCodec::EncodeBytes(file.logic[2]));
    }
}

// Replaces a row of the file, or adds it.
void Put(TConfigData& f, const TConfigRow& row)
{
    f.rows.removeIf([&row](const TConfigRow& r) { return r.name == row.name; });
    f.rows.append(row);
}

TEST_F(ConfigPlanTest, PasswordsAreWrittenButNeverShown)
{
    FileSet("cxMultiEditorRowpassword", {"s3cret"});
    const TConfigPlan p = Plan();
    ASSERT_EQ(p.changes.size(), 1);
    EXPECT_FALSE(p.changes[0].oldText.contains(QStringLiteral("1")));
    EXPECT_FALSE(p.changes[0].newText.contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(p.changes[0].bytes.startsWith("s3cret"));
}

TEST_F(ConfigPlanTest, BadValuesAreRefusedByRowAndReason)
{
    struct Case {
        const char* what;
        std::function<void(TConfigData&)> spoil;
        const char* name;
        const char* reason;
    };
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
        ASSERT_EQ(p.refused.size(), 1) << c.what;
        EXPECT_EQ(p.refused[0].name, QLatin1String(c.name)) << c.what;
        EXPECT_TRUE(p.refused[0].reason.contains(QString::fromUtf8(c.reason)))
            << c.what << ": " << p.refused[0].reason.toStdString();
    }
}

TEST_F(ConfigPlanTest, AnotherModelOrOtherSensorsRefuseTheWholeFile)
{
    file.model = 11;
    EXPECT_TRUE(Plan().error.contains(QStringLiteral("KAPPA-NW"))) << Plan().error.toStdString();
    file.model = 13;
    file.flags.eletric[0] = true;
    file.flags.voltage[0] = false;
    EXPECT_TRUE(Plan().error.contains(QStringLiteral("analog channels"))) << Plan().error.toStdString();
    EXPECT_TRUE(Plan().changes.isEmpty());
}

TEST(ConfigPlan, IdentityAndConnectionRows)
{
    EXPECT_TRUE(ConfigPlan::IsIdentityRow(QStringLiteral("cxMultiEditorRowmodbusaddr")));
    EXPECT_TRUE(ConfigPlan::IsIdentityRow(QStringLiteral("cxMultiEditorRowDevname")));
    EXPECT_FALSE(ConfigPlan::IsIdentityRow(QStringLiteral("cxMultiEditorRowtcpcIP"))); // a remote server, shared
    EXPECT_TRUE(ConfigPlan::CutsConnection(QStringLiteral("cxMultiEditorRowmodbusaddr"), true));
    EXPECT_TRUE(ConfigPlan::CutsConnection(QStringLiteral("cxMultiEditorRowmodbusaddr"), false));
    EXPECT_TRUE(ConfigPlan::CutsConnection(QStringLiteral("cxMultiEditorRowtcpMonitor"), false));
    EXPECT_FALSE(ConfigPlan::CutsConnection(QStringLiteral("cxMultiEditorRowtcpMonitor"), true));
    EXPECT_FALSE(ConfigPlan::CutsConnection(QStringLiteral("cxMultiEditorRow485Param"), false));
}

} // namespace
