#pragma once
#include "SimFaults.h"
#include "SimModel.h"
#include "SimModule.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

// What vekio-sim was asked to do.
struct TSimOptions {
    static constexpr int MaxTcpModules = 1000;

    const TSimModelInfo* model = nullptr;
    QList<TSimSensor> namedSensors; // as given; spread over the channels by SpreadSensors
    TSimSensors sensors{};
    QList<quint8> ids; // Modbus addresses on the line, in the order given
    bool pty = true;
    QString linkPath;
    int busEndpoints = 1; // pseudo-terminals on the one line (a shared RS485 bus)
    bool tcp = false;
    QHostAddress tcpHost = QHostAddress(QHostAddress::LocalHost);
    quint16 tcpPort = 28899;
    // Modbus TCP (MBAP) for the module(s) that TCP serves.
    bool modbusTcp = false;
    QHostAddress modbusTcpHost = QHostAddress(QHostAddress::LocalHost);
    quint16 modbusTcpPort = 502;
    // Modules on TCP: module n (from 1) at port + n - 1 of each TCP endpoint (port 0:
    // each its own free port). Module 1 is the line's first; the others are TCP only.
    int tcpModules = 1;
    TSimReadRules readRules; // every module's
    bool udp = false;        // the network search and AT orders on UDP, for the first module
    QHostAddress udpHost;
    quint16 searchPort = 48899;
    QString mac;                  // empty: derived from the seed and the address
    QString reportIp;             // the address text of the search answer; empty: udpHost
    bool answerBroadcast = false; // the search answer to 255.255.255.255
    bool lateAnswerCopy = false;  // another copy of the search answer before each AT reply
    int baud = 0;                 // 0: no line-time emulation
    TSimFaultConfig faults;
    quint32 seed = 0;
    bool still = false; // inputs, analog values and the clock keep their values
    QString statePath;
    bool verbose = false;
    bool bootLoader = false; // start the line's modules in their serial boot loader
    TSimFlashConfig flash;   // the serial boot loader's flash timing and refusals
    // The Ethernet boot loader: its interface and the firmware tag it reports.
    QString netIf;
    QString fwTag = QStringLiteral("OMGX");
};

struct TSimParseResult {
    enum Action { Run, Help, Version, ListModels, Error } action = Error;
    TSimOptions options;
    QString error;
};

// Parses the command line (arguments[0] is the program). Without --seed a fresh
// seed is taken from `defaultSeed`.
TSimParseResult ParseSimOptions(const QStringList& arguments, quint32 defaultSeed);

// The device name of TCP module `n` (from 1): the first keeps the plain one.
QByteArray SimTcpModuleName(const TSimModelInfo& model, quint8 address, int n);

QString SimHelpText();
QString SimModelListText();
