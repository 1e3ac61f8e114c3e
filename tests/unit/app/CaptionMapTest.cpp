/*
 * Checks the table that assigns a resource string to each control caption, and the list
 * CaptionsFor builds from it for a device model. The table runs in three numbered blocks, and
 * entries are applied in order, so a later entry for the same control replaces an earlier one.
 * Most checks pass a lookup that returns key names and fold the list into a map of final captions,
 * which shows the key each control ends up with.
 */
#include <gtest/gtest.h>

#include <QMap>

#include <algorithm>
#include <iterator>
#include <set>

#include "AppTestSupport.h"
#include "app/CaptionMap.h"

namespace {

// A lookup that shows which key a control got.
QString KeyText(TRes id)
{
    // A key name tells two entries apart even where their texts are the same.
    return ResKey(id);
}

using TTarget = std::tuple<QString, TCaptionKind, int>;

// The texts that stand after applying the list in order.
QMap<TTarget, QString> Final(const QList<TrCaption>& captions)
{
    // Assigning through the map lets the last entry for a target win, as it would on a real
    // control. For model 17, CheckBoxEnableE1 first gets "rescxLblAI1report" and then
    // "rescxLblAIreport1", and the second one stays.
    QMap<TTarget, QString> m;
    for (const TrCaption& c : captions)
        m[{c.ObjectName, c.Kind, c.Editor}] = c.Text;
    return m;
}

} // namespace

TEST(CaptionMap, HasThreeBlocksOf166And45And15Entries)
{
    // Blocks are numbered from 1, so element 0 stays unused and the block number serves as the
    // index.
    int blocks[4] = {};
    int lastBlock = 1;
    for (const TrCaptionEntry& e : CaptionMap()) {
        // These two checks must stop the test, because the block number is used as an array index
        // further down.
        ASSERT_GE(e.Block, 1);
        ASSERT_LE(e.Block, 3);
        // The order carries meaning: block 2 can only override block 1 if it is applied after it.
        EXPECT_GE(e.Block, lastBlock) << "blocks run in order";
        lastBlock = e.Block;
        ++blocks[e.Block];
        // Every key of the map is a registered resource string.
        EXPECT_LT(int(e.Key), ResCount) << qPrintable(e.ObjectName);
        // Only editor captions carry an index; entries of the other kinds must hold 0, or lookups
        // by target would miss them.
        EXPECT_EQ(e.Kind == ckEditor || e.Editor == 0, true) << qPrintable(e.ObjectName);
        EXPECT_LE(e.Editor, 3);
    }
    EXPECT_EQ(blocks[1], 166);
    EXPECT_EQ(blocks[2], 45);
    EXPECT_EQ(blocks[3], 15);
    EXPECT_EQ(CaptionMap().size(), 226);
    EXPECT_EQ(CaptionsFor(17, KeyText).size(), 226);
    // Models other than 17 do not get the 45 entries of block 2, which leaves 166 + 15 = 181.
    EXPECT_EQ(CaptionsFor(13, KeyText).size(), 181);
}

TEST(CaptionMap, OnlyTheThreeModel17ControlsAreSetTwice)
{
    std::set<TTarget> blocks[4];
    for (const TrCaptionEntry& e : CaptionMap()) {
        const TTarget t{e.ObjectName, e.Kind, e.Editor};
        // The second member of the result is false if the target was already in the set, which
        // means a duplicate within one block.
        EXPECT_TRUE(blocks[e.Block].insert(t).second) << qPrintable(e.ObjectName) << " twice in block " << e.Block;
    }
    std::set<TTarget> overridden, shared3;
    // The algorithm needs both ranges sorted by the same order, which std::set provides. The
    // result is compared as a whole, so a fourth control set twice fails the test as well.
    std::set_intersection(blocks[1].begin(), blocks[1].end(), blocks[2].begin(), blocks[2].end(),
                          std::inserter(overridden, overridden.end()));
    EXPECT_EQ(overridden, (std::set<TTarget>{{QStringLiteral("CheckBoxEnableE1"), ckText, 0},
                                             {QStringLiteral("CheckBoxEnableV1"), ckText, 0},
                                             {QStringLiteral("cxMultiEditorRowRegisterSend"), ckEditor, 0}}));
    // Block 3 may not touch a control of the other blocks, so applying it last overrides nothing.
    for (const TTarget& t : blocks[3])
        EXPECT_TRUE(!blocks[1].count(t) && !blocks[2].count(t)) << qPrintable(std::get<0>(t));
}

TEST(CaptionMap, Model17TextsStandOverThoseOfOtherModels)
{
    struct TrCase {
        const char* Control;
        TCaptionKind Kind;
        int Editor;
        const char* Model17;
        const char* Other;
    };
    // A null Other means that the control gets no caption at all for the other models.
    const TrCase cases[] = {
        {"CheckBoxEnableE1", ckText, 0, "rescxLblAIreport1", "rescxLblAI1report"},
        {"CheckBoxEnableV1", ckText, 0, "rescxLblAIreportV1", "rescxLblAI2report"},
        {"cxMultiEditorRowRegisterSend", ckEditor, 0, "resCptMultiRegistersend2", "resCptMultiRegistersend"},
        {"CheckBoxEnableE3", ckText, 0, "rescxLblAIreport3", nullptr},
        {"rbOutRangeAI4V", ckText, 0, "resrbOutRangeReport", nullptr},
        {"cxlblHighestAI3V", ckText, 0, "rescxlblHightestV3", nullptr},
    };
    const auto with17 = Final(CaptionsFor(17, KeyText));
    // Model 11 stands in for the models that do not get block 2.
    const auto others = Final(CaptionsFor(11, KeyText));
    for (const TrCase& c : cases) {
        const TTarget t{QString::fromLatin1(c.Control), c.Kind, c.Editor};
        EXPECT_EQ(with17.value(t), QString::fromLatin1(c.Model17)) << c.Control;
        // Presence is checked apart from the text, because value() returns an empty string for a
        // missing target.
        EXPECT_EQ(others.contains(t), c.Other != nullptr) << c.Control;
        if (c.Other) {
            EXPECT_EQ(others.value(t), QString::fromLatin1(c.Other)) << c.Control;
        }
    }
}

TEST(CaptionMap, ControlsGetTheirKeys)
{
    struct TrCase {
        const char* Control;
        TCaptionKind Kind;
        int Editor;
        const char* Key;
    };
    // The keys cannot be derived from the control names: Ab120Meter5 takes the key ending in E1,
    // and AbThermometer4 takes that of thermometer 1 while AbThermometer3 takes that of 2. Some
    // keys also serve several controls.
    const TrCase cases[] = {
        {"dxBarComboStopBits", ckCaption, 0, "resCptcxMuti485Stop"},
        {"cxMultiEditorRow485Param", ckEditor, 3, "resCptcxMuti485Stop"},
        {"cxMultiEditorRow485ParamOmegax", ckEditor, 1, "resCptcxMuti485P"},
        {"Ab120Meter2", ckSignalName, 0, "resCptAb120MeterV2"},
        {"Ab120Meter5", ckSignalName, 0, "resCptAb120MeterE1"},
        {"Ab120Meter8", ckSignalName, 0, "resCptAb120MeterE4"},
        {"AbThermometer4", ckSignalName, 0, "resCptAbThermometer1"},
        {"AbThermometer3", ckSignalName, 0, "resCptAbThermometer2"},
        {"cxMultiEditorRowCalibrationV3", ckEditor, 0, "resCptcxMultiCalibrationV3"},
        {"cxMultiEditorRowCalibrationA3", ckEditor, 1, "resCptcxMultiCalibrationV1offset"},
        {"cxMultiEditorRowCalibrationV4", ckEditor, 1, "resCptcxMultiCalibrationV2offset"},
        {"cxMultiEditorRowtemperatureCalibration", ckEditor, 1, "resCptcxMultiTemperatureoffset"},
        {"cxVerticalGridPCatRowMore", ckCategory, 0, "resCptGridMore"},
        {"cxVerticalGridPCatRowRegister", ckCategory, 0, "resCptcxVerCatRowRegister"},
        {"cxMultiEditorRowSocketARegisterSend", ckEditor, 0, "resCptMultiRegistersend2"},
        {"dxBarLargeButtonEthFwUp", ckCaption, 0, "resCptFwForm"},
        {"dxBarLargeButtonFwUp", ckCaption, 0, "resCptFwForm"},
        {"ActionShowLog", ckCaption, 0, "resCptActionShowLog"},
        {"cxGroupBoxGridParam", ckText, 0, "resParamArea"},
        {"rbInRange", ckText, 0, "resrbInRangeReport"},
        {"rbAI2ChangeReportV", ckText, 0, "resrbChangeReport"},
        {"cxlblAI1ReportControl", ckText, 0, "rescxlblE1control"},
        {"dxToggleSwitch1", ckText, 0, "resCptcxLabelRefresh"},
    };
    // Model 17 receives all three blocks, so controls from each of them can be looked up in one
    // map. A missing control gives an empty string and fails the comparison.
    const auto texts = Final(CaptionsFor(17, KeyText));
    for (const TrCase& c : cases)
        EXPECT_EQ(texts.value({QString::fromLatin1(c.Control), c.Kind, c.Editor}), QString::fromLatin1(c.Key))
            << c.Control;
}

TEST(CaptionMap, TheRegistryLookupGivesTheCurrentTexts)
{
    // The string registry is shared by the whole process, so it is reset here against leftovers of
    // earlier tests and again at the end for later ones.
    ResetProcessState();
    ResourceStrings().RegisterCustomStrings();
    // Without a lookup argument the captions carry the registry's texts instead of key names.
    const auto texts = Final(CaptionsFor(19));
    // The spelling is the established text of this string and is expected exactly so.
    EXPECT_EQ(texts.value({QStringLiteral("cxLabel4"), ckText, 0}), QStringLiteral("Decvice Type:"));
    EXPECT_EQ(texts.value({QStringLiteral("cxBtnWebpage"), ckText, 0}), QStringLiteral("built-in webpage"));
    ResetProcessState();
}
