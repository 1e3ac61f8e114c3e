#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>

class QUdpSocket;
class TRichEditCtrl;
class TSimModule;
struct TSimModelInfo;

// The module's name as its name registers hold it (up to the first NUL).
QString SimModuleName(const TSimModule& module);

// Whether the model has an Ethernet interface (and so answers the UDP search).
bool SimModelHasEthernet(const TSimModelInfo& model);
// The word the model answers: "NET-IO", or the OMEGAX's own.
QString SimSearchWord(const TSimModelInfo& model);
// A locally administered MAC (12 hex digits) made from the seed and the address.
QString SimDefaultMac(quint32 seed, const QHostAddress& address);

// The module's side of the network search and its small AT set, transport-free:
// a datagram in, the reply out (empty: stay silent).
//   search word            -> "IP,MAC,NAME,ADDRESS" (the name quoted when it holds a comma or quote)
//   AT+NAME / AT+NAME=x    -> "\r\n+OK=name\r\n" / "\r\n+OK\r\n" (at most 32 bytes of UTF-8)
//   AT+ADDR, AT+MAC, AT+VER -> "\r\n+OK=value\r\n"
//   AT+RESTART             -> "\r\n+OK\r\n", then the module restarts
//   any other AT text      -> "ERR\r\n"
class TSimAtResponder {
public:
    TSimAtResponder(TSimModule& module, const QHostAddress& ip, const QString& mac);
    // The reply to `datagram`; `searchAnswer` tells whether it answers the search word.
    QByteArray Answer(const QByteArray& datagram, bool* searchAnswer = nullptr);
    // What the module would answer the search now (empty while restarting or in its
    // boot loader).
    QByteArray CurrentSearchAnswer() const;
    // The address text the search answer carries instead of the module's own (a module
    // set up with a stale address, or one written with blanks); empty: its own.
    void SetReportedIp(const QString& text) { FReportedIp = text; }

    // Called after a change of the name (the state file keeps it).
    std::function<void()> OnChanged;

private:
    QString SearchAnswer() const;
    QByteArray At(const QString& command);

    TSimModule& FModule;
    QHostAddress FIp;
    QString FMac;
    QString FReportedIp;
};

// How the module's network side departs from the plain one, as real modules do.
struct TSimUdpBehaviour {
    // The search answer goes to 255.255.255.255 (the asker's port) rather than to the
    // asker: what a module set to a foreign subnet does, having no route back.
    bool answerBroadcast = false;
    // Each AT reply is preceded by another copy of the search answer: what a tool
    // bound on two interfaces of one LAN receives late, through its second binding.
    bool lateAnswerCopy = false;
};

// Serves the responder on UDP: the search word arrives as a broadcast on 0.0.0.0:port
// (only a wildcard socket gets 255.255.255.255 here); orders come to ADDR:port; every
// reply leaves from ADDR:port. A broadcast that came in on another interface than
// ADDR's is not answered: a real module sees only its own wire.
class TSimUdpSearch : public QObject {
    Q_OBJECT
public:
    TSimUdpSearch(TSimAtResponder& responder, const QHostAddress& ip, quint16 port, TRichEditCtrl* log, bool logTraffic,
                  TSimUdpBehaviour behaviour = {}, QObject* parent = nullptr);
    bool Start(QString* error);
    void Stop();
    QString Describe() const;

private:
    void Read(QUdpSocket* socket);
    void Send(const QByteArray& reply, const QHostAddress& to, quint16 port);

    TSimAtResponder& FResponder;
    QHostAddress FIp;
    quint16 FPort;
    TRichEditCtrl* FLog;
    bool FLogTraffic;
    TSimUdpBehaviour FBehaviour;
    QUdpSocket* FWild = nullptr;
    QUdpSocket* FOwn = nullptr;
    int FInterfaceIndex = 0;
};
