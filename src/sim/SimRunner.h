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

    // The modules of the serial line (the ones the state file keeps).
    QList<TSimModule*> Modules() const;
    // The modules on TCP, in port order: the line's first, then those on TCP only.
    QList<TSimModule*> TcpModules() const;

    // The line's modules go into their serial boot loader, as after a power cycle
    // with Reload held (SIGUSR1, or at start with --bootloader); false with a
    // message when the line or the model has none.
    bool EnterBootLoader(QString* why = nullptr);
    bool InBootLoader() const { return FBootLoader != nullptr; }
    TSimPtyTransport* Pty() const { return FPty.get(); }
    // The first TCP module's RTU-over-TCP endpoint, and every one of them.
    TSimTcpTransport* Tcp() const { return FTcp.empty() ? nullptr : FTcp.front().get(); }
    QList<TSimTcpTransport*> TcpEndpoints() const;
    // The Modbus TCP endpoints, one per TCP module.
    TSimTcpTransport* ModbusTcp() const { return FModbusTcp.empty() ? nullptr : FModbusTcp.front().get(); }
    QList<TSimTcpTransport*> ModbusTcpEndpoints() const;
    TSimUdpSearch* Udp() const { return FUdp.get(); }
    TSimEthBoot* EthBoot() const { return FEthBoot.get(); }

    // The save delay after a write: several writes in a row make one save.
    static constexpr int SaveDelayMs = 200;

private:
    void SaveState();
    void Wire(TSimModule* module, const QString& who, bool kept);
    bool StartTcp(QString* error);
    bool StartUdp(QString* error);
    // The banner lines of TCP endpoints beyond the first module's.
    QString DescribeMoreTcp(const std::vector<std::unique_ptr<TSimTcpTransport>>& endpoints) const;
    // A start that failed part-way: the transports already up are stopped.
    void AbandonStart();
    void LeaveBootLoader();

    TSimOptions FOptions;
    std::function<void(const QString&)> FPrint;
    TSimSystemClock FClock;
    std::vector<std::unique_ptr<TSimModule>> FModules;
    std::vector<std::unique_ptr<TSimModule>> FTcpOnlyModules; // TCP modules 2..n
    TSimLine FSerialLine;
    std::vector<std::unique_ptr<TSimLine>> FTcpLines; // one module each
    std::unique_ptr<TMemoryLogPane> FPane;
    std::unique_ptr<TRichEditCtrl> FLog;
    std::unique_ptr<TSimPtyTransport> FPty;
    std::vector<std::unique_ptr<TSimTcpTransport>> FTcp;
    std::vector<std::unique_ptr<TSimTcpTransport>> FModbusTcp;
    std::unique_ptr<TSimAtResponder> FAt;
    std::unique_ptr<TSimUdpSearch> FUdp;
    std::unique_ptr<TSimStateFile> FState;
    std::unique_ptr<TSimBootLoader> FBootLoader;
    std::unique_ptr<TSimEthBoot> FEthBoot;
    QTimer FSaveTimer;
    bool FStarted = false;
    bool FLinkBusy = false;
};
