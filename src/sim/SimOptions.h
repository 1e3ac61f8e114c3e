#pragma once
#include "SimFaults.h"
#include "SimModel.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

// What vekio-sim was asked to do.
struct TSimOptions {
    const TSimModelInfo* model = nullptr;
    QList<TSimSensor> namedSensors; // as given; spread over the channels by SpreadSensors
    TSimSensors sensors{};
    QList<quint8> ids; // Modbus addresses on the line, in the order given
    bool pty = true;
    QString linkPath;
    bool tcp = false;
    QHostAddress tcpHost = QHostAddress(QHostAddress::LocalHost);
    quint16 tcpPort = 28899;
    bool udp = false; // the network search and AT orders on UDP, for the first module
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

QString SimHelpText();
QString SimModelListText();
