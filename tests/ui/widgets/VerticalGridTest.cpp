/*
 * Drives a property grid through its public calls and through simulated keys, focus and wheel
 * events on its real child widgets. Each test gets a newly built grid from the fixture and
 * addresses a value by row name and zero-based editor index. Changes are watched with a signal spy
 * whose count runs on through a test, so later expected counts build on earlier steps. The tests
 * separate values the program sets, which stay silent, from edits the user commits, which are
 * reported with row, editor and text.
 */
#include "ui/VerticalGrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {
// A small grid shaped like the parameter page: two categories, a top-level row,
// single- and multi-editor rows of every kind.
class GridFixture : public ::testing::Test {
protected:
    // GoogleTest runs this before each test on a new fixture object, so captions, items and hidden
    // rows changed by one test do not reach the next.
    void SetUp() override
    {
        grid.resize(700, 500);
        // The order of these two calls is the order CategoryNames() is expected to return, and it
        // also decides how the rows are grouped in RowNames().
        grid.AddCategory("cxVerticalGridPCatRowMCU", "MCU");
        grid.AddCategory("cxVerticalGridPCatRowWAN", "WAN/LAN");
        // Captions and kinds are parallel lists with one entry per editor; the position in them is
        // the editor index used by the tests.
        grid.AddMultiEditorRow("cxMultiEditorRowDevname", "cxVerticalGridPCatRowMCU", {"设备名称"},
                               {TEditorKind::Text});
        grid.AddMultiEditorRow("cxMultiEditorRow485Param", "cxVerticalGridPCatRowMCU",
                               {"RS485波特率", "校验位", "数据位", "停止位"},
                               {TEditorKind::Baud, TEditorKind::Parity, TEditorKind::DataBits, TEditorKind::StopBits});
        grid.AddMultiEditorRow("cxMultiEditorRowWanIP", "cxVerticalGridPCatRowWAN", {"WAN-IP"}, {TEditorKind::IPv4});
        grid.AddMultiEditorRow("cxMultiEditorRowwifiSta", "cxVerticalGridPCatRowWAN", {"wifi AP/STA(1.AP 2.STA)"},
                               {TEditorKind::Choice});
        // An empty category name makes this a top-level row, which hiding a category must not
        // touch.
        grid.AddMultiEditorRow("cxMultiEditorRowCalibrationV1", "", {"电压1自校准  斜率", "偏移"},
                               {TEditorKind::Number, TEditorKind::Number});
        // Rows added to a category later still sit in it, in the grid's order.
        grid.AddMultiEditorRow("cxMultiEditorRowmodbusaddr", "cxVerticalGridPCatRowMCU", {"主从机地址(1-253)"},
                               {TEditorKind::Number});
        // Qt reports children of a window that was never shown as not visible, so without this the
        // isVisible() check on a hidden row would pass for the wrong reason.
        grid.show();
    }

    // Looks a child widget up by type and object name. The editors are named after their row plus
    // "Editor" and the index, such as "cxMultiEditorRowDevnameEditor0". A missing widget is
    // recorded as a failure but the test goes on, because the ASSERT macros cannot be used in a
    // function that returns a value; the caller then holds a null pointer.
    template <class T> T* Find(const QString& name)
    {
        T* w = grid.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    // A widget needs a living QApplication, so the test program has to create one before the first
    // fixture is built.
    TVerticalGrid grid;
};
} // namespace

// Object names are the keys for rows, categories and editors alike. The test also covers lookups
// that miss and additions that are refused.
TEST_F(GridFixture, RowsAndEditorsAreFoundByObjectName)
{
    // The Modbus address row was added last but stands third: rows are listed category by
    // category, and the top-level row comes after them.
    EXPECT_EQ(grid.RowNames(),
              QStringList({"cxMultiEditorRowDevname", "cxMultiEditorRow485Param", "cxMultiEditorRowmodbusaddr",
                           "cxMultiEditorRowWanIP", "cxMultiEditorRowwifiSta", "cxMultiEditorRowCalibrationV1"}));
    EXPECT_EQ(grid.CategoryNames(), QStringList({"cxVerticalGridPCatRowMCU", "cxVerticalGridPCatRowWAN"}));
    EXPECT_EQ(grid.CategoryOf("cxMultiEditorRowmodbusaddr"), "cxVerticalGridPCatRowMCU");
    EXPECT_EQ(grid.CategoryOf("cxMultiEditorRowCalibrationV1"), "");

    auto* row = Find<TGridRowEditors>("cxMultiEditorRow485Param");
    // Stops the test here, since the next line dereferences the pointer.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Count(), 4);
    EXPECT_EQ(grid.EditorCount("cxMultiEditorRow485Param"), 4);
    // Compares pointers, so the widget found by name and the one the grid hands out must be the
    // same object.
    EXPECT_EQ(Find<QComboBox>("cxMultiEditorRow485ParamEditor1"), grid.Editor("cxMultiEditorRow485Param", 1));
    EXPECT_NE(Find<QLineEdit>("cxMultiEditorRowDevnameEditor0"), nullptr);
    // The row has editors 0 to 3, so index 4 is the first one past the end and gives null, as an
    // unknown row name does.
    EXPECT_EQ(grid.Editor("cxMultiEditorRow485Param", 4), nullptr);
    EXPECT_EQ(grid.Editor("nope", 0), nullptr);

    EXPECT_EQ(grid.EditorCaption("cxMultiEditorRow485Param", 3), "停止位");
    grid.SetEditorCaption("cxMultiEditorRow485Param", 3, "Stop Bits");
    EXPECT_EQ(grid.EditorCaption("cxMultiEditorRow485Param", 3), "Stop Bits");
    grid.SetCategoryCaption("cxVerticalGridPCatRowWAN", "WAN Params");
    EXPECT_EQ(grid.CategoryCaption("cxVerticalGridPCatRowWAN"), "WAN Params");

    // Duplicates and empty rows are refused.
    EXPECT_FALSE(grid.AddMultiEditorRow("cxMultiEditorRowDevname", "", {"x"}, {TEditorKind::Text}));
    // The caption differs from the first one, so it is the name alone that makes this a duplicate.
    EXPECT_FALSE(grid.AddCategory("cxVerticalGridPCatRowMCU", "again"));
    EXPECT_FALSE(grid.AddMultiEditorRow("cxMultiEditorRowEmpty", "", {}, {}));
}

TEST_F(GridFixture, ListEditorsOfferTheirItems)
{
    auto* row = grid.RowEditors("cxMultiEditorRow485Param");
    // Only one entry is checked here because the baud list also takes typed digits; the other
    // lists are fixed and compared whole.
    EXPECT_TRUE(row->Items(0).contains("9600"));
    EXPECT_EQ(row->Items(1), QStringList({"NONE", "ODD", "EVEN"}));
    EXPECT_EQ(row->Items(2), QStringList({"5", "6", "7", "8"}));
    EXPECT_EQ(row->Items(3), QStringList({"1", "2"}));
    // A choice offers the numbers its caption names, also after a new caption.
    EXPECT_EQ(grid.RowEditors("cxMultiEditorRowwifiSta")->Items(0), QStringList({"1", "2"}));
    // The items are taken from the numbers before the dots, so "1.AP 2.STA 3.AP+STA" gives 1, 2
    // and 3.
    grid.SetEditorCaption("cxMultiEditorRowwifiSta", 0, "wifi mode(1.AP 2.STA 3.AP+STA)");
    EXPECT_EQ(grid.RowEditors("cxMultiEditorRowwifiSta")->Items(0), QStringList({"1", "2", "3"}));
    // Items the owner sets stand.
    grid.SetChoiceItems("cxMultiEditorRowwifiSta", 0, {"1", "2"});
    // This caption names four numbers, yet the list keeps 1 and 2, because items set through
    // SetChoiceItems are no longer derived from the caption.
    grid.SetEditorCaption("cxMultiEditorRowwifiSta", 0, "wifi(1.A 2.B 3.C 4.D)");
    EXPECT_EQ(grid.RowEditors("cxMultiEditorRowwifiSta")->Items(0), QStringList({"1", "2"}));
}

TEST_F(GridFixture, SetEditorValueDoesNotEmit)
{
    // The spy is connected before the first value is set, so a signal from any of the calls below
    // would be counted.
    QSignalSpy spy(&grid, &TVerticalGrid::EditValueChanged);
    grid.SetEditorValue("cxMultiEditorRowDevname", 0, "Pump house");
    grid.SetEditorValue("cxMultiEditorRow485Param", 0, "9600");
    grid.SetEditorValue("cxMultiEditorRow485Param", 1, "ODD");
    grid.SetEditorValue("cxMultiEditorRow485Param", 2, "8");
    grid.SetEditorValue("cxMultiEditorRowwifiSta", 0, "7"); // outside the list, still shown
    grid.SetEditorValue("cxMultiEditorRowCalibrationV1", 1, "100");
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(grid.EditorValue("cxMultiEditorRowDevname", 0), "Pump house");
    EXPECT_EQ(grid.EditorValue("cxMultiEditorRow485Param", 0), "9600");
    EXPECT_EQ(grid.EditorValue("cxMultiEditorRow485Param", 1), "ODD");
    EXPECT_EQ(grid.EditorValue("cxMultiEditorRow485Param", 2), "8");
    // This editor was never set. It reads as empty and not as the first item of its list, "1".
    EXPECT_EQ(grid.EditorValue("cxMultiEditorRow485Param", 3), "");
    EXPECT_EQ(grid.EditorValue("cxMultiEditorRowwifiSta", 0), "7");
    EXPECT_EQ(grid.EditorValue("cxMultiEditorRowCalibrationV1", 1), "100");
    // A parity text outside the list leaves the list empty rather than showing a wrong item.
    grid.SetEditorValue("cxMultiEditorRow485Param", 1, "MARK");
    // The editor held "ODD" before, so a text that is not in the list clears the earlier choice.
    // The choice editor above behaves differently and keeps its foreign "7".
    EXPECT_EQ(grid.EditorValue("cxMultiEditorRow485Param", 1), "");

    // Committing a value the program put there is not a user edit.
    QTest::keyClick(Find<QLineEdit>("cxMultiEditorRowDevnameEditor0"), Qt::Key_Return);
    // The count covers everything since the spy was made, including the "MARK" call and the Return
    // key.
    EXPECT_EQ(spy.count(), 0);
}

// Goes through the ways a user commits a value: Enter or Return, leaving the editor, and picking
// from a list. The expected count rises by one for each real commit, from 1 to 4, so a step
// inserted in the middle shifts the indexes of all later checks.
TEST_F(GridFixture, UserEditsEmitRowEditorAndText)
{
    QSignalSpy spy(&grid, &TVerticalGrid::EditValueChanged);
    auto* slope = Find<QLineEdit>("cxMultiEditorRowCalibrationV1Editor0");
    auto* offset = Find<QLineEdit>("cxMultiEditorRowCalibrationV1Editor1");
    QTest::keyClicks(offset, "70000");
    EXPECT_EQ(spy.count(), 0) << "typing alone commits nothing";
    // Key_Enter is the key on the number pad and Key_Return the main one; both have to commit, so
    // the test uses one of each.
    QTest::keyClick(offset, Qt::Key_Enter);
    ASSERT_EQ(spy.count(), 1);
    // The signal carries the row name, the editor index and the text, in that order.
    EXPECT_EQ(spy[0][0].toString(), "cxMultiEditorRowCalibrationV1");
    EXPECT_EQ(spy[0][1].toInt(), 1);
    EXPECT_EQ(spy[0][2].toString(), "70000"); // the range is the writer's business
    QTest::keyClick(offset, Qt::Key_Return);
    EXPECT_EQ(spy.count(), 1) << "an unchanged value is not committed again";

    // Digits only in number editors, digits and dots in IP editors.
    QTest::keyClicks(slope, "12a-3");
    // The letter and the minus sign are dropped as they are typed, leaving "123". This text is
    // never committed, so it adds nothing to the count.
    EXPECT_EQ(slope->text(), "123");
    auto* ip = Find<QLineEdit>("cxMultiEditorRowWanIPEditor0");
    QTest::keyClicks(ip, "192.168.x1.300");
    // The filter looks at single characters only: "x" is dropped, but 300 stays although it is too
    // large for a part of an IPv4 address.
    EXPECT_EQ(ip->text(), "192.168.1.300");

    // Leaving the editor commits too.
    QTest::keyClicks(Find<QLineEdit>("cxMultiEditorRowDevnameEditor0"), "Tank 2");
    // The event is sent straight to the editor, so the test does not depend on the window really
    // having the keyboard focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(Find<QLineEdit>("cxMultiEditorRowDevnameEditor0"), &out);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[1][0].toString(), "cxMultiEditorRowDevname");
    EXPECT_EQ(spy[1][1].toInt(), 0);
    EXPECT_EQ(spy[1][2].toString(), "Tank 2");

    // A list pick commits at once.
    auto* parity = Find<QComboBox>("cxMultiEditorRow485ParamEditor1");
    // Sets a known starting item without a signal, so that one press of Down moves from "NONE" to
    // "ODD" and gives exactly one new commit.
    grid.SetEditorValue("cxMultiEditorRow485Param", 1, "NONE");
    QTest::keyClick(parity, Qt::Key_Down);
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy[2][0].toString(), "cxMultiEditorRow485Param");
    EXPECT_EQ(spy[2][1].toInt(), 1);
    EXPECT_EQ(spy[2][2].toString(), "ODD");

    // The baud list takes free digits.
    auto* baud = Find<QComboBox>("cxMultiEditorRow485ParamEditor0");
    // lineEdit() is null on a combo box that is not editable, so the test must stop here if this
    // does not hold.
    ASSERT_TRUE(baud->isEditable());
    // The "b" is filtered out while typing, which leaves 76800.
    QTest::keyClicks(baud->lineEdit(), "7680b0");
    QTest::keyClick(baud->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(spy.count(), 4);
    EXPECT_EQ(spy[3][1].toInt(), 0);
    EXPECT_EQ(spy[3][2].toString(), "76800");
}

TEST_F(GridFixture, WheelOverAListNeverPicksAValue)
{
    QSignalSpy spy(&grid, &TVerticalGrid::EditValueChanged);
    auto* parity = Find<QComboBox>("cxMultiEditorRow485ParamEditor1");
    // "NONE" is the first item, so there is a next one that a wheel step could move to.
    grid.SetEditorValue("cxMultiEditorRow485Param", 1, "NONE");
    const QPointF at(5, 5);
    // An angle delta of -120 is one notch downwards, which an ordinary QComboBox answers by
    // selecting the next item.
    QWheelEvent wheel(at, parity->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(parity, &wheel);
    EXPECT_EQ(grid.EditorValue("cxMultiEditorRow485Param", 1), "NONE");
    EXPECT_EQ(spy.count(), 0);
}

// A row counts as visible only if neither it nor its category is hidden. The two states are kept
// apart, so showing a category again does not bring back a row that was hidden by itself.
TEST_F(GridFixture, HiddenRowsAndCategories)
{
    for (const QString& row : grid.RowNames())
        EXPECT_TRUE(grid.IsRowVisible(row)) << row.toStdString();
    grid.SetRowVisible("cxMultiEditorRowWanIP", false);
    EXPECT_FALSE(grid.IsRowVisible("cxMultiEditorRowWanIP"));
    EXPECT_TRUE(grid.IsRowVisible("cxMultiEditorRowwifiSta"));

    grid.SetCategoryVisible("cxVerticalGridPCatRowMCU", false);
    EXPECT_FALSE(grid.IsCategoryVisible("cxVerticalGridPCatRowMCU"));
    EXPECT_FALSE(grid.IsRowVisible("cxMultiEditorRowDevname"));
    EXPECT_FALSE(grid.IsRowVisible("cxMultiEditorRow485Param"));
    EXPECT_TRUE(grid.IsRowVisible("cxMultiEditorRowCalibrationV1"));
    // Lets pending events run before the real widget is looked at.
    QApplication::processEvents();
    // Checks the widget itself, not just what the grid answers about it.
    EXPECT_FALSE(grid.findChild<QWidget*>("cxMultiEditorRowDevname")->isVisible());

    grid.SetCategoryVisible("cxVerticalGridPCatRowMCU", true);
    EXPECT_TRUE(grid.IsRowVisible("cxMultiEditorRowDevname"));
    // This row sits in the other category and was hidden on its own, so showing the MCU category
    // leaves it hidden.
    EXPECT_FALSE(grid.IsRowVisible("cxMultiEditorRowWanIP"));
    grid.SetRowVisible("cxMultiEditorRowWanIP", true);
    EXPECT_TRUE(grid.IsRowVisible("cxMultiEditorRowWanIP"));
    EXPECT_FALSE(grid.IsRowVisible("unknown"));

    // Collapsing is a view state, not hiding.
    grid.SetCategoryExpanded("cxVerticalGridPCatRowWAN", false);
    EXPECT_TRUE(grid.IsRowVisible("cxMultiEditorRowWanIP"));
}
