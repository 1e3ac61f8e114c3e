/*
 * Checks the Modbus bindings that a TRegisterMap builds for a model: dictionary entries found by
 * start address, bindings attached to grid rows, and scan entries found by device address. Bind
 * writes the channel flags into G() first, because BindRegisters reads them to choose the analog
 * and calibration entries. Most tests bind several models in a row to the same map and grid, so
 * they also depend on each binding replacing the former one completely.
 */
#include "model/RegisterMap.h"
#include "link/ProcessValues.h"
#include "model/GridModel.h"

#include <gtest/gtest.h>

#include <QSet>
#include <algorithm>

namespace {

// Index 0 is channel 1; e holds the current flags and v the voltage flags.
struct Flags {
    bool e[4];
    bool v[4];
};
constexpr Flags kNone{{false, false, false, false}, {false, false, false, false}};

// Writes all eight flags, so neither the voltage flags that Reset leaves set nor those of an
// earlier case survive.
void SetFlags(const Flags& f)
{
    for (int n = 1; n <= 4; ++n) {
        G().SetEletric(n, f.e[n - 1]);
        G().SetVoltage(n, f.v[n - 1]);
    }
}

// A set hides duplicates; the dictionary test therefore compares the number of entries as well.
QSet<int> Keys(const TRegisterMap& map)
{
    QSet<int> keys;
    for (const TDataBind* e : map.DictionaryEntries())
        keys.insert(e->StartAddr);
    return keys;
}

// The last key is included: Range(142, 170, 4) gives 142, 146 and so on up to 170, eight keys.
QSet<int> Range(int first, int last, int step = 1)
{
    QSet<int> s;
    for (int k = first; k <= last; k += step)
        s.insert(k);
    return s;
}

class RegisterMapTest : public ::testing::Test {
protected:
    void SetUp() override { G().Reset(); }
    void Bind(int model, const Flags& f)
    {
        SetFlags(f);
        map.BindRegisters(model, G(), grid);
    }
    // Null when the row has no binding on the current model.
    const TDataBind* RowBinding(const char* row) { return grid.Row(QLatin1String(row))->Binding(); }

    // Declared before the map, so it is destroyed after it: the map works on rows of this grid,
    // and Clear unbinds them.
    TGridModel grid;
    TRegisterMap map;
};

// The dictionary keys of every model, from the entries table (177 and 25001 are the
// write-only entries of the Modbus address change).
struct DictCase {
    int model;
    Flags flags;
    QSet<int> keys;
};

// The keys that models 11 to 18 have in common; model 19 shares none of them.
QSet<int> Common1118()
{
    return {4232, 180, 181, 106, 179, 177};
}
QSet<int> Logic()
{
    // The step of 4 matches the length of a logic entry, four registers, so the eight entries lie
    // end to end.
    return Range(142, 170, 4);
}
QSet<int> LamdaReport()
{
    // Leaves 15 of 21 addresses. The ones taken out are not start addresses: 243 and 244, for
    // example, lie inside the entry at 242, which is three registers long.
    return Range(236, 256) - Range(240, 241) - Range(243, 244) - Range(246, 247);
}
QSet<int> DeltaReport()
{
    // 15 single keys and four runs of four, 31 in all. Model 17 has them; model 18, bound with the
    // same flags, has none.
    return QSet<int>{1280, 1281, 1283, 1312, 1313, 1314, 1315, 1520, 1523, 1544, 1547, 1568, 1571, 1592, 1595} +
           Range(1728, 1731) + Range(1744, 1747) + Range(1776, 1779) + Range(1792, 1795);
}

TEST_F(RegisterMapTest, DictionaryKeysOfEveryModel)
{
    const Flags e12{{true, true, false, false}, {false, false, false, false}};
    const Flags v12{{false, false, false, false}, {true, true, false, false}};
    // One kind per channel: current on 1 and voltage on 2. On model 13 this mix drops the analog
    // entry that two channels of the same kind get, 96 for current or 88 for voltage.
    const Flags e1only{{true, false, false, false}, {false, true, false, false}};
    const Flags mixed{{true, false, true, false}, {false, true, false, true}};
    const Flags v2only{{false, false, false, false}, {false, true, false, false}};
    const Flags e1{{true, false, false, false}, {false, false, false, false}};
    // With mixed flags, models 17 and 18 get one analog entry per channel: current channel n at 95
    // + n, so 96 and 98 for channels 1 and 3, and voltage channel n at 87 + n, so 89 and 91 for
    // channels 2 and 4. Model 19 gets 25077 with current on channel 1 and 25073 without it.
    const QList<DictCase> cases = {
        {11, kNone, Common1118() + Logic() + QSet<int>{32, 0, 236, 235}},
        {12, kNone, Common1118() + Logic() + QSet<int>{32, 0, 236, 235}},
        {13, e12, Common1118() + Logic() + QSet<int>{32, 0, 80, 96, 235} + LamdaReport()},
        {14, v12, Common1118() + Logic() + QSet<int>{32, 0, 80, 88, 235} + LamdaReport()},
        // One current and one voltage channel: neither 8-register analog entry.
        {13, e1only, Common1118() + Logic() + QSet<int>{32, 0, 80, 235} + LamdaReport()},
        // No logic, no inputs: the SIGMA models.
        {15, kNone, Common1118() + QSet<int>{0, 235}},
        {16, kNone, Common1118() + QSet<int>{0, 235}},
        {17, mixed, Common1118() + Logic() + QSet<int>{32, 0, 96, 89, 98, 91} + DeltaReport()},
        {18, mixed, Common1118() + Logic() + QSet<int>{32, 0, 96, 89, 98, 91}},
        {19, v2only, {25052, 30000, 30001, 30002, 25068, 25001, 1024, 1280, 25069, 25073}},
        {19, e1, {25052, 30000, 30001, 30002, 25068, 25001, 1024, 1280, 25069, 25077}},
    };
    for (const DictCase& c : cases) {
        Bind(c.model, c.flags);
        EXPECT_EQ(Keys(map), c.keys) << "model " << c.model;
        // Two entries with the same start address would look like one key in the set and show up
        // only here.
        EXPECT_EQ(map.DictionaryEntries().size(), c.keys.size()) << "model " << c.model;
    }
}

TEST_F(RegisterMapTest, DictionaryEntryShapes)
{
    struct Shape {
        int model;
        quint16 key;
        // Modbus function codes for reading and writing; 0 means the entry is not used in that
        // direction. Codes 1 and 2 read coils and discrete inputs, 3 and 4 holding and input
        // registers, 5 and 6 write one coil or register, 16 writes several registers.
        quint8 r, w;
        quint16 len;
        TDtaType type;
        bool refresh;
    };
    // The same key can differ in shape by model. Key 236 is refreshed on 11 but not on 13, and the
    // outputs at key 0 are 8 long on 11, 16 on 15 and 4 on 17.
    const Shape shapes[] = {
        {11, 4232, 3, 0, 16, TLabel3, false},
        {11, 180, 3, 0, 1, TRversion, false},
        {11, 106, 3, 16, 4, Tbcd, true},
        {11, 179, 3, 6, 1, TButtons, false},
        {11, 177, 0, 6, 1, Tdata, false},
        {11, 146, 3, 16, 4, Tlogic, false},
        {11, 32, 2, 0, 8, TPanelDI, true},
        {11, 0, 1, 5, 8, TPanelDO, true},
        {11, 236, 3, 16, 1, TReport, true},
        {13, 236, 3, 16, 1, TReport, false},
        {13, 242, 3, 16, 3, TReport, false},
        {13, 32, 2, 0, 4, TPanelDI, true},
        {13, 80, 3, 0, 8, TPanelAI, true},
        {15, 0, 1, 5, 16, TPanelDO, true},
        {15, 235, 3, 16, 1, TReport, false},
        {17, 1283, 3, 16, 1, TReportDELTAAI, false},
        {17, 1595, 3, 16, 3, TReportDELTAAI, false},
        {17, 0, 1, 5, 4, TPanelDO, true},
        {19, 30000, 4, 0, 1, TRversion, false},
        {19, 30002, 4, 0, 3, TMACRead, false},
        {19, 25068, 3, 6, 1, TButtons, false},
        {19, 1024, 2, 0, 8, TPanelDI, true},
        {19, 1280, 1, 5, 8, TPanelDO, true},
        {19, 25069, 3, 0, 1, TPanelAI, true},
    };
    // Current on channels 1 and 2, for every shape in the table.
    const Flags all{{true, true, false, false}, {false, false, false, false}};
    for (const Shape& s : shapes) {
        Bind(s.model, all);
        const TDataBind* e = map.Entry(s.key);
        // The assertion ends the test on a missing key, since the lines after it dereference the
        // entry.
        ASSERT_NE(e, nullptr) << s.model << "/" << s.key;
        EXPECT_EQ(e->FunCodeR, s.r) << s.model << "/" << s.key;
        EXPECT_EQ(e->FunCodeW, s.w) << s.model << "/" << s.key;
        EXPECT_EQ(e->Len, s.len) << s.model << "/" << s.key;
        EXPECT_EQ(e->DataType, s.type) << s.model << "/" << s.key;
        EXPECT_EQ(e->IsRefresh, s.refresh) << s.model << "/" << s.key;
        // A dictionary entry belongs to no row and keeps device address 0, unlike row bindings,
        // which point back to their row, and scan entries, which carry an address.
        EXPECT_EQ(e->Row, nullptr);
        EXPECT_EQ(e->DevId, 0);
    }
}

TEST_F(RegisterMapTest, RowBindingsByModel)
{
    struct Bound {
        int model;
        const char* row;
        quint16 start; // 0: the row must stay unbound on this model
        quint16 len;
        TDtaType type;
    };
    // One register can serve different rows: 4163 belongs to the CloudRegister row on 11 and to
    // the IMEI row on 12. A row may also share its address with a dictionary entry, as 177 does;
    // the row binding there is read with 3 and written with 16, while the dictionary entry is
    // write-only with 6.
    const Bound cases[] = {
        {11, "cxMultiEditorRowCloudRegister", 4163, 1, Tchoice},
        {11, "cxMultiEditorRowCloudRegisterIMEI", 0, 0, Tdata},
        {12, "cxMultiEditorRowCloudRegisterIMEI", 4163, 1, Tchoice},
        {11, "cxMultiEditorRowtcpcIP", 4181, 32, Tstring},
        {11, "cxMultiEditorRowWanIP", 4171, 2, Tip},
        {11, "cxMultiEditorRowtcpMonitor", 4214, 1, TTCPPort},
        {12, "cxMultiEditorRowwifissid", 0, 0, Tdata},
        {12, "cxMultiEditorRowAPNaddr", 4096, 11, Tstring},
        {17, "cxMultiEditorRowAPNcode", 4118, 11, Tstring},
        {17, "cxMultiEditorRowworkmodem", 178, 1, Tchoice},
        {13, "cxMultiEditorRowtemperatureCalibration", 183, 2, TCalibration},
        {17, "cxMultiEditorRowtemperatureCalibration", 0, 0, Tdata},
        {11, "cxMultiEditorRowDevname", 4232, 16, Tstring},
        {11, "cxMultiEditorRow485Param", 174, 2, TRFC2217},
        {11, "cxMultiEditorRowmodbusaddr", 177, 1, Tdata},
        {15, "cxMultiEditorRowOutStick", 182, 1, Tchoice},
        // DELTA-RF: the eight LoRa rows, and no cloud, TCP client, APN or work-mode rows.
        {18, "cxMultiEditorRowloramode", 10240, 1, Tchoice},
        {18, "cxMultiEditorRowloraSPD", 10241, 1, Tdata},
        {18, "cxMultiEditorRowloraAddr", 10242, 1, Tdata},
        {18, "cxMultiEditorRowloraChannel", 10243, 1, Tdata},
        {18, "cxMultiEditorRowloraPower", 10244, 1, Tdata},
        {18, "cxMultiEditorRowloraCorrect", 10245, 1, Tchoice},
        {18, "cxMultiEditorlorapointAddr", 10254, 1, Tdata},
        {18, "cxMultiEditorlorapointChannel", 10255, 1, Tdata},
        {18, "cxMultiEditorRowCloudRegister", 0, 0, Tdata},
        {18, "cxMultiEditorRowCloudRegisterIMEI", 0, 0, Tdata},
        {18, "cxMultiEditorRowtcpcIP", 0, 0, Tdata},
        {18, "cxMultiEditorRowtcpcPort", 0, 0, Tdata},
        {18, "cxMultiEditorRowAPNaddr", 0, 0, Tdata},
        {18, "cxMultiEditorRowworkmodem", 0, 0, Tdata},
        {17, "cxMultiEditorRowloramode", 0, 0, Tdata},
        {19, "cxMultiEditorRowDevname", 25052, 16, Tstring},
        {19, "cxMultiEditorRow485ParamOmegax", 20035, 2, TRFC2217},
        {19, "cxMultiEditorRow485Param", 0, 0, Tdata},
        {19, "cxMultiEditorRowmodbusaddr", 25001, 1, Tdata},
        {19, "cxMultiEditorRowWebport", 20015, 1, Tdata},
        {19, "cxMultiEditorRowSocketAUserRegister", 20127, 32, Tstring},
        {19, "cxMultiEditorRowtcpcIP", 0, 0, Tdata},
    };
    for (const Bound& c : cases) {
        // No channel flags are needed, as none of the rows listed is a calibration row of a single
        // channel.
        Bind(c.model, kNone);
        const TDataBind* b = RowBinding(c.row);
        if (c.start == 0) {
            EXPECT_EQ(b, nullptr) << c.model << " " << c.row;
            // Nothing more to compare; len and type of such a case are placeholders.
            continue;
        }
        ASSERT_NE(b, nullptr) << c.model << " " << c.row;
        EXPECT_EQ(b->StartAddr, c.start) << c.model << " " << c.row;
        EXPECT_EQ(b->Len, c.len) << c.model << " " << c.row;
        EXPECT_EQ(b->DataType, c.type) << c.model << " " << c.row;
        EXPECT_EQ(b->FunCodeR, 3);
        EXPECT_EQ(b->FunCodeW, 16);
        // The link goes both ways: the row holds the binding and the binding knows its row.
        EXPECT_EQ(b->Row, grid.Row(QLatin1String(c.row)));
    }
}

TEST_F(RegisterMapTest, CalibrationRowsFollowTheChannelFlags)
{
    // Current on 1 and 3, voltage on 2 and 4, so each channel must bind the row of its own kind
    // and leave the other kind's row unbound.
    const Flags mixed{{true, false, true, false}, {false, true, false, true}};
    Bind(17, mixed);
    const char* bound[] = {"cxMultiEditorRowCalibrationA1", "cxMultiEditorRowCalibrationV2",
                           "cxMultiEditorRowCalibrationA3", "cxMultiEditorRowCalibrationV4"};
    const char* unbound[] = {"cxMultiEditorRowCalibrationV1", "cxMultiEditorRowCalibrationA2",
                             "cxMultiEditorRowCalibrationV3", "cxMultiEditorRowCalibrationA4"};
    for (const char* r : bound)
        EXPECT_NE(RowBinding(r), nullptr) << r;
    for (const char* r : unbound)
        EXPECT_EQ(RowBinding(r), nullptr) << r;
    EXPECT_EQ(RowBinding("cxMultiEditorRowCalibrationV4")->StartAddr, 205);
    EXPECT_EQ(RowBinding("cxMultiEditorRowCalibrationA3")->StartAddr, 219);

    // LAMDA has channels 1 and 2 only.
    const Flags all{{true, true, true, true}, {true, true, true, true}};
    Bind(13, all);
    EXPECT_NE(RowBinding("cxMultiEditorRowCalibrationV2"), nullptr);
    EXPECT_EQ(RowBinding("cxMultiEditorRowCalibrationV3"), nullptr);
    EXPECT_EQ(RowBinding("cxMultiEditorRowCalibrationA4"), nullptr);
}

TEST_F(RegisterMapTest, EveryEditorOfTheSerialRowSharesOneBinding)
{
    Bind(11, kNone);
    const TGridRow* row = grid.Row("cxMultiEditorRow485Param");
    ASSERT_EQ(row->EditorCount(), 4);
    const TDataBind* first = row->EditorBinding(0);
    ASSERT_NE(first, nullptr);
    // The same pointer, not an equal copy: the four editors show parts of one two-register value,
    // which is read and written as a whole.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(row->EditorBinding(i), first);
    EXPECT_EQ(first->StartAddr, 174);
    EXPECT_EQ(first->Len, 2);
    // The queue holds the binding through a smart pointer and the row only a raw one, so the row's
    // pointer is good only while the map keeps the entry.
    EXPECT_TRUE(std::any_of(map.BindQueue().begin(), map.BindQueue().end(),
                            [first](const auto& b) { return b.get() == first; }));
}

TEST_F(RegisterMapTest, ScanEntriesCoverAddressesOneTo253)
{
    // The two models stand for the two name addresses used in a scan, 4232 and 25052.
    for (int model : {11, 19}) {
        Bind(model, kNone);
        ASSERT_EQ(map.SearchCount(), 253);
        // The argument is the device address itself, not an index from zero, so 0 and 254 are the
        // first values outside on either side.
        EXPECT_EQ(map.SearchEntry(0), nullptr);
        EXPECT_EQ(map.SearchEntry(254), nullptr);
        for (int a = 1; a <= 253; ++a) {
            const TDataBind* e = map.SearchEntry(a);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->DevId, a);
            EXPECT_EQ(e->FunCodeR, 3);
            EXPECT_EQ(e->Len, 16);
            // Start and length are those of the device name row, so a scan asks each address for
            // its name.
            EXPECT_EQ(e->StartAddr, model == 19 ? 25052 : 4232);
        }
    }
}

TEST_F(RegisterMapTest, RebindingUnbindsTheRowsOfTheFormerModel)
{
    Bind(18, kNone);
    EXPECT_NE(RowBinding("cxMultiEditorRowloraSPD"), nullptr);
    // The grid is not reset between the two calls, so the map itself has to unbind the LoRa row. A
    // row left bound would keep a pointer to an entry of the former model and would still count as
    // readable.
    Bind(11, kNone);
    EXPECT_EQ(RowBinding("cxMultiEditorRowloraSPD"), nullptr);
    EXPECT_EQ(RowBinding("cxMultiEditorRowDevname")->StartAddr, 4232);
    // Clearing empties the dictionary and also releases the rows, which outlive the entries they
    // pointed to.
    map.Clear();
    EXPECT_EQ(RowBinding("cxMultiEditorRowDevname"), nullptr);
    EXPECT_EQ(map.Entry(179), nullptr);
}

TEST_F(RegisterMapTest, UnknownModelHasAnEmptyMap)
{
    // 20 is the first number past the known models. It is no error: queue, dictionary and scan
    // list just stay empty, so there is nothing to read and no address to scan.
    Bind(20, kNone);
    EXPECT_TRUE(map.BindQueue().empty());
    EXPECT_TRUE(map.DictionaryEntries().isEmpty());
    EXPECT_EQ(map.SearchCount(), 0);
}

} // namespace
