// The boot-loader side of TSimRunner: the line's modules leave Modbus for their
// serial boot loader and come back after an upload.
#include "SimBootLoader.h"
#include "SimModule.h"
#include "SimPtyTransport.h"
#include "SimRunner.h"
#include "log/RichEditCtrl.h"

bool TSimRunner::EnterBootLoader(QString* why)
{
    QString reason;
    if (!FPty)
        reason = QStringLiteral("no serial line to run a boot loader on");
    else if (!FOptions.model->serialBootLoader())
        reason = QStringLiteral("%1 has no serial boot loader").arg(QLatin1String(FOptions.model->name));
    if (!reason.isEmpty()) {
        FLog->AddWarn(reason);
        if (why)
            *why = reason;
        return false;
    }
    if (FBootLoader)
        return true; // already there: a new power cycle shows the same loader
    TSimBootLoader::TConfig config;
    config.baud = FOptions.baud;
    config.faults = FOptions.faults;
    config.flash = FOptions.flash;
    config.seed = FOptions.seed;
    config.logTraffic = FOptions.verbose;
    FBootLoader = std::make_unique<TSimBootLoader>(*FPty, config, FLog.get());
    // Every module of the line hears the same blocks; each keeps the image.
    FBootLoader->OnImage = [this](const QByteArray& image) {
        for (const auto& m : FModules)
            m->SetFirmware(image);
        FLog->AddHint(QStringLiteral("firmware kept: %1 bytes, CRC-32 %2")
                          .arg(image.size())
                          .arg(SimImageCrc32(image), 8, 16, QLatin1Char('0')));
        SaveState();
    };
    FBootLoader->OnExit = [this] { LeaveBootLoader(); };
    FPty->SetSink(FBootLoader.get());
    FLog->AddHint(QStringLiteral("boot loader: waiting on the serial line"));
    return true;
}

void TSimRunner::LeaveBootLoader()
{
    if (!FBootLoader)
        return;
    if (FPty)
        FPty->SetSink(nullptr);
    // Called from the loader itself: it goes once its call has returned.
    FBootLoader.release()->deleteLater();
    FLog->AddHint(QStringLiteral("boot loader: restarting into Modbus operation"));
    for (const auto& m : FModules)
        m->Restart();
}
