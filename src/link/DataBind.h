#pragma once
#include <QByteArray>
#include <QtGlobal>

// How the bytes of a binding are understood (decoding and encoding live in device/).
enum TDtaType {
    Tstring,         // UTF-8 text of up to 2 x count bytes, padded with zero bytes
    Tdata,           // unsigned 16-bit number in the first register
    Tip,             // IPv4 address in two registers, first part first
    Tswitch,         // declared; no binding uses it
    TRversion,       // software version word (label)
    TYversion,       // hardware version word (label)
    Tbcd,            // date and time, 8 BCD bytes in four registers (label)
    Tchoice,         // numbered choice in the low byte of one register
    Tlogic,          // one logic command of four registers
    TRFC2217,        // 24-bit baud rate and a line-control byte in two registers
    TAI,             // declared; no binding uses it
    TPanelDI,        // digital input states for the IO panel
    TPanelDO,        // digital output states for the IO panel
    TPanelAI,        // analog values for the IO panel
    TLabel3,         // device name in the module information label
    TLabel4,         // declared; no binding uses it
    TLabel5,         // declared; no binding uses it
    TButtons,        // the module command register
    TCalibration,    // slope and offset, two unsigned 16-bit numbers
    TTCPPort,        // the module's TCP listening port
    TReport,         // active-report parameter
    TReportDELTAAI,  // active-report parameter of the DELTA-CX analog channels
    TMACRead,        // MAC address, 6 bytes (label)
    TMAC,            // MAC address, 6 bytes (grid row); no binding uses it
};

enum TOpera { Tread, TWrite, TFwUp };

enum TOrderStatus { osUnExecuted, osFailure, osSuccess, osWaitResult, osRequestTimedOut };

// A register binding; queued, a request. Requests are fresh copies of map entries.
// `Row` is an opaque handle of the grid row that shows the entry (the device core
// and the GUI agree on what it points to); nullptr for entries without a row.
class TDataBind {
public:
    quint8 DevId = 0;
    quint8 FunCodeR = 0;
    quint8 FunCodeW = 0;
    quint16 StartAddr = 0;
    quint16 Len = 0;
    TOrderStatus Status = osUnExecuted;
    QByteArray ToSendBuf;  // request frame without CRC
    const void* Row = nullptr;
    TDtaType DataType = Tdata;
    TOpera Opera = Tread;
    bool IsRefresh = false;
    qint32 FailCount = 0;
};
