#pragma once
#include "util/OrderStatus.h"

#include <QByteArray>
#include <QtGlobal>
#include <memory>
#include <optional>

class TGridRow;

// How the bytes of a binding are understood (decoding and encoding live in codec/).
enum TDtaType {
    Tstring,        // UTF-8 text of up to 2 x count bytes, padded with zero bytes
    Tdata,          // unsigned 16-bit number in the first register
    Tip,            // IPv4 address in two registers, first part first
    TRversion,      // software version word (label)
    TYversion,      // hardware version word (label)
    Tbcd,           // date and time, 8 BCD bytes in four registers (label)
    Tchoice,        // numbered choice in the low byte of one register
    Tlogic,         // one logic command of four registers
    TRFC2217,       // 24-bit baud rate and a line-control byte in two registers
    TPanelDI,       // digital input states for the IO panel
    TPanelDO,       // digital output states for the IO panel
    TPanelAI,       // analog values for the IO panel
    TLabel3,        // device name in the module information label
    TButtons,       // the module command register
    TCalibration,   // slope and offset, two unsigned 16-bit numbers
    TTCPPort,       // the module's TCP listening port
    TReport,        // active-report parameter
    TReportDELTAAI, // active-report parameter of the DELTA-CX analog channels
    TMACRead,       // MAC address, 6 bytes (label)
    TMAC,           // MAC address, 6 bytes (grid row); no binding uses it
};

enum TOpera { Tread, TWrite };

// An output switch a coil write sets: switch `number` (1..16) on or off.
struct TCoilWrite {
    int number = 0;
    bool on = false;
};

// What a read feeds on the IO panel: LEDs or switches from `first` (one bit each), or
// the instrument the first register feeds and how many registers feed instruments
// in a row (thermometer 1..2, meter 1..8).
struct TPanelTarget {
    enum Kind { None, Leds, Switches, Thermometer, Meter } kind = None;
    int first = 0;
    int span = 0;
    bool operator==(const TPanelTarget&) const = default;
};

// What became of one request, for a caller that must tell a request that never left
// from one that went out and got no reply. The caller keeps a share of it; the
// request queue and the device core fill it in as the request goes out and its reply
// is taken.
struct TRequestTrace {
    bool sent = false;     // it went out on the link
    bool answered = false; // its reply was taken
    bool refused = false;  // the module answered with an exception
};

// A register binding; queued, a request. Requests are fresh copies of map entries
// made by RequestBuilder, which fills every field once: the queue and the
// dispatcher read these fields and never take the frame apart again.
class TDataBind {
public:
    quint8 DevId = 0;
    quint8 FunCodeR = 0;
    quint8 FunCodeW = 0;
    quint16 StartAddr = 0;
    quint16 Len = 0; // registers (or coils) the entry spans
    TOrderStatus Status = osUnExecuted;
    // The grid row that shows the entry; nullptr for entries without one. Resolve it
    // through TGridModel::RowOf: a request may outlive the grid it was made for.
    const TGridRow* Row = nullptr;
    // Where the values of a read land on the IO panel; set once when the map entry is
    // made, so the panel never works it out from the address.
    TPanelTarget Panel;
    TDtaType DataType = Tdata;
    TOpera Opera = Tread;
    bool IsRefresh = false;
    qint32 FailCount = 0;

    // ---- a request's own fields (empty in map entries) ----
    QByteArray ToSendBuf;           // request frame without CRC
    quint8 FunCode = 0;             // the function code the frame carries
    quint16 Count = 0;              // registers or coils the frame reads or writes
    QByteArray Data;                // the register contents a write carries, 2 bytes each
    std::optional<TCoilWrite> Coil; // set for an output switch write (function 5)

    // Set by a caller that follows what becomes of this request.
    std::shared_ptr<TRequestTrace> Trace;

    bool IsRead() const { return FunCode >= 1 && FunCode <= 4; }
};
