#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

// A loopback relay between a Modbus RTU-over-TCP client (the device core) and a
// module (vekio-sim --tcp) that treats the replies to writes (functions 5, 6, 15 and
// 16) as a bad network does: it drops them, delays them, or ends the client's
// connection once a write has reached the module (before or after its reply). Reads
// always pass, so the module can be read back through it. It lives on the test's
// thread: the test's waits run it.
class TModbusTcpRelay : public QObject {
public:
    enum class TWriteReplies {
        Pass,       // every reply goes back
        Drop,       // the reply to a write never comes back
        Delay,      // it comes back `delayMs` later
        CutRequest, // the client's connection ends once the write went on to the module
        CutReply,   // the client's connection ends once the write's reply went back
    };

    TModbusTcpRelay(const QString& moduleHost, quint16 modulePort);
    ~TModbusTcpRelay() override;

    // Listens on a loopback port of its own; false when it cannot.
    bool Listen();
    quint16 Port() const { return FServer.serverPort(); }

    // From the `first`-th write request on (1: every write), counted over every
    // connection since the relay was made.
    void SetWriteReplies(TWriteReplies mode, int first = 1, int delayMs = 0);
    int WritesSeen() const { return FWrites; }

private:
    struct TLink {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> module;
        QByteArray fromModule; // bytes of a reply not yet complete
        QByteArray toModule;   // requests that came before the module's side was up
        bool cut = false;      // the client's side has been ended on purpose
    };
    void Accept();
    void FromClient(TLink* link);
    void FromModule(TLink* link);
    void Cut(TLink* link);
    static bool IsWrite(quint8 function);
    // The length of the reply frame at the start of `bytes`, 0 while it is incomplete.
    static int ReplyLength(const QByteArray& bytes);

    QString FModuleHost;
    quint16 FModulePort;
    QTcpServer FServer;
    QList<TLink*> FLinks;
    TWriteReplies FMode = TWriteReplies::Pass;
    int FFirst = 1;
    int FDelayMs = 0;
    int FWrites = 0;
};
