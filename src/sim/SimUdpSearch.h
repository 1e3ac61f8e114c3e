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
    QByteArray Answer(const QByteArray& datagram);

    // Called after a change of the name (the state file keeps it).
    std::function<void()> OnChanged;

private:
    QString SearchAnswer() const;
    QByteArray At(const QString& command);

    TSimModule& FModule;
    QHostAddress FIp;
    QString FMac;
};

// Serves the responder on UDP: the search word arrives as a broadcast on 0.0.0.0:port
// (only a wildcard socket gets 255.255.255.255 here); orders come to ADDR:port; every
// reply leaves from ADDR:port. A broadcast that came in on another interface than
// ADDR's is not answered: a real module sees only its own wire.
class TSimUdpSearch : public QObject {
    Q_OBJECT
public:
    TSimUdpSearch(TSimAtResponder& responder, const QHostAddress& ip, quint16 port, TRichEditCtrl* log, bool logTraffic,
                  QObject* parent = nullptr);
    bool Start(QString* error);
    void Stop();
    QString Describe() const;

private:
    void Read(QUdpSocket* socket);

    TSimAtResponder& FResponder;
    QHostAddress FIp;
    quint16 FPort;
    TRichEditCtrl* FLog;
    bool FLogTraffic;
    QUdpSocket* FWild = nullptr;
    QUdpSocket* FOwn = nullptr;
    int FInterfaceIndex = 0;
};
