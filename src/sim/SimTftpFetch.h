#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

#include <functional>

// The boot loader's TFTP client: one read in octet mode, asking for blksize 1468,
// tsize and windowsize 8; acknowledges each window (or the last block in order when
// one is missing), resends its last packet after a second of silence, gives up after
// five. Written for the twin, independent of the tool's server.
class TSimTftpFetch : public QObject {
    Q_OBJECT
public:
    static constexpr int AskBlkSize = 1468;
    static constexpr int AskWindowSize = 8;
    static constexpr int RetryMs = 1000;
    static constexpr int Tries = 5;
    static constexpr qint64 MaxImage = 64LL * 1024 * 1024;

    TSimTftpFetch(const QHostAddress& local, const QHostAddress& server, const QString& fileName,
                  QObject* parent = nullptr);
    bool Start(QString* error);

    // Once: the image, or an empty array and the reason.
    std::function<void(bool ok, const QByteArray& image, const QString& reason)> OnDone;

private:
    void Read();
    void Handle(const QByteArray& d, const QHostAddress& from, quint16 port);
    void SendAck(quint16 block);
    void Retry();
    void Done(bool ok, const QString& reason);

    QHostAddress FLocal;
    QHostAddress FServer;
    QString FFileName;
    QUdpSocket FSocket;
    QTimer FTimer;
    QByteArray FLastSent;
    quint16 FServerPort = 0; // the server's TID once known
    int FBlkSize = 512;
    int FWindow = 1;
    qint64 FTsize = -1;
    quint16 FBlock = 0; // last block received in order (16-bit, wraps)
    int FInWindow = 0;  // blocks received since the last ACK
    int FTriesLeft = Tries;
    QByteArray FImage;
    bool FDone = false;
};
