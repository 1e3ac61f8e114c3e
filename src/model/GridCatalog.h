#pragma once
#include <QList>
#include <QStringList>

// What the parameter grid is made of, as data: its categories and its multi-editor
// rows in grid order, each with the captions and kinds of its editors. The GUI builds
// its property grid from this table; the device core keeps the values (TGridModel).

// How an editor is edited and shown.
enum class TEditorKind {
    Text,     // free text (Tstring rows)
    Number,   // whole number (Tdata, TTCPPort, TCalibration rows)
    IPv4,     // dotted IPv4 address
    Choice,   // numbered choice; the caption names the numbers
    Baud,     // RS485 row: baud rate
    Parity,   // RS485 row: "NONE", "ODD", "EVEN"
    DataBits, // RS485 row: 5..8
    StopBits, // RS485 row: 1 or 2
};

struct TGridCategoryDef {
    const char* name;    // objectName, e.g. "cxVerticalGridPCatRowWAN"
    const char* caption; // design caption
};

struct TGridRowDef {
    const char* name;            // objectName, e.g. "cxMultiEditorRowDevname"
    const char* category;        // objectName of its category
    const char* alias;           // short name for scripts, e.g. "devname"
    QList<const char*> captions; // one per editor
    QList<TEditorKind> kinds;    // one per editor
    bool hiddenAtDesign = false; // not shown by any layout (rows without a register)
};

// A number row whose caption narrows its register's 0..65535 ("主从机地址(1-253)").
struct TNumberRangeDef {
    const char* row;
    int lo;
    int hi;
    bool address; // a Modbus device address: refused with the address range text
};

// The numbers a choice row offers, as its caption lists them ("(1.WAN 2.LAN)").
struct TChoiceDef {
    const char* row;
    QList<int> values;
};

namespace GridCatalog {
const QList<TGridCategoryDef>& Categories();
const QList<TGridRowDef>& Rows();
const TGridRowDef* FindRow(const QString& nameOrAlias);
// The narrower range of a number row, nullptr when it takes the whole register.
const TNumberRangeDef* NumberRange(const QString& rowName);
// The numbers a choice row offers; nullptr for a choice whose caption lists none
// (it takes what the register's low byte holds, 0..255).
const TChoiceDef* Choices(const QString& rowName);
// The fixed items a kind offers in the grid (empty for free editors).
QStringList EditorItems(TEditorKind kind);
} // namespace GridCatalog
