#pragma once
#include <QObject>
#include <QTcpServer>

// A serial-to-Ethernet gateway in front of a module's RTU-over-TCP port that sends
// every reply twice, as some gateways do: the copy `gapMs` after the original, or in
// the very same write for 0. Requests go through unchanged. Loopback only; one
// module connection per client.
class TRepeatingGateway : public QObject {
public:
    TRepeatingGateway(quint16 modulePort, int gapMs);
    quint16 Port() const { return FServer.serverPort(); }
    bool IsListening() const { return FServer.isListening(); }
    // Replies the module sent through the gateway so far.
    int Replies() const { return FReplies; }

private:
    void Join(QTcpSocket* client);

    QTcpServer FServer;
    quint16 FModulePort;
    int FGapMs;
    int FReplies = 0;
};
