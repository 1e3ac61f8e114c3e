#pragma once
#include <QString>
#include <QtGlobal>

// Link mode: routes the bytes a serial channel receives.
enum TSerialMode : quint8 { smSearch = 0, smNormal = 1, smFwWaitMenu = 2, smXModem = 3, smFwMenuEntered = 4 };

// The process-wide values shared by the main window, the channels, the device core
// and the settings, kept in one place under their customary names. Tests call
// Reset() to start from the values a fresh program has.
struct TProcessValues {
    TSerialMode GSerialMode = smNormal;
    bool GUseUart = true;          // serial mode (true) or network mode
    int GDevId = 0;                // chosen Modbus device address, 0 for none
    QString GDevIp;                // IP text of the chosen network module
    quint16 GNetPort = 28899;      // the module's TCP port
    quint16 GDelaySend = 10;       // pause after a read reply before the next request, ms
    int GTimeoutCount = 0;         // consecutive time-outs
    int GSelectType = 0;           // product model 11..19, 0 for none
    bool GIsEletric1 = false, GIsEletric2 = false, GIsEletric3 = false, GIsEletric4 = false;
    bool GIsVoltage1 = true, GIsVoltage2 = true, GIsVoltage3 = true, GIsVoltage4 = true;
    QString GMacText;              // MAC of the module last read, 12 hex digits
    bool GAddCrc = false;          // the raw console appends a CRC

    // Channel n (1..4) measures current / voltage.
    bool IsEletric(int n) const;
    bool IsVoltage(int n) const;
    void SetEletric(int n, bool on);
    void SetVoltage(int n, bool on);

    void Reset() { *this = TProcessValues(); }
};

// The one instance of the process.
TProcessValues& G();
