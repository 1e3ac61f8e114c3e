/*
 * Sets up simulated modules and serves them over a pseudo-terminal, TCP and UDP, optionally with a
 * state file and an Ethernet boot service. The constructor builds the modules and puts them on the
 * lines; Start then loads the saved state and opens the transports the options ask for, undoing
 * them when a later one fails. Changes reported by a module arm a shared timer that saves the
 * state after a short delay, and Stop saves once more before closing. Banner describes what exists
 * when it is called, so it belongs after Start.
 */
#include "SimRunner.h"

#include "SimBootLoader.h"
#include "SimEthBoot.h"
#include "SimModule.h"
#include "SimPtyTransport.h"
#include "SimRegisterTables.h"
#include "SimStateFile.h"
#include "SimTcpTransport.h"
#include "SimUdpSearch.h"
#include "log/MemoryLogPane.h"
#include "log/RichEditCtrl.h"

TSimRunner::TSimRunner(const TSimOptions& options, std::function<void(const QString&)> print, QObject* parent)
    : QObject(parent), FOptions(options), FPrint(std::move(print))
{
    FPane = std::make_unique<TMemoryLogPane>();
    FPane->SetKeepLines(false);
    FPane->SetSink([this](const TMemoryLogPane::Line& line) {
        if (FPrint)
            FPrint(line.text);
    });
    FLog = std::make_unique<TRichEditCtrl>(FPane.get(), QString());
    FLog->HeadFilter = {htLineType, htWhois, htTime};

    for (int i = 0; i < FOptions.ids.size(); ++i) {
        const quint8 id = FOptions.ids[i];
        // The odd multiplier maps different ids to different 32-bit values, so modules sharing one
        // seed still start from distinct ones. With seed 0, id 1 gives 2654435761 and id 2 wraps
        // around to 1013904226.
        auto m = std::make_unique<TSimModule>(*FOptions.model, FOptions.sensors, id, FClock,
                                              FOptions.seed ^ (quint32(id) * 2654435761u));
        AddStandardBehaviours(*m, FOptions.still);
        const QString who = QStringLiteral("module %1").arg(id);
        // The callback outlives the local unique_ptr, which is moved into FModules below. The
        // module itself stays where it is on the heap, so the raw pointer remains valid even when
        // the vector grows.
        TSimModule* module = m.get();
        m->OnEvent = [this, who, module](const QString& text) {
            FLog->AddHint(text, who);
            // Let a restart end on time even when no request comes to notice it.
            if (module->Restarting())
                QTimer::singleShot(TSimModule::RestartMs + 1, this, [module] { module->Advance(); });
        };
        m->OnChanged = [this] {
            // A running timer is not restarted: the save comes SaveDelayMs after the first change
            // of a burst, so steady writes cannot postpone it forever. Without a state file FState
            // is null and nothing is scheduled.
            if (FState && !FSaveTimer.isActive())
                FSaveTimer.start();
        };
        FSerialLine.Add(m.get());
        // TCP clients reach just the first module: with ids 3, 4 and 5 the serial line carries all
        // three, the TCP line module 3.
        if (i == 0)
            FTcpLine.Add(m.get());
        FModules.push_back(std::move(m));
    }
    FSaveTimer.setSingleShot(true);
    FSaveTimer.setInterval(SaveDelayMs);
    connect(&FSaveTimer, &QTimer::timeout, this, &TSimRunner::SaveState);
}

TSimRunner::~TSimRunner()
{
    // Does nothing after an explicit Stop, or when Start did not succeed.
    Stop();
}

QList<TSimModule*> TSimRunner::Modules() const
{
    QList<TSimModule*> out;
    for (const auto& m : FModules)
        out.append(m.get());
    return out;
}

bool TSimRunner::Start(QString* error)
{
    if (!FOptions.statePath.isEmpty()) {
        // The state is restored before any transport opens, so the first request already meets the
        // saved registers and address. FState is set after a successful load, which keeps changes
        // made while loading from arming the save timer.
        auto state = std::make_unique<TSimStateFile>(FOptions.statePath);
        if (!state->Load(Modules(), error))
            return false;
        FState = std::move(state);
    }
    TSimSessionConfig config;
    config.faults = FOptions.faults;
    config.seed = FOptions.seed;
    config.logTraffic = FOptions.verbose;
    if (FOptions.pty) {
        config.baud = FOptions.baud;
        FPty = std::make_unique<TSimPtyTransport>(FSerialLine, config, FOptions.linkPath, FLog.get());
        if (!FPty->Start(error)) {
            // The reason has to be fetched before the transport is destroyed; LinkBusy() reports
            // it afterwards. Nothing else is up yet, so AbandonStart is not needed here.
            FLinkBusy = FPty->LinkBusy();
            FPty.reset();
            return false;
        }
    }
    if (FOptions.tcp) {
        config.baud = 0; // TCP carries no line time
        // The offset keeps the faults on TCP from repeating those of the serial line. The
        // transport adds 1 and its connection count for each client: with seed 7 the first client
        // runs on 1008, the second on 1009.
        config.seed = FOptions.seed + 1000;
        FTcp = std::make_unique<TSimTcpTransport>(FTcpLine, config, FOptions.tcpHost, FOptions.tcpPort, FLog.get());
        if (!FTcp->Start(error)) {
            AbandonStart();
            return false;
        }
    }
    if (FOptions.udp && !StartUdp(error)) {
        AbandonStart();
        return false;
    }
    if (!FOptions.netIf.isEmpty()) {
        TSimEthBoot::TConfig boot;
        boot.Host = FOptions.udpHost;
        boot.Interface = FOptions.netIf;
        boot.Mac = QByteArray::fromHex(FOptions.mac.toLatin1());
        boot.FwTag = FOptions.fwTag.toLatin1();
        // The image lies beside the state file: "sim.json" leads to "sim.json.firmware". Without a
        // state file the path stays at its default.
        if (!FOptions.statePath.isEmpty())
            boot.ImagePath = FOptions.statePath + QStringLiteral(".firmware");
        FEthBoot = std::make_unique<TSimEthBoot>(boot, FLog.get());
        // The Ethernet boot service acts on the first module alone, so the options must name at
        // least one id.
        TSimModule* module = FModules.front().get();
        FEthBoot->OnBootLoader = [module](bool inBoot) { module->SetInBootLoader(inBoot); };
        if (!FEthBoot->Start(error)) {
            AbandonStart();
            return false;
        }
    }
    // From here on Stop has something to do. A refused EnterBootLoader does not fail the start: it
    // logs a warning and the modules stay in normal operation.
    FStarted = true;
    if (FOptions.bootLoader)
        EnterBootLoader();
    return true;
}

// Takes down what Start opened, last opened first. The null checks let it be called from any
// failing step after the serial line, and since FStarted is still false, a later Stop returns at
// once.
void TSimRunner::AbandonStart()
{
    // Whatever did start lets go of its line and ports again.
    FEthBoot.reset();
    if (FUdp)
        FUdp->Stop();
    FUdp.reset();
    FAt.reset();
    if (FTcp)
        FTcp->Stop();
    FTcp.reset();
    if (FPty)
        FPty->Stop();
    FPty.reset();
}

bool TSimRunner::StartUdp(QString* error)
{
    // Without a given MAC the default is derived from the seed and the host, so the same options
    // lead to the same inputs for it.
    const QString mac = FOptions.mac.isEmpty() ? SimDefaultMac(FOptions.seed, FOptions.udpHost) : FOptions.mac;
    FAt = std::make_unique<TSimAtResponder>(*FModules.front(), FOptions.udpHost, mac);
    // Changes made through the responder use the first module's handler and so arm the same
    // delayed save.
    FAt->OnChanged = FModules.front()->OnChanged;
    FAt->SetReportedIp(FOptions.reportIp);
    TSimUdpBehaviour behaviour;
    behaviour.answerBroadcast = FOptions.answerBroadcast;
    behaviour.lateAnswerCopy = FOptions.lateAnswerCopy;
    FUdp = std::make_unique<TSimUdpSearch>(*FAt, FOptions.udpHost, FOptions.searchPort, FLog.get(), FOptions.verbose,
                                           behaviour);
    if (!FUdp->Start(error)) {
        // The search was built on the responder, so it is released first. Clearing both leaves
        // Banner and AbandonStart nothing of a failed UDP start.
        FUdp.reset();
        FAt.reset();
        return false;
    }
    return true;
}

void TSimRunner::Stop()
{
    if (!FStarted)
        return;
    FStarted = false;
    // A pending delayed save is cancelled because the state is written directly below; its changes
    // are not lost.
    FSaveTimer.stop();
    FBootLoader.reset();
    if (FState)
        SaveState();
    if (FUdp)
        FUdp->Stop();
    if (FTcp)
        FTcp->Stop();
    if (FPty)
        FPty->Stop();
}

void TSimRunner::SaveState()
{
    QString message;
    // A failed save is logged and the simulator runs on; the next change arms another attempt.
    if (FState && !FState->Save(Modules(), &message))
        FLog->AddWarn(message);
}

QStringList TSimRunner::Banner() const
{
    QStringList lines;
    const TSimModelInfo& model = *FOptions.model;
    QStringList sensors;
    // A model with a shared sensor lists one entry, otherwise there is one per analog channel.
    // FOptions.sensors must hold at least that many; a model with no analog channels and no shared
    // sensor gets no sensor text.
    for (int i = 0; i < (model.sharedSensor ? 1 : model.analogChannels); ++i)
        sensors.append(SensorName(FOptions.sensors[i]));
    QString head = QStringLiteral("vekio-sim %1.%2.%3: %4 (model %5)")
                       .arg(VEKIO_VERSION_MAJOR)
                       .arg(VEKIO_VERSION_MINOR)
                       .arg(VEKIO_VERSION_PATCH)
                       .arg(QString::fromLatin1(model.name))
                       .arg(model.number);
    if (!sensors.isEmpty())
        head += QStringLiteral(", sensors %1").arg(sensors.join(','));
    head += QStringLiteral(", seed %1").arg(FOptions.seed);
    if (FOptions.still)
        head += QStringLiteral(", values still");
    lines.append(head);
    QStringList addresses;
    for (const auto& m : FModules) {
        addresses.append(QString::number(m->Address()));
        QString line = QStringLiteral("module %1: \"%2\"").arg(m->FactoryAddress()).arg(SimModuleName(*m));
        // The factory address is the id the module was started with and its key in the state file.
        // The two differ once a restored or written setting has moved the module, for example from
        // 1 to 17.
        if (m->Address() != m->FactoryAddress())
            line += QStringLiteral(", answers at address %1").arg(m->Address());
        lines.append(line);
    }
    if (FPty) {
        QString line = FPty->Describe() + QStringLiteral(", addresses %1").arg(addresses.join(", "));
        if (FOptions.baud > 0)
            line += QStringLiteral(", line time of %1 baud").arg(FOptions.baud);
        lines.append(line);
    }
    if (FTcp)
        lines.append(
            FTcp->Describe() +
            QStringLiteral(", address %1 (RTU frames with CRC, no MBAP header)").arg(FModules.front()->Address()));
    if (FUdp)
        lines.append(FUdp->Describe() + QStringLiteral(", search word \"%1\", address %2")
                                            .arg(SimSearchWord(*FOptions.model))
                                            .arg(FModules.front()->Address()));
    const TSimFaultConfig& f = FOptions.faults;
    if (f.Any())
        lines.append(QStringLiteral("faults: drop %1, corrupt %2, split %3 (gap %4 ms), garbage %5, delay %6 ms")
                         .arg(f.drop)
                         .arg(f.corrupt)
                         .arg(f.split)
                         .arg(f.splitGapMs)
                         .arg(f.garbage)
                         .arg(f.delayMs));
    const TSimFlashConfig& flash = FOptions.flash;
    if (flash.Any()) {
        QStringList slow, refused;
        // Each slow block is printed as key:value, so an entry with key 3 and value 500 reads
        // "3:500".
        for (auto it = flash.slowBlocks.cbegin(); it != flash.slowBlocks.cend(); ++it)
            slow.append(QStringLiteral("%1:%2").arg(it.key()).arg(it.value()));
        for (int block : flash.refuseBlocks)
            refused.append(QString::number(block));
        lines.append(QStringLiteral("boot loader flash: %1 ms a block, slow blocks %2, refused once %3")
                         .arg(flash.writeMs)
                         .arg(slow.isEmpty() ? QStringLiteral("none") : slow.join(','))
                         .arg(refused.isEmpty() ? QStringLiteral("none") : refused.join(',')));
    }
    if (FEthBoot)
        lines.append(FEthBoot->Describe());
    if (FState)
        lines.append(QStringLiteral("state file %1").arg(FState->Path()));
    if (FBootLoader)
        lines.append(QStringLiteral("boot loader: waiting on the serial line (any byte shows its menu)"));
    lines.append(QStringLiteral("ready"));
    return lines;
}
