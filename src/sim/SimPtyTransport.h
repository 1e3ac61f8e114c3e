#pragma once
#include "SimPty.h"
#include "SimRtuSession.h"
#include "SimTransport.h"

#include <QObject>
#include <QSocketNotifier>
#include <memory>

class TSimLine;
class TRichEditCtrl;

// The modules of one line on a pseudo-terminal that the simulator creates: the tool
// opens its slave path (or the stable symlink `linkPath`) as a serial port. One RTU
// session serves the whole multi-drop line.
class TSimPtyTransport : public QObject, public ISimTransport, public ISimByteLink {
    Q_OBJECT
public:
    TSimPtyTransport(const TSimLine& line, const TSimSessionConfig& config, const QString& linkPath, TRichEditCtrl* log,
                     QObject* parent = nullptr);
    ~TSimPtyTransport() override;

    bool Start(QString* error) override;
    void Stop() override;
    QString Describe() const override;

    void WriteBytes(const QByteArray& bytes) override;
    QString LinkName() const override { return FPty.SlavePath(); }

    QString SlavePath() const { return FPty.SlavePath(); }
    // Start failed because the link points to a pseudo-terminal that is in use.
    bool LinkBusy() const { return FLinkBusy; }
    TSimRtuSession* Session() const { return FSession.get(); }
    // Hands the line to another protocol (a module in its boot loader); nullptr
    // gives it back to Modbus RTU.
    void SetSink(ISimByteSink* sink) { FSink = sink; }

private:
    void OnReadable();
    void OnWritable();
    bool MakeLink(QString* error);
    void RemoveLink();

    const TSimLine& FLine;
    TSimSessionConfig FConfig;
    QString FLinkPath;
    bool FLinkMade = false;
    bool FLinkBusy = false;
    TRichEditCtrl* FLog;
    TSimPty FPty;
    std::unique_ptr<QSocketNotifier> FReadNotifier;
    std::unique_ptr<QSocketNotifier> FWriteNotifier;
    std::unique_ptr<TSimRtuSession> FSession;
    ISimByteSink* FSink = nullptr;
    QByteArray FUnwritten;
};
