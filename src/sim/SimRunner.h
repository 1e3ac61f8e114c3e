#pragma once
#include "SimClock.h"
#include "SimLine.h"
#include "SimOptions.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class TMemoryLogPane;
class TRichEditCtrl;
class TSimBootLoader;
class TSimEthBoot;
class TSimModule;
class TSimPtyTransport;
class TSimStateFile;
class TSimTcpTransport;
class TSimAtResponder;
class TSimUdpSearch;

// Builds and runs what the options ask for: the modules with their behaviours, the
// serial line on a pseudo-terminal, the TCP endpoint, the state file and the log.
class TSimRunner : public QObject {
    Q_OBJECT
public:
    // `print` receives every output line (banner and log), without a line break.
    TSimRunner(const TSimOptions& options, std::function<void(const QString&)> print, QObject* parent = nullptr);
    ~TSimRunner() override;

    // Loads the state file and opens the transports; false with a message on failure.
    bool Start(QString* error);
    // Start failed because --link names the terminal of a running program.
    bool LinkBusy() const { return FLinkBusy; }
    // Saves the state and closes the transports (the link goes too).
    void Stop();

    // What is served where, for the start-up output.
    QStringList Banner() const;

    QList<TSimModule*> Modules() const;

    // The line's modules go into their serial boot loader, as after a power cycle
    // with Reload held (SIGUSR1, or at start with --bootloader); false with a
    // message when the line or the model has none.
    bool EnterBootLoader(QString* why = nullptr);
    bool InBootLoader() const { return FBootLoader != nullptr; }
    TSimPtyTransport* Pty() const { return FPty.get(); }
    TSimTcpTransport* Tcp() const { return FTcp.get(); }
    TSimUdpSearch* Udp() const { return FUdp.get(); }
    TSimEthBoot* EthBoot() const { return FEthBoot.get(); }

    // The save delay after a write: several writes in a row make one save.
    static constexpr int SaveDelayMs = 200;

private:
    void SaveState();
    bool StartUdp(QString* error);
    // A start that failed part-way: the transports already up are stopped.
    void AbandonStart();
    void LeaveBootLoader();

    TSimOptions FOptions;
    std::function<void(const QString&)> FPrint;
    TSimSystemClock FClock;
    std::vector<std::unique_ptr<TSimModule>> FModules;
    TSimLine FSerialLine;
    TSimLine FTcpLine;
    std::unique_ptr<TMemoryLogPane> FPane;
    std::unique_ptr<TRichEditCtrl> FLog;
    std::unique_ptr<TSimPtyTransport> FPty;
    std::unique_ptr<TSimTcpTransport> FTcp;
    std::unique_ptr<TSimAtResponder> FAt;
    std::unique_ptr<TSimUdpSearch> FUdp;
    std::unique_ptr<TSimStateFile> FState;
    std::unique_ptr<TSimBootLoader> FBootLoader;
    std::unique_ptr<TSimEthBoot> FEthBoot;
    QTimer FSaveTimer;
    bool FStarted = false;
    bool FLinkBusy = false;
};
