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
        auto m = std::make_unique<TSimModule>(*FOptions.model, FOptions.sensors, id, FClock,
                                              FOptions.seed ^ (quint32(id) * 2654435761u));
        Wire(m.get(), QStringLiteral("module %1").arg(id), true);
        FSerialLine.Add(m.get());
        FModules.push_back(std::move(m));
    }
    // Modules on TCP only share the first module's address and differ by name.
    const quint8 tcpAddress = FOptions.ids.front();
    for (int n = 2; n <= FOptions.tcpModules; ++n) {
        auto m = std::make_unique<TSimModule>(*FOptions.model, FOptions.sensors, tcpAddress, FClock,
                                              FOptions.seed ^ (quint32(n) * 40503u) ^ (quint32(tcpAddress) << 24),
                                              SimTcpModuleName(*FOptions.model, tcpAddress, n));
        Wire(m.get(), QStringLiteral("tcp module %1").arg(n), false);
        FTcpOnlyModules.push_back(std::move(m));
    }
    for (TSimModule* m : TcpModules()) {
        FTcpLines.push_back(std::make_unique<TSimLine>());
        FTcpLines.back()->Add(m);
    }
    FSaveTimer.setSingleShot(true);
    FSaveTimer.setInterval(SaveDelayMs);
    connect(&FSaveTimer, &QTimer::timeout, this, &TSimRunner::SaveState);
}

TSimRunner::~TSimRunner()
{
    Stop();
}

void TSimRunner::Wire(TSimModule* module, const QString& who, bool kept)
{
    AddStandardBehaviours(*module, FOptions.still);
    module->SetReadRules(FOptions.readRules);
    module->OnEvent = [this, who, module](const QString& text) {
        FLog->AddHint(text, who);
        // Let a restart end on time even when no request comes to notice it.
        if (module->Restarting())
            QTimer::singleShot(TSimModule::RestartMs + 1, this, [module] { module->Advance(); });
    };
    if (kept)
        module->OnChanged = [this] {
            if (FState && !FSaveTimer.isActive())
                FSaveTimer.start();
        };
}

QList<TSimModule*> TSimRunner::TcpModules() const
{
    QList<TSimModule*> out;
    if (!FModules.empty())
        out.append(FModules.front().get());
    for (const auto& m : FTcpOnlyModules)
        out.append(m.get());
    return out;
}

QList<TSimTcpTransport*> TSimRunner::TcpEndpoints() const
{
    QList<TSimTcpTransport*> out;
    for (const auto& t : FTcp)
        out.append(t.get());
    return out;
}

QList<TSimTcpTransport*> TSimRunner::ModbusTcpEndpoints() const
{
    QList<TSimTcpTransport*> out;
    for (const auto& t : FModbusTcp)
        out.append(t.get());
    return out;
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
        FPty = std::make_unique<TSimPtyTransport>(FSerialLine, config, FOptions.linkPath, FLog.get(),
                                                  FOptions.busEndpoints);
        if (!FPty->Start(error)) {
            FLinkBusy = FPty->LinkBusy();
            FPty.reset();
            return false;
        }
    }
    if (!StartTcp(error)) {
        AbandonStart();
        return false;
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
        if (!FOptions.statePath.isEmpty())
            boot.ImagePath = FOptions.statePath + QStringLiteral(".firmware");
        FEthBoot = std::make_unique<TSimEthBoot>(boot, FLog.get());
        TSimModule* module = FModules.front().get();
        FEthBoot->OnBootLoader = [module](bool inBoot) { module->SetInBootLoader(inBoot); };
        if (!FEthBoot->Start(error)) {
            AbandonStart();
            return false;
        }
    }
    FStarted = true;
    if (FOptions.bootLoader)
        EnterBootLoader();
    return true;
}

bool TSimRunner::StartTcp(QString* error)
{
    TSimSessionConfig config;
    config.faults = FOptions.faults;
    config.logTraffic = FOptions.verbose;
    config.baud = 0; // TCP carries no line time
    // Module n at port + n - 1; port 0 lets the system pick one for each.
    auto start = [&](std::vector<std::unique_ptr<TSimTcpTransport>>& out, const QHostAddress& host, quint16 port,
                     TSimTcpFraming framing, quint32 seed) {
        for (size_t i = 0; i < FTcpLines.size(); ++i) {
            config.seed = seed + quint32(i) * 7919u;
            const quint16 at = port == 0 ? 0 : quint16(port + i);
            out.push_back(
                std::make_unique<TSimTcpTransport>(*FTcpLines[i], config, host, at, FLog.get(), nullptr, framing));
            if (!out.back()->Start(error))
                return false;
        }
        return true;
    };
    if (FOptions.tcp && !start(FTcp, FOptions.tcpHost, FOptions.tcpPort, TSimTcpFraming::Rtu, FOptions.seed + 1000))
        return false;
    if (FOptions.modbusTcp &&
        !start(FModbusTcp, FOptions.modbusTcpHost, FOptions.modbusTcpPort, TSimTcpFraming::Mbap, FOptions.seed + 2000))
        return false;
    return true;
}

void TSimRunner::AbandonStart()
{
    // Whatever did start lets go of its line and ports again.
    FEthBoot.reset();
    if (FUdp)
        FUdp->Stop();
    FUdp.reset();
    FAt.reset();
    for (const auto& t : FModbusTcp)
        t->Stop();
    FModbusTcp.clear();
    for (const auto& t : FTcp)
        t->Stop();
    FTcp.clear();
    if (FPty)
        FPty->Stop();
    FPty.reset();
}

bool TSimRunner::StartUdp(QString* error)
{
    const QString mac = FOptions.mac.isEmpty() ? SimDefaultMac(FOptions.seed, FOptions.udpHost) : FOptions.mac;
    FAt = std::make_unique<TSimAtResponder>(*FModules.front(), FOptions.udpHost, mac);
    FAt->OnChanged = FModules.front()->OnChanged;
    FAt->SetReportedIp(FOptions.reportIp);
    TSimUdpBehaviour behaviour;
    behaviour.answerBroadcast = FOptions.answerBroadcast;
    behaviour.lateAnswerCopy = FOptions.lateAnswerCopy;
    FUdp = std::make_unique<TSimUdpSearch>(*FAt, FOptions.udpHost, FOptions.searchPort, FLog.get(), FOptions.verbose,
                                           behaviour);
    if (!FUdp->Start(error)) {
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
    FSaveTimer.stop();
    FBootLoader.reset();
    if (FState)
        SaveState();
    if (FUdp)
        FUdp->Stop();
    for (const auto& t : FModbusTcp)
        t->Stop();
    for (const auto& t : FTcp)
        t->Stop();
    if (FPty)
        FPty->Stop();
}

QString TSimRunner::DescribeMoreTcp(const std::vector<std::unique_ptr<TSimTcpTransport>>& endpoints) const
{
    // One line for all of them: consecutive ports as a range, others listed.
    const TSimTcpTransport& first = *endpoints[1];
    bool consecutive = true;
    QStringList ports;
    for (size_t i = 1; i < endpoints.size(); ++i) {
        ports.append(QString::number(endpoints[i]->Port()));
        consecutive = consecutive && endpoints[i]->Port() == first.Port() + (i - 1);
    }
    const QString what = first.Framing() == TSimTcpFraming::Mbap ? QStringLiteral("modbus-tcp") : QStringLiteral("tcp");
    const QString where = consecutive ? QStringLiteral("ports %1..%2").arg(ports.first(), ports.last())
                                      : QStringLiteral("ports %1").arg(ports.join(", "));
    return QStringLiteral("%1 modules 2..%2 on %3 %4, address %5, named \"%6\" to \"%7\" (TCP only, not kept)")
        .arg(what)
        .arg(endpoints.size())
        .arg(first.Host().toString(), where)
        .arg(FTcpOnlyModules.front()->Address())
        .arg(SimModuleName(*FTcpOnlyModules.front()), SimModuleName(*FTcpOnlyModules.back()));
}

void TSimRunner::SaveState()
{
    QString message;
    if (FState && !FState->Save(Modules(), &message))
        FLog->AddWarn(message);
}

QStringList TSimRunner::Banner() const
{
    QStringList lines;
    const TSimModelInfo& model = *FOptions.model;
    QStringList sensors;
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
        if (m->Address() != m->FactoryAddress())
            line += QStringLiteral(", answers at address %1").arg(m->Address());
        lines.append(line);
    }
    if (FPty) {
        for (const QString& endpoint : FPty->DescribeEndpoints()) {
            QString line = endpoint + QStringLiteral(", addresses %1").arg(addresses.join(", "));
            if (FOptions.baud > 0)
                line += QStringLiteral(", line time of %1 baud").arg(FOptions.baud);
            lines.append(line);
        }
    }
    const quint8 tcpAddress = FModules.front()->Address();
    if (Tcp())
        lines.append(Tcp()->Describe() +
                     QStringLiteral(", address %1 (RTU frames with CRC, no MBAP header)").arg(tcpAddress));
    if (FTcp.size() > 1)
        lines.append(DescribeMoreTcp(FTcp));
    if (ModbusTcp())
        lines.append(ModbusTcp()->Describe() +
                     QStringLiteral(", unit id %1 (Modbus TCP: MBAP header, no CRC)").arg(tcpAddress));
    if (FModbusTcp.size() > 1)
        lines.append(DescribeMoreTcp(FModbusTcp));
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
